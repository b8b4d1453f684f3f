# NVR command table: get and set over the NVR protocol session.
vs_library(nvr_dev_config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_config.cpp
  PUBLIC_LIBS nvr_dev_session nvr_dev_reply
  PRIVATE_LIBS vs_tools)
