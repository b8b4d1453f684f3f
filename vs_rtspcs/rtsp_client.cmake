# The RTSP client library: session state machine and the exported interface on
# its pool of session threads.
vs_library(vs_rtsp_client
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vs_rtsp_clisession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vs_rtsp_clisession_requests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vs_rtsp_client.cpp
  PUBLIC_LIBS vs_rtp vs_rtsp_proto vs_param_sets vs_media_types vs_scheduler
  PRIVATE_LIBS vs_tools)
