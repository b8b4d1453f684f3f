# The fake camera's memory-card playback: a recorded clip served with the cameras' seek,
# position and speed texts.
add_library(vs_fake_camera_playback STATIC ${CMAKE_CURRENT_LIST_DIR}/playback_face.cpp)
target_compile_options(vs_fake_camera_playback PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_playback PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_playback PUBLIC vs_rtsp_servers PRIVATE vs_tools)
