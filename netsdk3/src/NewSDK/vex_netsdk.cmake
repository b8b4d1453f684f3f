# The flat device interface as the one shared library that the program and the tests link:
# it carries the class tree and every layer beneath, and exports the Vex_ functions with
# the rest of the SDK's functions. Its headers need only the records and the few headers
# they name.
add_library(vex_netsdk SHARED
  ${CMAKE_CURRENT_LIST_DIR}/Vex_Devcie.cpp ${CMAKE_CURRENT_LIST_DIR}/Vex_DeviceLogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vex_HandleTable.cpp ${CMAKE_CURRENT_LIST_DIR}/Vex_DevStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vex_DevTalk.cpp ${CMAKE_CURRENT_LIST_DIR}/Vex_DevRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vex_DevUpdate.cpp ${CMAKE_CURRENT_LIST_DIR}/Vex_Cloud.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vex_StartSteps.cpp ${CMAKE_CURRENT_LIST_DIR}/Vex_TestHooks.cpp)
target_compile_options(vex_netsdk PRIVATE ${VS_WARNINGS})
target_include_directories(vex_netsdk PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  $<TARGET_PROPERTY:vs_tools,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:ipc_dev_alarm,INTERFACE_INCLUDE_DIRECTORIES>)
# The one-shot sender and the playback classes are called by no other part of the SDK: taken
# whole, like the rest of the class tree, so they are in the library.
target_link_libraries(vex_netsdk
  PUBLIC vex_types
  PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vex_base_sdk>" "$<LINK_LIBRARY:WHOLE_ARCHIVE,vex_vxp_sender>" ipc_dev_sdk ipc_dev_config ipc_dev_alarm
          lan_talk nvr_dev_sdk nvr_dev_config nvr_dev_session vs_onvif_dev vs_search vs_p2p ipc_dev_update
          nvr_dev_update vs_record vs_decode vs_playback vs_scheduler vs_tools)
# Every lock and wait of the SDK's own code is counted (the lock check, lock_check.h).
vs_count_sdk_locks(vex_netsdk)
