# The fake camera's TCP face for VXP on its RTSP port.
add_library(vs_fake_camera_tcp_vxp STATIC ${CMAKE_CURRENT_LIST_DIR}/tcp_vxp_face.cpp)
target_compile_options(vs_fake_camera_tcp_vxp PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_tcp_vxp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_tcp_vxp PUBLIC vs_netns Threads::Threads)
