# The handle registry: device records by text key, shared by the device layers.
vs_library(vs_mng
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vs_mng.cpp
  PRIVATE_LIBS vs_tools
  INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
