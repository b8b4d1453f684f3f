# Build conventions shared by every module.

# Warnings for our own code; generated code (gSOAP stubs) is compiled without them.
set(VS_WARNINGS -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

if(VS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VS_TSAN)
  # GCC says so with __SANITIZE_THREAD__, clang only through __has_feature: one name for both.
  add_compile_definitions(VS_THREAD_SANITIZER)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VS_FUZZ)
  # UBSan stops at its first report as in the ASan+UBSan tree: libFuzzer then keeps the
  # input and the target's test fails, where a report that only prints passes.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The calls the lock check counts (netsdk3/src/tools/lock_check_wraps.cpp): the locks, and the
# waits for another thread that the SDK's own code makes.
set(VS_LOCK_CHECK_WRAPS
  pthread_mutex_lock pthread_mutex_trylock pthread_mutex_timedlock pthread_mutex_clocklock pthread_mutex_unlock
  pthread_rwlock_rdlock pthread_rwlock_tryrdlock pthread_rwlock_timedrdlock pthread_rwlock_clockrdlock
  pthread_rwlock_wrlock pthread_rwlock_trywrlock pthread_rwlock_timedwrlock pthread_rwlock_clockwrlock
  pthread_rwlock_unlock pthread_cond_wait pthread_cond_timedwait pthread_cond_clockwait pthread_join
  uv_mutex_lock uv_mutex_trylock uv_mutex_unlock uv_rwlock_rdlock uv_rwlock_tryrdlock uv_rwlock_rdunlock
  uv_rwlock_wrlock uv_rwlock_trywrlock uv_rwlock_wrunlock uv_cond_wait uv_cond_timedwait uv_thread_join
  _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE _ZNSt6thread4joinEv)

# vs_count_sdk_locks(target): with VS_LOCK_CHECK, the link of target routes every lock and
# wait of the code it links in (not of the shared libraries it uses) through the lock
# check's wraps; target must link vs_tools.
function(vs_count_sdk_locks target)
  if(NOT VS_LOCK_CHECK)
    return()
  endif()
  set(options "")
  foreach(symbol ${VS_LOCK_CHECK_WRAPS})
    list(APPEND options "LINKER:--wrap=${symbol}")
  endforeach()
  # A library's calls bind to its own functions: an inline lock or unlock that a program
  # compiles too (std::mutex::unlock, out of line at -O0) would otherwise run the program's
  # copy, which is not counted.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND options "LINKER:-Bsymbolic-functions")
  endif()
  target_link_options(${target} PRIVATE ${options})
endfunction()

