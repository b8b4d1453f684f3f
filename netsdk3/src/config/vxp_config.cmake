# The configuration records alone (config_records.h, header only), for layers that fill
# them without VXP text.
add_library(vxp_config_records INTERFACE)
target_include_directories(vxp_config_records INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
# VXP configuration commands and records: config_manage.h.
vs_library(vxp_config SOURCES config_text.cpp config_manage.cpp PUBLIC_LIBS vxp_config_records
           PRIVATE_LIBS vs_tools)
