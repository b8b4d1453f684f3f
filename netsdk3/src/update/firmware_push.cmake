# One firmware file streamed to a device's port 8006 on a scheduler of its own.
vs_library(firmware_push
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_push.cpp
  PUBLIC_LIBS vex_types
  PRIVATE_LIBS vs_scheduler vs_tools)
