# The fake camera's talk-back face: a loopback TCP listener that keeps what it reads.
add_library(vs_fake_camera_talk STATIC ${CMAKE_CURRENT_LIST_DIR}/talk_face.cpp)
target_compile_options(vs_fake_camera_talk PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_talk PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_talk PUBLIC vs_event_limit Threads::Threads)
