// The layer check refuses what it must and lets the rest through: each case configures a
// small project that uses the real layer list with libraries and program folders named
// like ours.
#include <ctype.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "run_command.h"
#include "temp_dir.h"

namespace {

// One small CMake project and the verdict expected for it. The members point at string literals,
// so copying a case as a test parameter is cheap and the text stays valid for the whole run.
struct Case {
    // Also becomes the test's name through case_name, which turns everything but letters and
    // digits into underscores. Two names that differ only in punctuation would therefore collide,
    // and gtest needs them unique.
    const char *name;
    // Must end with a newline, because the call of vs_check_layers() is appended straight after
    // it.
    const char *body;     // CMake text between the project's set-up and the check
    // Looked up in the output as one literal piece, so wording, layer numbers and spacing must
    // match the check's message exactly.
    const char *refusal;  // a line the check must print, or null when it must accept
};

// The layer numbers in the refusals give the rule: a target may link its own number or a lower
// one, so vs_tools (1) linking vs_onvif (3) is refused. Among the program's folders the order is
// ui, videosdk, mainwindow. The cases with file(WRITE) create their source while CMake configures,
// before the check runs, and add it to no target, so the check has to find it by its folder. Their
// quotes are escaped twice, once for C++ and once for CMake.
const Case kCases[] = {
    {"links to the own layer and below are accepted",
     "add_library(vs_platform STATIC a.c)\n"
     "add_library(vs_tools STATIC a.c)\n"
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_library(vs_event STATIC a.c)\n"
     "add_library(vs_onvif STATIC a.c)\n"
     "target_link_libraries(vs_tools PRIVATE vs_platform)\n"
     "target_link_libraries(vs_event PUBLIC vs_scheduler PRIVATE vs_tools)\n"
     "target_link_libraries(vs_onvif PUBLIC vs_event Threads::Threads m)\n",
     nullptr},
    {"a private link upwards is refused",
     "add_library(vs_tools STATIC a.c)\n"
     "add_library(vs_onvif STATIC a.c)\n"
     "target_link_libraries(vs_tools PRIVATE vs_onvif)\n",
     "vs_tools (layer 1, runtime) links vs_onvif (layer 3, ONVIF client), a higher layer"},
    {"an interface library's link upwards is refused",
     "add_library(vs_base_types INTERFACE)\n"
     "add_library(vs_search STATIC a.c)\n"
     "target_link_libraries(vs_base_types INTERFACE vs_search)\n",
     "vs_base_types (layer 1, runtime) links vs_search (layer 4, device SDK), a higher layer"},
    {"a link inside a generator expression is seen",
     "add_library(vs_rtp STATIC a.c)\n"
     "add_library(vs_onvif_soap STATIC a.c)\n"
     "target_link_libraries(vs_rtp PUBLIC \"$<LINK_LIBRARY:WHOLE_ARCHIVE,vs_onvif_soap>\")\n",
     "vs_rtp (layer 2, streaming and media) links vs_onvif_soap (layer 3, ONVIF client), a higher layer"},
    {"a link under a condition is seen",
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_library(vex_core STATIC a.c)\n"
     "target_link_libraries(vs_scheduler PRIVATE \"$<$<BOOL:1>:vex_core>\")\n",
     "vs_scheduler (layer 1, runtime) links vex_core (layer 5, program), a higher layer"},
    {"a link by name if it exists is seen",
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_library(vex_core STATIC a.c)\n"
     "target_link_libraries(vs_scheduler PRIVATE \"$<TARGET_NAME_IF_EXISTS:vex_core>\")\n",
     "vs_scheduler (layer 1, runtime) links vex_core (layer 5, program), a higher layer"},
    {"an aliased link under nested conditions is seen",
     "add_library(vs_shm_buf STATIC a.c)\n"
     "add_library(vs_search STATIC a.c)\n"
     "add_library(vs::search ALIAS vs_search)\n"
     "target_link_libraries(vs_shm_buf PRIVATE \"$<$<AND:$<BOOL:1>,$<NOT:0>>:$<LINK_ONLY:vs::search>>\")\n",
     "vs_shm_buf (layer 2, streaming and media) links vs_search (layer 4, device SDK), a higher layer"},
    {"a link the check cannot read is refused",
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_library(vs_tools STATIC a.c)\n"
     "set_target_properties(vs_tools PROPERTIES VS_LINK vs_platform)\n"
     "target_link_libraries(vs_scheduler PRIVATE \"$<TARGET_PROPERTY:vs_tools,VS_LINK>\")\n",
     "vs_scheduler (layer 1) links through $<TARGET_PROPERTY:vs_tools,VS_LINK>, a generator expression the layer "
     "check cannot read"},
    {"a name made from an expression is refused",
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_library(vex_core STATIC a.c)\n"
     "target_link_libraries(vs_scheduler PRIVATE \"vex_$<IF:1,core,ui>\")\n",
     "vs_scheduler (layer 1) links through vex_$<IF:1,core,ui>, a generator expression the layer check cannot read"},
    {"conditional links within the layers are accepted",
     "add_library(vs_platform STATIC a.c)\n"
     "add_library(vs_scheduler STATIC a.c)\n"
     "target_link_libraries(vs_scheduler PRIVATE \"$<$<CONFIG:Debug>:vs_platform>\" "
     "\"$<TARGET_NAME_IF_EXISTS:vs_missing>\" \"$<LINK_ONLY:Threads::Threads>\")\n",
     nullptr},
    {"a link made from another folder is seen",
     "add_library(vs_platform STATIC a.c)\n"
     "add_library(vs_scheduler STATIC a.c)\n"
     "add_subdirectory(elsewhere)\n",
     "vs_platform (layer 0, platform) links vs_scheduler (layer 1, runtime), a higher layer"},
    {"a link through an alias is seen",
     "add_library(vs_shm_buf STATIC a.c)\n"
     "add_library(vs_search STATIC a.c)\n"
     "add_library(vs::search ALIAS vs_search)\n"
     "target_link_libraries(vs_shm_buf PRIVATE vs::search)\n",
     "vs_shm_buf (layer 2, streaming and media) links vs_search (layer 4, device SDK), a higher layer"},
    {"the program is the top layer",
     "add_library(vs_decode STATIC a.c)\n"
     "add_executable(vexseachtool a.c)\n"
     "target_link_libraries(vs_decode PRIVATE vexseachtool)\n",
     "vs_decode (layer 2, streaming and media) links vexseachtool (layer 5, program), a higher layer"},
    {"a library without a layer is refused",
     "add_library(vs_tools STATIC a.c)\n"
     "add_library(vs_new_module STATIC a.c)\n"
     "target_link_libraries(vs_new_module PRIVATE vs_tools)\n",
     "vs_new_module (.) has no layer"},
    {"tests may link any layer",
     "add_library(vs_platform STATIC a.c)\n"
     "add_library(vs_onvif STATIC a.c)\n"
     "add_subdirectory(tests)\n",
     nullptr},
    {"a library linking test code is refused",
     "add_library(vs_platform STATIC a.c)\n"
     "add_library(vs_onvif STATIC a.c)\n"
     "add_subdirectory(tests)\n"
     "target_link_libraries(vs_platform PRIVATE fake_device)\n",
     "vs_platform (layer 0) links fake_device, which is test code (tests)"},
    {"the program's folders may link the folders before them",
     "add_subdirectory(vexseachtool/ui)\n"
     "add_subdirectory(vexseachtool/videosdk)\n"
     "add_subdirectory(vexseachtool/mainwindow)\n"
     "target_link_libraries(vex_preview PUBLIC vex_ui)\n"
     "target_link_libraries(vex_dialog_factory PRIVATE vex_preview vex_ui)\n",
     nullptr},
    {"the dialogs linking the video panes are refused",
     "add_subdirectory(vexseachtool/ui)\n"
     "add_subdirectory(vexseachtool/videosdk)\n"
     "target_link_libraries(vex_ui PRIVATE vex_preview)\n",
     "vex_ui (vexseachtool/ui) links vex_preview (vexseachtool/videosdk), a folder above it"},
    {"the video panes linking the dialog factory are refused",
     "add_subdirectory(vexseachtool/videosdk)\n"
     "add_subdirectory(vexseachtool/mainwindow)\n"
     "target_link_libraries(vex_preview PRIVATE vex_dialog_factory)\n",
     "vex_preview (vexseachtool/videosdk) links vex_dialog_factory (vexseachtool/mainwindow), a folder above it"},
    {"a dialog including a header of the video panes is refused",
     "file(WRITE ${CMAKE_SOURCE_DIR}/vexseachtool/ui/dialog.cpp \"#include \\\"preview.h\\\"\\n\")\n",
     "vexseachtool/ui/dialog.cpp includes preview.h of vexseachtool/videosdk, a folder above it"},
    {"a header of the folder's own or a lower folder may be included",
     "file(WRITE ${CMAKE_SOURCE_DIR}/vexseachtool/videosdk/pane.cpp "
     "\"#include \\\"preview.h\\\"\\n#include \\\"dialog.h\\\"\\n\")\n",
     nullptr},
    {"a string-based connect is refused",
     "file(WRITE ${CMAKE_SOURCE_DIR}/vexseachtool/ui/dialog.cpp "
     "\"connect(ok, SIGNAL(clicked()), this, SLOT(OnButtonAffirm()));\\n\")\n",
     "vexseachtool/ui/dialog.cpp connects by SIGNAL(): connect member pointers"},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Each case gets a fixture of its own and with it a fresh folder, so no CMake cache or leftover
// source from one case can influence the next. A test first writes the project files and then
// calls configure once.
struct LayerCheck : ::testing::TestWithParam<Case> {
    // Must stay above dir: members are initialised in order of declaration, and dir refers to the
    // path held in here.
    TempDir temp{"vs-layer-check"};
    const std::string &dir = temp.path();

    // With an empty path, write would put "/a.c" in the root folder. A fatal failure here keeps
    // the test body from running at all.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    void write(const std::string &path, const std::string &text) {
        // An ofstream does not create folders, so they are made first: for "tests/CMakeLists.txt"
        // dirname leaves the tests folder. With -p a folder that exists already is no error, which
        // matters for vexseachtool/ui, written to twice.
        run_command("mkdir -p \"$(dirname '" + dir + "/" + path + "')\"");
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // CMake starts.
        std::ofstream(dir + "/" + path) << text;
    }
    // Configures the project; returns its output with "exit=<code>" appended.
    std::string configure() {
        // CMake reports errors on stderr, hence the 2>&1, without which no refusal text would be
        // found. The semicolon makes echo run after a failed configure too, and $? is then still
        // CMake's exit code.
        return run_command(std::string("'") + VS_CMAKE_COMMAND + "' -G '" + VS_CMAKE_GENERATOR + "' -S '" + dir +
                           "' -B '" + dir + "/build' 2>&1; echo exit=$?");
    }
};

// Every case gets the same set of files. The folders besides the root stay without effect until
// the case's body names them in add_subdirectory.
TEST_P(LayerCheck, RefusesExactlyTheWrongLinks) {
    const Case &c = GetParam();
    write("a.c", "int vs_layer_case;\n");
    // Threads is looked up because some cases link Threads::Threads. VS_LAYERS_CMAKE is a string
    // literal joined to its neighbours by the compiler. The check is called last, once the body
    // and its subfolders have made all their targets and links; a link added after it would go
    // unseen.
    write("CMakeLists.txt", std::string("cmake_minimum_required(VERSION 3.25)\n"
                                        "project(layer_case LANGUAGES C)\n"
                                        "find_package(Threads REQUIRED)\n"
                                        "include(" VS_LAYERS_CMAKE ")\n") +
                                c.body + "vs_check_layers()\n");
    // Adds a link to a target created in the root folder. The link belongs to vs_platform although
    // the call stands elsewhere, so the check must not rely on where a link was written.
    write("elsewhere/CMakeLists.txt", "target_link_libraries(vs_platform PRIVATE vs_scheduler)\n");
    // The executable links layers 0 and 3 together with a test library, which is accepted for code
    // in this folder. The fake_device library also serves the opposite case, where vs_platform
    // links it and is refused.
    write("tests/CMakeLists.txt",
          "add_library(fake_device STATIC ../a.c)\n"
          "add_executable(everything_test ../a.c)\n"
          "target_link_libraries(everything_test PRIVATE vs_onvif vs_platform fake_device)\n");
    // The program's folders, each with a header of its own.
    write("vexseachtool/ui/CMakeLists.txt", "add_library(vex_ui STATIC ../../a.c)\n");
    // An empty line is enough, since the cases depend only on the header's name and folder.
    write("vexseachtool/ui/dialog.h", "\n");
    write("vexseachtool/videosdk/CMakeLists.txt", "add_library(vex_preview STATIC ../../a.c)\n");
    // Included from ui in one case, where it is refused, and from videosdk itself in another,
    // where it is accepted.
    write("vexseachtool/videosdk/preview.h", "\n");
    write("vexseachtool/mainwindow/CMakeLists.txt", "add_library(vex_dialog_factory STATIC ../../a.c)\n");
    write("vexseachtool/mainwindow/factory.h", "\n");
    std::string out = configure();
    // An accepted project must configure and also stay free of the check's message, so a complaint
    // that does not stop CMake fails the case too.
    if (c.refusal == nullptr) {
        EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
        EXPECT_EQ(out.find("Layer check"), std::string::npos) << out;
    } else {
        // The exit code alone would not do: a typing error in a body also makes CMake fail. Only
        // the expected text shows that the check was the reason.
        EXPECT_EQ(out.find("exit=0"), std::string::npos) << out;
        EXPECT_NE(out.find(c.refusal), std::string::npos) << out;
    }
}

// gtest allows only letters, digits and underscores here, so "an interface library's link upwards
// is refused" becomes an_interface_library_s_link_upwards_is_refused.
std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    std::string name;
    // The cast in the loop is needed because isalnum is undefined for negative values, which a
    // plain char may hold.
    for (const char *p = info.param.name; *p; ++p)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

// The names make a single case selectable, for example
// Cases/LayerCheck.RefusesExactlyTheWrongLinks/a_private_link_upwards_is_refused.
INSTANTIATE_TEST_SUITE_P(Cases, LayerCheck, ::testing::ValuesIn(kCases), case_name);

}  // namespace
