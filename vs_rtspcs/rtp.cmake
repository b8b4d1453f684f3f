# RTP side of the RTSP client: frame assembly per payload format, RTCP, and the
# per-track RTP session with its UDP sockets.
set(_vs_rtp_sources
  ${CMAKE_CURRENT_LIST_DIR}/frame_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_build_payloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_build_jpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtp_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtp_clisession.cpp)
vs_library(vs_rtp SOURCES ${_vs_rtp_sources} PUBLIC_LIBS vs_rtsp_proto vs_media_types vs_scheduler PRIVATE_LIBS vs_tools)
