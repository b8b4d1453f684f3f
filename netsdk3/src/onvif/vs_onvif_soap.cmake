# gSOAP side of the ONVIF client: soapcpp2 turns our interface header onvif.h into
# serializers, client calls and the server dispatcher at build time. Generated code and
# the runtime are compiled without our warning flags; no TLS, no compression.
find_program(VS_SOAPCPP2 soapcpp2 REQUIRED)
pkg_check_modules(GSOAPXX REQUIRED IMPORTED_TARGET gsoap++)

set(VS_ONVIF_GEN ${CMAKE_CURRENT_BINARY_DIR}/gsoap)
set(VS_ONVIF_GEN_SOURCES ${VS_ONVIF_GEN}/soapC.cpp ${VS_ONVIF_GEN}/soapClient.cpp
    ${VS_ONVIF_GEN}/soapServer.cpp)
add_custom_command(
  OUTPUT ${VS_ONVIF_GEN_SOURCES} ${VS_ONVIF_GEN}/soapH.h ${VS_ONVIF_GEN}/soapStub.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VS_ONVIF_GEN}
  # -2 SOAP 1.2, -x no sample messages, -L no library stubs, -w no WSDL/schema files
  COMMAND ${VS_SOAPCPP2} -2 -x -L -w -d ${VS_ONVIF_GEN} ${CMAKE_CURRENT_SOURCE_DIR}/onvif.h
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/onvif.h
  COMMENT "soapcpp2: ONVIF serializers and stubs"
  VERBATIM)

# Serializers, client calls and the namespace table.
add_library(vs_onvif_soap STATIC ${VS_ONVIF_GEN}/soapC.cpp ${VS_ONVIF_GEN}/soapClient.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/onvif_namespaces.cpp)
target_include_directories(vs_onvif_soap PUBLIC ${VS_ONVIF_GEN})
target_link_libraries(vs_onvif_soap PUBLIC PkgConfig::GSOAPXX)

# Server dispatcher, for the test device built from the same header.
add_library(vs_onvif_soap_server STATIC ${VS_ONVIF_GEN}/soapServer.cpp)
target_link_libraries(vs_onvif_soap_server PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,vs_onvif_soap>")
