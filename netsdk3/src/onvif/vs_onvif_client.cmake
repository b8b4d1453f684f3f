# ONVIF SOAP operations (device, imaging, media, media2), the UsernameToken digest with
# our own SHA-1, and the PackBits coder.
vs_library(vs_onvif
  SOURCES onvif_dev_client.cpp onvif_dev_record.cpp onvif_wsse.cpp sha1.c packbits.c
          onvif_log_fallback.cpp
  PUBLIC_LIBS vs_onvif_soap Threads::Threads)
