# Media and frame type codes, shared by the RTSP client, rings, decoders and recorder.
add_library(vs_media_types INTERFACE)
target_include_directories(vs_media_types INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
