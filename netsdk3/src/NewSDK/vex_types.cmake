# Records and codes that cross the flat device interface (header only).
add_library(vex_types INTERFACE)
target_include_directories(vex_types INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vex_types INTERFACE vs_base_types)
