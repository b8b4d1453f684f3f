# The layers of our libraries. A library may link libraries of its own layer and of the
# layers below, never one above: the streaming side must run without the device SDK, the
# runtime without either. Every library of ours has a layer here, so a new module cannot
# slip past the check; code under tests/, bench/ and fuzz/ may link anything.
set(VS_LAYER_NAMES platform runtime "streaming and media" "ONVIF client" "device SDK" program)
set(VS_LAYER_0 vs_private_dir vs_platform vs_x11_video linkv_stream vs_crash_report vs_app_instance)
set(VS_LAYER_1 vs_tools vs_scheduler vs_event vs_mng vs_base_types)
set(VS_LAYER_2 vs_media_types vs_param_sets vs_rtsp_proto vs_rtp vs_rtsp_client vs_shm_buf vs_shmbuf_mng
               vs_libmp4 vs_g711 vs_decode vs_record)
set(VS_LAYER_3 vs_onvif_codec vs_onvif_soap vs_onvif_soap_server vs_onvif vs_onvif_search vxp_config_records)
set(VS_LAYER_4 vex_types vex_vxp_sender vxp_config nvr_dev_config nvr_dev_reply nvr_dev_proto nvr_dev_session nvr_dev_sdk
               vs_search ipc_dev_alarm ipc_dev_session ipc_dev_sdk ipc_dev_config lan_talk vs_onvif_dev vs_p2p
               vs_stream_delivery vs_live_decode ipc_dev_decode onvif_dev_decode vs_playback firmware_push ota_answer
               ota_query ipc_dev_update nvr_dev_update vex_base_sdk vex_netsdk)
set(VS_LAYER_5 vexseachtool vex_mainwindow vex_core vex_code_images vex_sdk_api vex_sdk vex_services vex_resources_data vex_resources vex_ui
               vex_dialog_factory
               vex_tables
               vs_video_render videosdk vex_streamwnd vex_preview
               vs_qt_core_pch vs_qt_widgets_pch)

# Inside the program the folders point one way too: a folder's libraries link, and its
# sources include, only its own folder and the folders before it here. The settings and
# tool dialogs (ui/) are the base the video panes (videosdk/) build on; the dialog
# factory and the main window (mainwindow/) stand above both.
set(VS_PROGRAM_DIR vexseachtool)
set(VS_PROGRAM_FOLDERS core resources sdk services ui videosdk mainwindow .)

# Folders (relative to the top) whose targets are exempt: tests, benchmarks and fuzzers
# reach into any layer.
set(VS_LAYER_EXEMPT_DIRS tests bench fuzz)

# The layer of target into out_var, or "" when it has none.
function(vs_layer_of target out_var)
  foreach(layer RANGE 5)
    if(target IN_LIST VS_LAYER_${layer})
      set(${out_var} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

# Every target defined in dir and the folders below it.
function(_vs_targets_below dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _vs_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# The folder of target relative to the top ("." for the top itself) into rel_var, and
# into exempt_var whether it lies in one of the exempt folders.
function(_vs_folder_of target rel_var exempt_var)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  string(FIND "${rel}/" "/" slash)
  string(SUBSTRING "${rel}" 0 ${slash} top)
  set(exempt FALSE)
  if(top IN_LIST VS_LAYER_EXEMPT_DIRS)
    set(exempt TRUE)
  endif()
  set(${rel_var} ${rel} PARENT_SCOPE)
  set(${exempt_var} ${exempt} PARENT_SCOPE)
endfunction()

# Generator expressions a link may use: the check reads every target named anywhere inside
# them (in a condition too, which can only make it stricter). Any other expression (say
# $<TARGET_PROPERTY:...> or $<GENEX_EVAL:...>) can expand to names the check cannot see,
# and so can a name glued to an expression (vs_$<...>): such links are refused.
set(VS_LAYER_READABLE_GENEX LINK_ONLY LINK_LIBRARY LINK_GROUP TARGET_NAME_IF_EXISTS TARGET_OBJECTS
    BUILD_INTERFACE INSTALL_INTERFACE BOOL NOT AND OR IF 0 1 CONFIG PLATFORM_ID TARGET_EXISTS
    C_COMPILER_ID CXX_COMPILER_ID LINK_LANGUAGE LINK_LANG_AND_ID COMPILE_LANG_AND_ID STREQUAL EQUAL)

# The target names a link list names into out_var, and into unread_var the links whose
# generator expressions the check cannot read. Expressions such as $<LINK_ONLY:x>,
# $<LINK_LIBRARY:WHOLE_ARCHIVE,x>, $<$<BOOL:1>:x> and $<TARGET_NAME_IF_EXISTS:x> are
# opened, aliases stand for their targets, and the directory marks CMake adds to links
# made from another folder ("::@(...)") are dropped.
function(_vs_linked_targets links out_var unread_var)
  set(names "")
  set(unread "")
  foreach(item ${links})
    string(REGEX REPLACE "::@\\([^)]*\\)" "" item "${item}")
    if(item MATCHES "\\$<")
      string(REGEX MATCHALL "\\$<[A-Za-z0-9_]*" operators "${item}")
      set(readable TRUE)
      foreach(op ${operators})
        string(SUBSTRING "${op}" 2 -1 op)
        if(NOT op STREQUAL "" AND NOT op IN_LIST VS_LAYER_READABLE_GENEX)
          set(readable FALSE)
        endif()
      endforeach()
      if(item MATCHES "[A-Za-z0-9_.+-]\\$<" OR item MATCHES ">[A-Za-z0-9_.+-]")
        set(readable FALSE)
      endif()
      if(NOT readable)
        list(APPEND unread "${item}")
        continue()
      endif()
      # Every word between the expressions' marks is a candidate name; "::" stays
      # whole, so aliases such as vs::search survive.
      string(REPLACE "::" "@VS_COLONS@" item "${item}")
      string(REGEX REPLACE "[$<>:,]" ";" parts "${item}")
      string(REPLACE "@VS_COLONS@" "::" parts "${parts}")
    else()
      set(parts "${item}")
    endif()
    foreach(name ${parts})
      if(name AND TARGET ${name})
        get_target_property(aliased ${name} ALIASED_TARGET)
        if(aliased)
          set(name ${aliased})
        endif()
        list(APPEND names ${name})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out_var} ${names} PARENT_SCOPE)
  set(${unread_var} "${unread}" PARENT_SCOPE)
