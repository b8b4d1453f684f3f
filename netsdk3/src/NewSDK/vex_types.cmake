# Records and codes that cross the flat device interface (header only).
add_library(vex_types INTERFACE)
target_include_directories(vex_types INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
