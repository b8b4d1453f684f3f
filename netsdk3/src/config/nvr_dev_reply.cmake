# What an NVR's reply must be to fill a caller's record: no I/O, shared by the command
# table and the fuzzer.
vs_library(nvr_dev_reply
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_reply.cpp)
