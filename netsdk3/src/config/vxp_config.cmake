# VXP configuration commands and records: config_manage.h.
vs_library(vxp_config SOURCES config_text.cpp config_manage.cpp PRIVATE_LIBS vs_tools)
