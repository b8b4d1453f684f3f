# vs_gui_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds] [LABELS ...] [PASS_REGEX re]
#             [SCREEN WxHxD])
# A Qt Test program for the program's windows, registered with CTest and run on a private
# Xvfb display (run_under_xvfb.sh's screen unless SCREEN names another, xcb, CJK fonts for
# the forms' font names). The main window opens maximised, so every window a program makes
# costs the whole screen's pixels: a program that makes many and checks no layout takes a
# small screen. Each test function runs under Qt Test's watchdog: one that runs past
# TIMEOUT (60 s by default) aborts the program with a line naming it, so a deadlock fails
# fast; CTest's own time-out stands behind it. PASS_REGEX replaces the exit code as the
# verdict (for self-tests of the harness that must fail in a given way). A function
# skipped for something this machine lacks says what it "needs" (QSKIP("needs ..."));
# CTest then reports the program as skipped instead of passed, as it does for GoogleTest's
# skips. Under the leak checker, leaks inside system libraries that Qt loads are
# suppressed (lsan.supp); under the race checker, accesses made inside Qt and the X
# libraries, which it cannot see synchronise (tsan.supp).
find_package(Qt5 REQUIRED COMPONENTS Widgets Test Network)
set(VS_GUI_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VS_GUI_SKIP_REGEX "SKIP +: [A-Za-z0-9_:]+\\([^)]*\\) needs ")

function(vs_gui_test name)
  cmake_parse_arguments(A "" "TIMEOUT;PASS_REGEX;SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  # A test's moc output is included by its own source (the .moc include), so the file
  # that gathers the rest is all but empty: loading the precompiled header would be all its
  # compile costs, a second and a half each.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_compile_options(${name} PRIVATE ${VS_WARNINGS} ${VS_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vs_gui_harness Qt5::Test Qt5::Widgets)
  # Qt Test's header reads QT_NETWORK_LIB: programs that link Qt Network get a header of their own.
  vs_links_to(network ${name} Qt5::Network Qt5::Multimedia)
  if(network)
    vs_reuse_pch(${name} vs_qt_test_net_pch ${VS_PCH_DIR}/qt_test_pch.h Qt5::Test Qt5::Widgets Qt5::Network)
  else()
    vs_reuse_pch(${name} vs_qt_test_pch ${VS_PCH_DIR}/qt_test_pch.h Qt5::Test Qt5::Widgets)
  endif()
  math(EXPR function_ms "${A_TIMEOUT} * 1000")
  math(EXPR ctest_s "${A_TIMEOUT} * 3 + 30")
  add_test(NAME gui.${name}
    COMMAND ${VS_GUI_SUPPORT_DIR}/run_under_xvfb.sh ${VS_GUI_SUPPORT_DIR}/fonts.conf $<TARGET_FILE:${name}>)
  set_tests_properties(gui.${name} PROPERTIES
    TIMEOUT ${ctest_s}
    LABELS "gui;${A_LABELS}"
    SKIP_REGULAR_EXPRESSION "${VS_GUI_SKIP_REGEX}"
    ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_ms};LSAN_OPTIONS=suppressions=${VS_GUI_SUPPORT_DIR}/lsan.supp;TSAN_OPTIONS=suppressions=${VS_GUI_SUPPORT_DIR}/tsan.supp")
  vs_sanitizer_target(${name} "${A_LABELS}")
  if(A_PASS_REGEX)
    set_tests_properties(gui.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${A_PASS_REGEX}")
  endif()
  if(A_SCREEN)
    set_property(TEST gui.${name} APPEND PROPERTY ENVIRONMENT "VS_XVFB_SCREEN=${A_SCREEN}")
  endif()
endfunction()
