// What a second user of the machine can catch of the log: lines carry what the program
// sends to devices, passwords included. That user binds every name it can (the abstract
// socket names the lines once went to, socket files in the runtime folders it can make)
// and tries the folder where the program's user has its viewer; the lines, a password
// among them, reach that viewer alone.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug_log.h"
#include "netns.h"
#include "other_user.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "viewer_scope.h"
#include "vs_debug_viewer.h"
#include "vs_private_dir.h"

namespace {

const char *const kViewerNames[] = {VS_DEBUG_VIEWER_NAME, VS_DEBUG_VIEWER_NAME_OTHER};
const char kDefaultScope[] = "vs-debug-viewer/";

// "@name" is a name in the abstract namespace, anything else a path.
bool make_address(const std::string &where, struct sockaddr_un *addr, socklen_t *len) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    const bool abstract = where[0] == '@';
    const std::string name = abstract ? where.substr(1) : where;
    if (name.size() + 1 > sizeof addr->sun_path)
        return false;
    memcpy(addr->sun_path + (abstract ? 1 : 0), name.data(), name.size());
    *len = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + name.size() + 1);
    return true;
}

// The second user's side: answers "bind <where>" (making the folders of a path, open to
// everyone, as far as it may) and "connect <where>" (sending a line of its own) with
// "ok" or "refused"; "count" with the datagrams its bound sockets received; "end" ends it.
int Intruder(int from_test, int to_test) {
    std::vector<int> bound;
    for (;;) {
        const std::string line = vs::test::read_line(from_test);
        const std::string where = line.substr(line.find(' ') + 1);
        struct sockaddr_un addr;
        socklen_t len = 0;
        if (line.rfind("bind ", 0) == 0) {
            if (where[0] == '/') {
                for (size_t slash = where.find('/', 1); slash != std::string::npos; slash = where.find('/', slash + 1))
                    mkdir(where.substr(0, slash).c_str(), 0777);
            }
            const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const bool ok = make_address(where, &addr, &len) &&
                            bind(fd, reinterpret_cast<struct sockaddr *>(&addr), len) == 0;
            if (ok)
                bound.push_back(fd);
            else
                close(fd);
            vs::test::send_line(to_test, ok ? "ok" : "refused");
        } else if (line.rfind("connect ", 0) == 0) {
            const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const char forged[] = "$$@@forged(1)$$@@16$$@@forged";
            const bool ok = make_address(where, &addr, &len) &&
                            connect(fd, reinterpret_cast<struct sockaddr *>(&addr), len) == 0 &&
                            send(fd, forged, sizeof forged, 0) == static_cast<ssize_t>(sizeof forged);
            close(fd);
            vs::test::send_line(to_test, ok ? "ok" : "refused");
        } else if (line == "count") {
            int count = 0;
            char buffer[70000];
            for (int fd : bound) {
                while (recv(fd, buffer, sizeof buffer, 0) >= 0)
                    ++count;
            }
            vs::test::send_line(to_test, std::to_string(count));
        } else {
            return 0;
        }
    }
}

struct Folders {
    std::string own;     // a runtime folder of the user's own (0700)
    std::string shared;  // a folder everyone may write, as /tmp
    std::string home;    // the user's home folder
};

struct Case {
    const char *name;
    // Sets the user's environment; returns the runtime folder the second user made and
    // binds in ("" for none).
    std::function<std::string(const Folders &, vs::test::ScopedEnv &)> prepare;
    // Where the user's viewer endpoints are to lie: in the user's own runtime folder, or
    // (never in the one the second user made) in the fallback under the home folder.
    bool ownRuntime;
};

TEST(LogViewerAccessTest, ASecondUserCatchesNoLine) {
    VS_REQUIRE_OTHER_USER();
    VS_REQUIRE_NETNS();
    const std::vector<Case> cases = {
        {"own runtime folder",
         [](const Folders &f, vs::test::ScopedEnv &env) {
             env.set("XDG_RUNTIME_DIR", f.own.c_str());
             return std::string();
         },
         true},
        {"runtime folder of the second user's",
         [](const Folders &f, vs::test::ScopedEnv &env) {
             const std::string theirs = f.shared + "/theirs";
             env.set("XDG_RUNTIME_DIR", theirs.c_str());
             return theirs;
         },
         false},
        {"no runtime folder; the usual fallback made by the second user",
         [](const Folders &f, vs::test::ScopedEnv &env) {
             env.set("XDG_RUNTIME_DIR", nullptr);
             env.set("TMPDIR", f.shared.c_str());
             return f.shared + "/runtime-root";
         },
         false},
    };
    // The first line of this process is sent from inside the namespace, so the log call's
    // socket lives there with the abstract names the second user binds.
    vs::test::NetNamespace ns("viewer");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir own("vs-viewer-own"), shared("vs-viewer-shared"), home("vs-viewer-home");
        ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
        const Folders folders{own.path(), shared.path(), home.path()};
        vs::test::ScopedEnv env;
        env.set("HOME", home.path().c_str());
        env.set("XDG_CACHE_HOME", nullptr);
        const std::string theirs = c.prepare(folders, env);
        const PrivateDirChoice runtime = UserRuntimeDir(false);
        if (c.ownRuntime) {
            EXPECT_EQ(runtime.path, own.path());
        } else {
            EXPECT_EQ(runtime.path.rfind(home.path() + "/", 0), 0u) << runtime.path;
        }
        const std::string viewerFolder = runtime.path + "/" + kDefaultScope;

        ns.run([&] {
            vs::test::OtherUser intruder(Intruder);
            for (const char *name : kViewerNames) {
                ASSERT_TRUE(intruder.tell(std::string("bind @") + kDefaultScope + name));
                EXPECT_EQ(intruder.hear(), "ok");
                if (!theirs.empty()) {
                    ASSERT_TRUE(intruder.tell("bind " + theirs + "/" + kDefaultScope + name));
                    EXPECT_EQ(intruder.hear(), "ok");
                }
            }

            vs::test::ViewerScope viewers(kDefaultScope);
            // Checked, not asserted: where the second user holds the name, the lines it
            // catches are counted below.
            const int viewer = viewers.open(VS_DEBUG_VIEWER_NAME);
            EXPECT_GE(viewer, 0);
            for (const char *name : kViewerNames) {
                for (const char *attempt : {"bind ", "connect "}) {
                    ASSERT_TRUE(intruder.tell(attempt + viewerFolder + name));
                    EXPECT_EQ(intruder.hear(), "refused") << attempt << viewerFolder << name;
                }
            }

            const std::vector<std::string> texts = {
                "VxpCmd=userpasswd -act set -user admin -password Secret-42",
                "login admin/Secret-42",
                "an ordinary line",
            };
            for (size_t i = 0; i < texts.size(); ++i) {
                debug_log_print("m.cpp", static_cast<int>(i), 16, "%s", texts[i].c_str());
                if (viewer >= 0) {
                    EXPECT_EQ(vs::test::receive_viewer_line(viewer),
                              "$$@@m.cpp(" + std::to_string(i) + ")$$@@16$$@@" + texts[i]);
                }
            }
            ASSERT_TRUE(intruder.tell("count"));
            EXPECT_EQ(intruder.hear(), "0");
            intruder.tell("end");
            EXPECT_EQ(intruder.wait(), 0);
        });
    }
}

}  // namespace
