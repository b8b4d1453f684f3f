# Frame ring buffer shared by a stream's writer and its decoders and recorder.
# ring_follow.h (header only) is what each of those readers keeps of one read.
vs_library(vs_shm_buf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shm_buf.cpp
  PUBLIC_LIBS vs_media_types PkgConfig::LIBUV)
