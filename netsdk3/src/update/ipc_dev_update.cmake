# Firmware push and over-the-air update of a LAN camera.
vs_library(ipc_dev_update
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ipc_dev_update.cpp
  PUBLIC_LIBS firmware_push ota_query ipc_dev_session
  PRIVATE_LIBS ipc_dev_config vxp_config vs_tools)
