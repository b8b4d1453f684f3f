# The fake camera's UDP face (search answers and one-shot VXP datagrams), and the datagram
# site it stands on, which the fake NVR shares.
add_library(vs_fake_datagram STATIC ${CMAKE_CURRENT_LIST_DIR}/datagram_site.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_lan.cpp)
target_compile_options(vs_fake_datagram PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_datagram PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_datagram PUBLIC vs_netns vs_event_limit Threads::Threads)

add_library(vs_fake_camera_udp STATIC ${CMAKE_CURRENT_LIST_DIR}/udp_face.cpp)
target_compile_options(vs_fake_camera_udp PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_udp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_udp PUBLIC vs_fake_datagram)