endfunction()

# The place of a folder (relative to the top) in VS_PROGRAM_FOLDERS into out_var, or -1
# when it is not one of the program's.
function(_vs_program_folder_index rel out_var)
  set(index -1)
  if(rel STREQUAL VS_PROGRAM_DIR)
    list(FIND VS_PROGRAM_FOLDERS . index)
  elseif(rel MATCHES "^${VS_PROGRAM_DIR}/([^/]+)")
    list(FIND VS_PROGRAM_FOLDERS "${CMAKE_MATCH_1}" index)
  endif()
  set(${out_var} ${index} PARENT_SCOPE)
endfunction()

# Appends to problems_var a line for every include in a program folder of a header that
# lives only in a folder above it, and for every string-based connect (SIGNAL()/SLOT()),
# which would let a renamed slot fail at a click instead of in the build.
function(_vs_check_program_sources problems_var)
  set(problems "${${problems_var}}")
  set(top ${CMAKE_SOURCE_DIR}/${VS_PROGRAM_DIR})
  list(LENGTH VS_PROGRAM_FOLDERS count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET VS_PROGRAM_FOLDERS ${i} folder)
    file(GLOB headers_${i} RELATIVE ${top}/${folder} ${top}/${folder}/*.h)
  endforeach()
  foreach(i RANGE ${last})
    list(GET VS_PROGRAM_FOLDERS ${i} folder)
    set(below "")
    foreach(j RANGE ${i})
      list(APPEND below ${headers_${j}})
    endforeach()
    file(GLOB sources RELATIVE ${top} ${top}/${folder}/*.h ${top}/${folder}/*.cpp)
    foreach(source ${sources})
      file(STRINGS ${top}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"|(SIGNAL|SLOT)\\(")
      foreach(line ${lines})
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
          get_filename_component(name "${CMAKE_MATCH_1}" NAME)
          if(name IN_LIST below)
            continue()
          endif()
          math(EXPR first_above "${i} + 1")
          if(first_above GREATER last)
            continue()
          endif()
          foreach(j RANGE ${first_above} ${last})
            if(name IN_LIST headers_${j})
              list(GET VS_PROGRAM_FOLDERS ${j} above)
              string(APPEND problems
                "  ${VS_PROGRAM_DIR}/${source} includes ${name} of ${VS_PROGRAM_DIR}/${above}, a folder above it\n")
              break()
            endif()
          endforeach()
        elseif(line MATCHES "(^|[^A-Za-z0-9_])(SIGNAL|SLOT)\\(")
          string(APPEND problems
            "  ${VS_PROGRAM_DIR}/${source} connects by ${CMAKE_MATCH_2}(): connect member pointers\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${problems_var} "${problems}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a library of ours has no layer or links one above it, or
# when a folder of the program links or includes a folder above it.
# Called once every folder has been added.
function(vs_check_layers)
  _vs_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(problems "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$" AND NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _vs_folder_of(${target} rel exempt)
    if(exempt)
      continue()
    endif()
    vs_layer_of(${target} layer)
    if(layer STREQUAL "")
      string(APPEND problems "  ${target} (${rel}) has no layer: add it to one list of cmake/vs_layers.cmake\n")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    set(all "")
    foreach(list links interface_links)
      if(${list})
        list(APPEND all ${${list}})
      endif()
    endforeach()
    _vs_linked_targets("${all}" linked unread)
    foreach(expression ${unread})
      string(APPEND problems
        "  ${target} (layer ${layer}) links through ${expression}, a generator expression the layer check cannot read: name the target plainly or in one it reads\n")
    endforeach()
    foreach(dep ${linked})
      get_target_property(imported ${dep} IMPORTED)
      if(imported)
        continue()
      endif()
      vs_layer_of(${dep} dep_layer)
      if(dep_layer STREQUAL "")
        _vs_folder_of(${dep} dep_rel dep_exempt)
        if(dep_exempt)
          string(APPEND problems "  ${target} (layer ${layer}) links ${dep}, which is test code (${dep_rel})\n")
        endif()
      elseif(dep_layer GREATER layer)
        list(GET VS_LAYER_NAMES ${layer} name)
        list(GET VS_LAYER_NAMES ${dep_layer} dep_name)
        string(APPEND problems
          "  ${target} (layer ${layer}, ${name}) links ${dep} (layer ${dep_layer}, ${dep_name}), a higher layer\n")
      else()
        _vs_folder_of(${dep} dep_rel dep_exempt)
        _vs_program_folder_index("${rel}" index)
        _vs_program_folder_index("${dep_rel}" dep_index)
        if(index GREATER_EQUAL 0 AND dep_index GREATER index)
          string(APPEND problems "  ${target} (${rel}) links ${dep} (${dep_rel}), a folder above it\n")
        endif()
      endif()
    endforeach()
  endforeach()
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${VS_PROGRAM_DIR})
    _vs_check_program_sources(problems)
  endif()
  if(problems)
    message(FATAL_ERROR "Layer check: a library may link only its own layer and the ones below.\n${problems}")
  endif()
endfunction()
