# The NVR device layer: records shared by NVR ID, login, channels as camera records.
vs_library(nvr_dev_sdk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_sdk.cpp
  PUBLIC_LIBS nvr_dev_session ipc_dev_session
  PRIVATE_LIBS nvr_dev_config ipc_dev_sdk vs_mng vs_tools)
