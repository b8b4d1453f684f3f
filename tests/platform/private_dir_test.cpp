// Folders of the user's alone: what makes a folder private or not, the folders made for
// the user, and the runtime and state folders picked from the environment.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "other_user.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "vs_private_dir.h"

namespace {

// Runs the private-folder checks against real folder trees built in fresh temporary directories
// and compares the returned faults and paths. The check tests are tables: RunCases gives each
// entry its own base folder, lets it build its tree there, then judges the path it returns. The
// making tests read modes back through ModeOf, which looks at a link itself rather than its target
// and gives -1, equal to no mode, when the path can't be read. The last tests steer the choice of
// folder through HOME and the XDG variables.
int ModeOf(const std::string &path) {
    struct stat st;
    // The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0700
    // also fails on a folder carrying one of those.
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A folder with exactly mode, whatever the umask.
bool MakeDir(const std::string &path, mode_t mode) {
    // mkdir's mode is cut by the umask: 0777 under umask 022 would come out as 0755, no longer
    // writable by others. chmod isn't cut. Parents must be made first, and an existing path gives
    // false.
    return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
}

// Each case builds what it needs under base and names the folder to check.
struct CheckCase {
    const char *name;
    std::function<std::string(const std::string &base)> make;
    PrivateDirFault expected;
};

void RunCases(const std::vector<CheckCase> &cases) {
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir base("vs-private-dir");
        // With an empty base, b + "/d" would name a folder directly under the root.
        ASSERT_FALSE(base.path().empty());
        const std::string path = c.make(base.path());
        EXPECT_EQ(CheckPrivateDir(path), c.expected) << path;
    }
}

TEST(PrivateDirTest, WhatMakesAFolderPrivate) {
    RunCases({
        {"private folder in /tmp", [](const std::string &b) { return b; }, PrivateDirFault::NONE},
        {"trailing slash", [](const std::string &b) { return b + "/"; }, PrivateDirFault::NONE},
        {"missing", [](const std::string &b) { return b + "/none"; }, PrivateDirFault::MISSING},
        {"relative name", [](const std::string &) { return std::string("tmp"); }, PrivateDirFault::NOT_A_FOLDER},
        {"empty name", [](const std::string &) { return std::string(); }, PrivateDirFault::NOT_A_FOLDER},
        {"a file",
         [](const std::string &b) {
             close(creat((b + "/f").c_str(), 0600));
             return b + "/f";
         },
         PrivateDirFault::NOT_A_FOLDER},
        {"a link to a private folder",
         [](const std::string &b) {
             // The target alone would pass, so the expected fault comes from the link being the
             // last part of the path.
             MakeDir(b + "/real", 0700);
             symlink((b + "/real").c_str(), (b + "/link").c_str());
             return b + "/link";
         },
         PrivateDirFault::NOT_A_FOLDER},
        {"readable by others",
         [](const std::string &b) {
             MakeDir(b + "/d", 0755);
             return b + "/d";
         },
         PrivateDirFault::OPEN_TO_OTHERS},
        {"open to the group",
         [](const std::string &b) {
             MakeDir(b + "/d", 0770);
             return b + "/d";
         },
         PrivateDirFault::OPEN_TO_OTHERS},
        {"others may enter",
         [](const std::string &b) {
             // One execute bit for others, without read or write, is enough for the fault.
             MakeDir(b + "/d", 0701);
             return b + "/d";
         },
         PrivateDirFault::OPEN_TO_OTHERS},
        {"in a folder others may write",
         [](const std::string &b) {
             // The inner folder is 0700 itself; whoever can write to its parent can rename it away
             // and put another in its place.
             MakeDir(b + "/open", 0777);
             MakeDir(b + "/open/d", 0700);
             return b + "/open/d";
         },
         PrivateDirFault::REPLACEABLE},
        {"below a folder others may write",
         [](const std::string &b) {
             // The direct parent, 0755, is harmless here, so the fault is found only by looking
             // further up than one level.
             MakeDir(b + "/open", 0777);
             MakeDir(b + "/open/mid", 0755);
             MakeDir(b + "/open/mid/d", 0700);
             return b + "/open/mid/d";
         },
         PrivateDirFault::REPLACEABLE},
        {"in a sticky folder others may write",
         [](const std::string &b) {
             // In a sticky folder only the owner of an entry, the owner of the folder or root may
             // rename or remove it, so others can't swap d.
             MakeDir(b + "/sticky", 01777);
             MakeDir(b + "/sticky/d", 0700);
             return b + "/sticky/d";
         },
         PrivateDirFault::NONE},
        {"in a folder the user's own group may write",
         [](const std::string &b) {
             MakeDir(b + "/group", 0770);
             MakeDir(b + "/group/d", 0700);
             return b + "/group/d";
         },
         PrivateDirFault::NONE},
        {"reached through a link into a folder others may write",
         [](const std::string &b) {
             // Neither folder named in b/link/d is open to others' writing; the open one shows up
             // only once the link is followed.
             MakeDir(b + "/open", 0777);
             MakeDir(b + "/open/real", 0700);
             MakeDir(b + "/open/real/d", 0700);
             symlink((b + "/open/real").c_str(), (b + "/link").c_str());
             return b + "/link/d";
         },
         PrivateDirFault::REPLACEABLE},
    });
}

TEST(PrivateDirTest, FoldersOfAnotherUser) {
    VS_REQUIRE_OTHER_USER();
    const uid_t uid = vs::test::other_user_uid();
    const gid_t gid = vs::test::other_user_gid();
    // The lambdas hold uid and gid by reference, which works because RunCases calls them before it
    // returns.
    RunCases({
        {"owned by another user",
         [&](const std::string &b) {
             MakeDir(b + "/d", 0700);
             chown((b + "/d").c_str(), uid, gid);
             return b + "/d";
         },
         PrivateDirFault::OTHER_OWNER},
        {"in a folder of another user",
         [&](const std::string &b) {
             MakeDir(b + "/theirs", 0755);
             MakeDir(b + "/theirs/d", 0700);
             // Mode 0755 lets nobody but the owner write, yet that owner is now another user, who
             // can replace d.
             chown((b + "/theirs").c_str(), uid, gid);
             return b + "/theirs/d";
         },
         PrivateDirFault::REPLACEABLE},
        {"in a folder another group may write",
         [&](const std::string &b) {
             MakeDir(b + "/group", 0770);
             MakeDir(b + "/group/d", 0700);
             // The owner stays the same and only the group changes, which is the whole difference
             // from the 0770 case that passes.
             chown((b + "/group").c_str(), geteuid(), gid);
             return b + "/group/d";
         },
         PrivateDirFault::REPLACEABLE},
    });
}

TEST(PrivateDirTest, MakesMissingFoldersForTheUserAlone) {
    const TempDir base("vs-private-dir");
    const std::string path = base.path() + "/a/b/c";
    EXPECT_EQ(MakePrivateDir(path), PrivateDirFault::NONE);
    for (const char *made : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(ModeOf(base.path() + made), 0700) << made;
    // A second time finds it made.
    EXPECT_EQ(MakePrivateDir(path), PrivateDirFault::NONE);
    // An existing folder is left as it is and judged.
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    EXPECT_EQ(MakePrivateDir(path), PrivateDirFault::OPEN_TO_OTHERS);
    // The mode is still 0755: the call reports the fault without tightening the folder.
    EXPECT_EQ(ModeOf(path), 0755);
}

TEST(PrivateDirTest, AFolderAnotherUserMadeIsNotTaken) {
    VS_REQUIRE_OTHER_USER();
    const TempDir base("vs-private-dir");
    // Lets the other user create an entry here, as in /tmp.
    ASSERT_EQ(chmod(base.path().c_str(), 01777), 0);
    const std::string planted = base.path() + "/runtime-root";
    ASSERT_EQ(vs::test::run_as_other_user([&] { return mkdir(planted.c_str(), 0700); }), 0);
    EXPECT_EQ(MakePrivateDir(planted), PrivateDirFault::OTHER_OWNER);
    // One level down, the other user's folder is a parent instead of the folder asked for, so the
    // expected fault changes.
    EXPECT_EQ(MakePrivateDir(planted + "/below"), PrivateDirFault::REPLACEABLE);
}

std::string HostName() {
    char host[256] = {};
    // The last byte is left out and stays zero, so a name cut short still ends properly.
    gethostname(host, sizeof host - 1);
    return host;
}

TEST(PrivateDirTest, RuntimeFolderIsXdgRuntimeDirWhenPrivateElseOneOfTheProgramsOwn) {
    const TempDir home("vs-private-home"), runtime("vs-private-runtime"), cache("vs-private-cache");
    const std::string open = runtime.path() + "/open";
    ASSERT_TRUE(MakeDir(open, 0755));
    const std::string fallback = home.path() + "/.cache/vexseachtool/runtime-" + HostName();
    const std::string cacheFallback = cache.path() + "/vexseachtool/runtime-" + HostName();
    // path and fault describe the folder chosen; refused and refusedFault tell which
    // XDG_RUNTIME_DIR value was turned down and why, and are empty and NONE when none was.
    struct Case {
        const char *name;
        const char *xdgRuntime;  // null: unset
        const char *xdgCache;
        bool make;
        std::string path;
        PrivateDirFault fault;
        std::string refused;
        PrivateDirFault refusedFault;
    };
    // Order matters: the cases share home, so the one expecting MISSING must come before any that
    // makes the same fallback folder.
    const std::vector<Case> cases = {
        {"private XDG_RUNTIME_DIR", runtime.path().c_str(), nullptr, true, runtime.path(), PrivateDirFault::NONE, "",
         PrivateDirFault::NONE},
        {"unset, not made yet", nullptr, nullptr, false, fallback, PrivateDirFault::MISSING, "", PrivateDirFault::NONE},
        {"unset", nullptr, nullptr, true, fallback, PrivateDirFault::NONE, "", PrivateDirFault::NONE},
        {"unset, XDG_CACHE_HOME set", nullptr, cache.path().c_str(), true, cacheFallback, PrivateDirFault::NONE, "",
         PrivateDirFault::NONE},
        {"open to others", open.c_str(), nullptr, true, fallback, PrivateDirFault::NONE, open,
         PrivateDirFault::OPEN_TO_OTHERS},
        {"relative", "run/user", nullptr, true, fallback, PrivateDirFault::NONE, "run/user",
         PrivateDirFault::NOT_A_FOLDER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vs::test::ScopedEnv env;
        env.set("HOME", home.path());
        // Both XDG variables are set or unset in every case, so a value from the caller's
        // environment can't decide the result.
        env.set("XDG_RUNTIME_DIR", c.xdgRuntime);
        env.set("XDG_CACHE_HOME", c.xdgCache);
        const PrivateDirChoice choice = UserRuntimeDir(c.make);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.fault, c.fault);
        EXPECT_EQ(choice.refused, c.refused);
        EXPECT_EQ(choice.refusedFault, c.refusedFault);
    }
}

TEST(PrivateDirTest, StateFolderIsMadeUnderXdgStateHomeOrHome) {
    const TempDir home("vs-private-home"), state("vs-private-state");
    vs::test::ScopedEnv env;
    env.set("HOME", home.path());
    env.set("XDG_STATE_HOME", nullptr);
    PrivateDirChoice choice = UserStateDir("dmp");
    EXPECT_TRUE(choice.ok());
    EXPECT_EQ(choice.path, home.path() + "/.local/state/vexseachtool/dmp");
    EXPECT_EQ(ModeOf(choice.path), 0700);
    // HOME is still set, so this also shows that XDG_STATE_HOME goes first, and that it replaces
    // the whole .local/state part.
    env.set("XDG_STATE_HOME", state.path());
    choice = UserStateDir("dmp");
    EXPECT_TRUE(choice.ok());
    EXPECT_EQ(choice.path, state.path() + "/vexseachtool/dmp");
}

}  // namespace
