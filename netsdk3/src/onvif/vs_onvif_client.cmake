# SHA-1 and PackBits: plain byte coders, no SOAP.
vs_library(vs_onvif_codec SOURCES sha1.c packbits.c)

# ONVIF SOAP operations (device, imaging, media, media2) and the UsernameToken digest.
# The serializers are linked whole: the shared gSOAP runtime calls back into them (fault
# and header handlers, the namespace table) whichever of them a program uses.
vs_library(vs_onvif
  SOURCES onvif_dev_client.cpp onvif_dev_record.cpp onvif_wsse.cpp
  PUBLIC_LIBS vs_onvif_codec vs_tools vxp_config "$<LINK_LIBRARY:WHOLE_ARCHIVE,vs_onvif_soap>" Threads::Threads)
