# VXP configuration commands and records: config_manage.h.
set(_vxp_config_sources config_text.cpp config_manage.cpp)
if(TARGET vs_tools OR EXISTS ${CMAKE_SOURCE_DIR}/netsdk3/src/tools/CMakeLists.txt)
  vs_library(vxp_config SOURCES ${_vxp_config_sources} PUBLIC_LIBS vs_tools)
else()
  vs_library(vxp_config SOURCES ${_vxp_config_sources} stub/stub.cpp)
  target_include_directories(vxp_config PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/stub)
endif()
