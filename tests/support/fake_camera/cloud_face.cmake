# The fake camera's face on the stand-in cloud platform: its list entry, its VXP thing
# service answered from the camera's settings, and live media in the library's frames.
pkg_check_modules(CJSON_TEST REQUIRED IMPORTED_TARGET libcjson)
add_library(vs_fake_camera_cloud STATIC ${CMAKE_CURRENT_LIST_DIR}/cloud_face.cpp)
target_compile_options(vs_fake_camera_cloud PRIVATE ${VS_WARNINGS})
target_include_directories(vs_fake_camera_cloud PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vs_fake_camera_cloud PUBLIC linkv_stream vs_media_test_util PRIVATE PkgConfig::CJSON_TEST)
