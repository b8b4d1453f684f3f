# NVR binary protocol session: login, heartbeat and command transactions.
vs_library(nvr_dev_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nvr_dev_session.cpp
  PUBLIC_LIBS nvr_dev_proto
  PRIVATE_LIBS vs_scheduler vs_tools PkgConfig::LIBUV Threads::Threads)
