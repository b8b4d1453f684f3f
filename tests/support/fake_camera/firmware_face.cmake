# The firmware face of the fake camera and the fake NVR: TCP 8006 takes a pushed file.
add_library(vs_fake_firmware STATIC ${CMAKE_CURRENT_LIST_DIR}/firmware_face.cpp)
target_compile_options(vs_fake_firmware PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_firmware PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_firmware PUBLIC vs_event_limit Threads::Threads)
