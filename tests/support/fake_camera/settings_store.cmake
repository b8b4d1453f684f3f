# The fake camera's settings store: a VxpResponder that lists and sets every configuration.
vs_library(vs_fake_camera_settings SOURCES settings_store.cpp)
