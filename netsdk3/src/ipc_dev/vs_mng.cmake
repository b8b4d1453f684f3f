# The handle registry: device records by text key, shared by the device layers, and the
# link-counted record registry they build on it (device_registry.h, which logs).
vs_library(vs_mng
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vs_mng.cpp
  PUBLIC_LIBS vs_tools
  INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
