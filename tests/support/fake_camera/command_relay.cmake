# The fake camera's RTSP port in front of a real RTSP server: commands and playback
# parameters answered as a camera does, connections cut on demand; and the streaming camera
# made of both with GStreamer's server.
vs_library(vs_fake_camera_relay SOURCES command_relay.cpp
  PUBLIC_LIBS vs_rtsp_servers vs_fake_camera_settings Threads::Threads)
