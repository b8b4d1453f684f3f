# The camera layer: device sessions on the RTSP client, the layer of shared camera records,
# and configuration by id over the main session.
vs_library(ipc_dev_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ipc_dev_session.cpp ${CMAKE_CURRENT_LIST_DIR}/ipc_dev_setup.cpp
  PUBLIC_LIBS vs_shm_buf Threads::Threads
  PRIVATE_LIBS vs_rtsp_client vs_shmbuf_mng ipc_dev_alarm vs_tools
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})
vs_library(ipc_dev_sdk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ipc_dev_sdk.cpp
  PUBLIC_LIBS ipc_dev_session
  PRIVATE_LIBS vs_rtsp_client vs_shmbuf_mng vs_mng vs_tools
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})
vs_library(ipc_dev_config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ipc_dev_config.cpp
  PUBLIC_LIBS ipc_dev_sdk
  PRIVATE_LIBS vxp_config vs_tools
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})
