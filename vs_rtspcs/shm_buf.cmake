# Frame ring buffer shared by a stream's writer and its decoders and recorder.
vs_library(vs_shm_buf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shm_buf.cpp
  PUBLIC_LIBS vs_media_types PkgConfig::LIBUV)