# Some 200 programs link per build; lld links each in a fraction of GNU ld's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VS_HAVE_LLD)
if(VS_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The test programs' own sources compile unoptimised whatever the build type: they drive
# the libraries, which keep the build type's level, and their large test bodies compile
# a sixth faster at -O0 than at -O1 (their precompiled headers are made the same way).
set(VS_TEST_OPTIMIZE -O0)

# The test programs and the program's Qt libraries reuse precompiled headers (cmake/pch):
# one for the GoogleTest programs, one for the Qt Test programs, one each for the QtCore and
# the QtWidgets libraries, each compiled once by a host program built with the same
# flags, so none of some 150 programs parses GoogleTest or Qt again. Off, every source
# parses its own includes (a check that each includes what it uses).
option(VS_PCH "Precompiled headers for the test programs and the Qt libraries" ON)
if(VS_FUZZ)
  set(VS_PCH OFF)
endif()
set(VS_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# vs_reuse_pch(target host header libs...): target reuses the precompiled header of host,
# made from header with libs' include paths and definitions and with target's own compile
# options; the first caller makes host.
function(vs_reuse_pch target host header)
  if(NOT VS_PCH)
    return()
  endif()
  if(NOT TARGET ${host})
    add_executable(${host} EXCLUDE_FROM_ALL ${VS_PCH_DIR}/pch_host.cpp)
    # The host only makes the header: Qt's code generators would run and compile for nothing.
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    target_compile_options(${host} PRIVATE ${options} -fPIC)
    target_link_libraries(${host} PRIVATE ${ARGN})
    target_precompile_headers(${host} PRIVATE ${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
  # Code for shared objects everywhere: programs that link Qt get -fPIC from it anyway, and
  # a header compiled under other flags or definitions would be skipped without a word.
  target_compile_options(${target} PRIVATE -fPIC -Winvalid-pch)
endfunction()

# Sets out to TRUE when target takes the usage requirements (definitions, include paths)
# of any of the libraries named after it: through its own links, then the public links of
# those, as CMake hands them on (links made only for linking do not count). A library is
# matched by name, so one imported in another folder is found too.
function(vs_links_to out target)
  set(libs ${ARGN})
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t MATCHES "^\\$<LINK_ONLY:" OR t MATCHES "^::@")
      continue()
    endif()
    if(t IN_LIST libs)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND todo ${iface})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# A library with Qt's moc on reuses the QtWidgets or the QtCore header, by what it links.
function(vs_qt_library_pch name)
  if(NOT VS_PCH OR NOT CMAKE_AUTOMOC)
    return()
  endif()
  vs_links_to(widgets ${name} Qt5::Widgets)
  if(widgets)
    vs_reuse_pch(${name} vs_qt_widgets_pch ${VS_PCH_DIR}/qt_widgets_pch.h Qt5::Widgets)
    return()
  endif()
  vs_links_to(core ${name} Qt5::Core)
  if(core)
    vs_reuse_pch(${name} vs_qt_core_pch ${VS_PCH_DIR}/qt_core_pch.h Qt5::Core)
  endif()
endfunction()

# Tests whose real check is a sanitizer's report (a use after free, a leak, a race) carry
# the label "sanitizer"; the target sanitizer_tests builds just them, so a build with
# VS_SANITIZE or VS_TSAN compiles no more than those programs and what they link.
add_custom_target(sanitizer_tests)
function(vs_sanitizer_target name labels)
  if("sanitizer" IN_LIST labels)
    add_dependencies(sanitizer_tests ${name})
  endif()
endfunction()

# vs_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir...])
# One static library per module, with warnings on and its folder as public include path.
function(vs_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VS_WARNINGS})
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  vs_qt_library_pch(${name})
endfunction()

# Every test program runs under skip_verdict.sh, and CTest reads a skip only from the line
# it prints for a program that passed and skipped what this machine lacks: a program that
# skipped and failed is reported failed.
set(VS_SKIP_VERDICT ${PROJECT_SOURCE_DIR}/tests/support/skip_verdict.sh)
set(VS_SKIP_VERDICT_REGEX "skip_verdict: passed, skipping what this machine lacks")

# vs_test(name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest program whose cases each become one CTest test. Each case runs inside the
# off-loopback guard (tests/support/netns/offlink_guard.sh, CTest's launcher of the
# program): one that sends anything off loopback outside the namespaces it made fails.
# The guard's verdict comes before the skip verdict's, so a skipped case that sent off
# loopback fails too.
function(vs_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VS_WARNINGS} ${VS_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${VS_SKIP_VERDICT};${PROJECT_SOURCE_DIR}/tests/support/netns/offlink_guard.sh")
  vs_reuse_pch(${name} vs_gtest_pch ${VS_PCH_DIR}/gtest_pch.h GTest::gtest GTest::gmock)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} SKIP_REGULAR_EXPRESSION "${VS_SKIP_VERDICT_REGEX}")
  # The discovery flattens its properties into one list, which kept only the first of
  # several labels: a script that CTest includes after the discovered tests sets them.
  if(A_LABELS)
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_script} "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${A_LABELS}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endif()
  vs_sanitizer_target(${name} "${A_LABELS}")
endfunction()

# vs_bench(name SOURCES ... LIBS ...): a benchmark program, built by default, run by hand.
function(vs_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()

# vs_fuzzer(name SOURCES ... LIBS ... [SECONDS n] [DICT files...]): a libFuzzer target, run
# by CTest for a bounded time in the fuzz build, with its kept corpus as regression cases.
# DICT names dictionaries (paths from the calling folder) of the keywords its parsers look
# for; joined into one, as libFuzzer takes a single -dict.
function(vs_fuzzer name)
  cmake_parse_arguments(A "" "SECONDS" "SOURCES;LIBS;DICT" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(EXISTS ${corpus})
    list(APPEND dirs ${corpus})
  endif()
  set(dict_option "")
  if(A_DICT)
    set(dict ${CMAKE_CURRENT_BINARY_DIR}/${name}.dict)
    set(text "")
    foreach(part ${A_DICT})
      get_filename_component(part ${part} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part})
      file(READ ${part} content)
      string(APPEND text "${content}")
    endforeach()
    file(WRITE ${dict} "${text}")
    set(dict_option -dict=${dict})
  endif()
  # An input that made a report is kept beside the work corpus, named by its full path in
  # the test's output.
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=0
      ${dict_option} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${dirs})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# Adds every direct subfolder of dir that has a CMakeLists.txt, in name order, so
# modules can be added without editing a shared list.
function(vs_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake file of the current folder, in name order: a folder that holds
# several libraries (each owned by its own change) lists them one file each.
macro(vs_include_parts)
  file(GLOB _vs_parts ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _vs_parts)
  foreach(_vs_part ${_vs_parts})
    include(${_vs_part})
  endforeach()
endmacro()
