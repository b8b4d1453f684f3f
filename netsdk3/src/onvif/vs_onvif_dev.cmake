# The ONVIF device layer (records shared by key, the connect sequence, event renewals,
# camera sessions per stream), configuration by id on its scheduler, and the ONVIF search.
vs_library(vs_onvif_dev
  SOURCES onvif_dev_sdk.cpp onvif_dev_config.cpp
  PUBLIC_LIBS vs_onvif ipc_dev_session
  PRIVATE_LIBS vs_mng vs_scheduler vs_tools)
vs_library(vs_onvif_search
  SOURCES onvif_dev_search.cpp
  PUBLIC_LIBS vs_base_types
  PRIVATE_LIBS vs_onvif vs_scheduler vs_tools)
