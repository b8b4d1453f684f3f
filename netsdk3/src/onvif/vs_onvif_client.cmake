pkg_check_modules(MXML REQUIRED IMPORTED_TARGET mxml)

# SHA-1 and PackBits: plain byte coders, no SOAP.
vs_library(vs_onvif_codec SOURCES sha1.c packbits.c PRIVATE_LIBS vs_tools)

# ONVIF SOAP operations, one file per service, over the call plumbing of onvif_call.cpp,
# and the UsernameToken digest. The records it fills come from the configuration records
# alone. The serializers are linked whole: the shared gSOAP runtime calls back into them
# (fault and header handlers, the namespace table) whichever of them a program uses.
vs_library(vs_onvif
  SOURCES onvif_call.cpp onvif_address.cpp onvif_answer_deadline.cpp onvif_device_service.cpp
          onvif_imaging.cpp onvif_media.cpp onvif_media2.cpp onvif_osd.cpp onvif_encoder.cpp onvif_ptz.cpp
          onvif_events.cpp onvif_analytics.cpp onvif_cell_mask.cpp onvif_discovery.cpp
          onvif_dev_record.cpp onvif_wsse.cpp
  PUBLIC_LIBS vs_onvif_codec vxp_config_records "$<LINK_LIBRARY:WHOLE_ARCHIVE,vs_onvif_soap>" Threads::Threads
  PRIVATE_LIBS vs_tools PkgConfig::MXML)
