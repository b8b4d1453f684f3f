# Talk-back to a LAN camera: the microphone's PCM written to TCP port 8004.
vs_library(lan_talk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lan_talk.cpp
  PRIVATE_LIBS vs_tools
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})
