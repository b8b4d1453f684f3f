# The fake camera's RTSP port in front of a real RTSP server: commands and playback
# parameters answered as a camera does, connections cut on demand; and the streaming camera
# made of both with GStreamer's server. The connections are carried by a program of their
# own, relay_program.
add_executable(relay_program relay_program.cpp)
target_compile_options(relay_program PRIVATE ${VS_WARNINGS})
vs_library(vs_fake_camera_relay SOURCES command_relay.cpp
  PUBLIC_LIBS vs_rtsp_servers vs_fake_camera_settings Threads::Threads)
target_compile_definitions(vs_fake_camera_relay PRIVATE VS_RELAY_PROGRAM="$<TARGET_FILE:relay_program>")
add_dependencies(vs_fake_camera_relay relay_program)
