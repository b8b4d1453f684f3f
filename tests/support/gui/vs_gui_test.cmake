# vs_gui_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds] [LABELS ...] [PASS_REGEX re]
#             [SCREEN WxHxD])
# A Qt Test program for the program's windows, registered with CTest and run on a private
# Xvfb display (vs_gui_run below). The main window opens maximised, so every window a
# program makes costs the whole screen's pixels: a program that makes many and checks no
# layout takes a small screen. PASS_REGEX replaces the exit code as the verdict (for
# self-tests of the harness that must fail in a given way). A function skipped for
# something this machine lacks says what it "needs" (QSKIP("needs ...")); a program that
# passed with such a skip is reported skipped, as GoogleTest's skips are, and one that
# also failed is reported failed (skip_verdict.sh). Each program starts Qt as the program
# does, without an OpenGL integration unless the environment names one (vs_gui_start), so
# no verdict depends on the machine's OpenGL driver. Under the leak checker, leaks inside
# system libraries that Qt loads are suppressed (lsan.supp); under the race checker,
# accesses made inside Qt and the X libraries, which it cannot see synchronise (tsan.supp).
#
# vs_gui_run(NAME test COMMAND program [args...] [TIMEOUT seconds] [LABELS ...] [ENV ...])
# One run of a program on a private Xvfb display (run_under_xvfb.sh's screen unless
# VS_XVFB_SCREEN is among ENV; xcb; CJK fonts for the forms' font names), labelled gui.
# TIMEOUT (180 s by default) is the whole program's limit. Qt Test's watchdog aborts a
# program that runs past it with a line naming the function it was in and a stack trace,
# so a deadlock fails with its place; CTest's own limit, 30 s later, stands behind it.
# Qt 5.15's watchdog cannot time one function: it restarts its clock only if its thread
# sees a row end before the next row begins, microseconds later. Under load it rarely
# does, and it fired on functions that had run a few seconds, timing from rows long gone.
find_package(Qt5 REQUIRED COMPONENTS Widgets Test Network)
set(VS_GUI_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vs_gui_run)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 180)
  endif()
  math(EXPR watchdog_ms "${A_TIMEOUT} * 1000")
  math(EXPR ctest_s "${A_TIMEOUT} + 30")
  add_test(NAME ${A_NAME}
    COMMAND ${VS_SKIP_VERDICT} ${VS_GUI_SUPPORT_DIR}/run_under_xvfb.sh ${VS_GUI_SUPPORT_DIR}/fonts.conf ${A_COMMAND})
  set(environment QTEST_FUNCTION_TIMEOUT=${watchdog_ms}
    LSAN_OPTIONS=suppressions=${VS_GUI_SUPPORT_DIR}/lsan.supp
    TSAN_OPTIONS=suppressions=${VS_GUI_SUPPORT_DIR}/tsan.supp ${A_ENV})
  set_tests_properties(${A_NAME} PROPERTIES
    TIMEOUT ${ctest_s}
    LABELS "gui;${A_LABELS}"
    SKIP_REGULAR_EXPRESSION "${VS_SKIP_VERDICT_REGEX}"
    ENVIRONMENT "${environment}")
endfunction()

function(vs_gui_test name)
  cmake_parse_arguments(A "" "TIMEOUT;PASS_REGEX;SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  # A test's moc output is included by its own source (the .moc include), so the file
  # that gathers the rest is all but empty: loading the precompiled header would be all its
  # compile costs, a second and a half each.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_compile_options(${name} PRIVATE ${VS_WARNINGS} ${VS_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vs_gui_start vs_gui_harness Qt5::Test Qt5::Widgets)
  # Qt Test's header reads QT_NETWORK_LIB: programs that link Qt Network get a header of their own.
  vs_links_to(network ${name} Qt5::Network Qt5::Multimedia)
  if(network)
    vs_reuse_pch(${name} vs_qt_test_net_pch ${VS_PCH_DIR}/qt_test_pch.h Qt5::Test Qt5::Widgets Qt5::Network)
  else()
    vs_reuse_pch(${name} vs_qt_test_pch ${VS_PCH_DIR}/qt_test_pch.h Qt5::Test Qt5::Widgets)
  endif()
  set(screen)
  if(A_SCREEN)
    set(screen VS_XVFB_SCREEN=${A_SCREEN})
  endif()
  vs_gui_run(NAME gui.${name} COMMAND $<TARGET_FILE:${name}> TIMEOUT ${A_TIMEOUT} LABELS ${A_LABELS} ENV ${screen})
  vs_sanitizer_target(${name} "${A_LABELS}")
  if(A_PASS_REGEX)
    set_tests_properties(gui.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${A_PASS_REGEX}")
  endif()
endfunction()
