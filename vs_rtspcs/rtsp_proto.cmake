# RTSP protocol pieces: socket I/O and framing, packet pool, messages,
# authentication with MD5, session descriptions. Its socket calls are a front door
# to the SDK's (vs_tools), whose codes its header names.
vs_library(vs_rtsp_proto
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_io_pool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_msg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_transport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_md5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_auth.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_sdp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtsp_sdp_interpret.cpp
  PUBLIC_LIBS vs_tools vs_media_types Threads::Threads)
