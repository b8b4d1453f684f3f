# The fake NVR's search face (UDP 10000 search answers and text commands).
add_library(vs_fake_nvr_search STATIC ${CMAKE_CURRENT_LIST_DIR}/search_face.cpp)
target_compile_options(vs_fake_nvr_search PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_nvr_search PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_nvr_search PUBLIC vs_fake_datagram)
