# The over-the-air query to the update server, and the reading of its answers (no I/O,
# shared with the fuzzer).
vs_library(ota_answer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ota_answer.cpp)
vs_library(ota_query
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ota_query.cpp
  PUBLIC_LIBS ota_answer
  PRIVATE_LIBS vs_tools)
