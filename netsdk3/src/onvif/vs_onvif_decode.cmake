# The decode manager of an ONVIF device's live stream, over the ONVIF device layer.
vs_library(onvif_dev_decode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onvif_dev_decode.cpp
  PUBLIC_LIBS vex_types vs_onvif_dev
  PRIVATE_LIBS vs_live_decode vs_tools)
