# RTSP protocol pieces: socket I/O and framing, messages, authentication with MD5, SDP.
file(GLOB _rtsp_proto_sources ${CMAKE_CURRENT_LIST_DIR}/rtsp_io*.cpp ${CMAKE_CURRENT_LIST_DIR}/rtsp_msg*.cpp
     ${CMAKE_CURRENT_LIST_DIR}/rtsp_md5.cpp ${CMAKE_CURRENT_LIST_DIR}/rtsp_auth.cpp ${CMAKE_CURRENT_LIST_DIR}/rtsp_sdp*.cpp)
vs_library(vs_rtsp_proto
  SOURCES ${_rtsp_proto_sources}
  PUBLIC_LIBS vs_media_types Threads::Threads)
