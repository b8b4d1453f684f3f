# The one-shot VXP sender (UDP datagram to port 8002, and its TCP form).
vs_library(vex_vxp_sender
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Vex_SendVxpcmd.cpp
  PUBLIC_LIBS vs_tools
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})
