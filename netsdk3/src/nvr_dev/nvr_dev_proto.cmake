# NVR binary protocol framing: no I/O, shared by the session, the fake NVR's tests and the fuzzer.
vs_library(nvr_dev_proto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_proto.cpp)
