# Sequence parameter set readers (H.264, H.265): used by the RTSP session, the
# decoder, the MP4 writer and the cloud streams, without the RTP side.
vs_library(vs_param_sets SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_sets.cpp)
