# The fake NVR's TCP command face (binary protocol on loopback).
vs_library(fake_nvr_protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_face.cpp
  PUBLIC_LIBS vs_event_limit Threads::Threads)
