# The fake camera's RTSP face: the scripted RTSP server answering as a camera, with VXP
# commands answered from the camera's settings store.
add_library(vs_fake_camera_rtsp STATIC ${CMAKE_CURRENT_LIST_DIR}/rtsp_face.cpp)
target_compile_options(vs_fake_camera_rtsp PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_rtsp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_rtsp PUBLIC vs_rtsp_servers)
