# Firmware push and over-the-air query of an NVR.
vs_library(nvr_dev_update
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_update.cpp
  PUBLIC_LIBS firmware_push ota_query nvr_dev_session
  PRIVATE_LIBS nvr_dev_config vs_tools)
