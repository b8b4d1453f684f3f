// The package step of the set-up scripts on a machine as a container or CI gives it (root,
// no sudo installed) and as a user's desktop gives it (not root, sudo present). apt-get,
// dpkg-query, npm, node and sudo are stand-ins on PATH that record how they were called,
// so nothing is installed; the script itself and the rest of its PATH are real.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const uid_t kNobody = 65534;

void write_tool(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/bash\n" << body;
    chmod(path.c_str(), 0755);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of stand-in tools and a folder with only the real tools the script needs
// besides them, so PATH holds sudo only when a case puts it there.
class PackageStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the script both as root and as another user";
        char tmpl[] = "/tmp/vs-install-deps-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
        // The other user writes its record here too.
        chmod(dir_.c_str(), 0777);
        fakes_ = dir_ + "/fakes";
        tools_ = dir_ + "/tools";
        calls_ = dir_ + "/calls";
        mkdir(fakes_.c_str(), 0755);
        mkdir(tools_.c_str(), 0755);
        for (const char* t : {"id", "grep", "env"}) {
            std::string real = std::string("/usr/bin/") + t;
            if (access(real.c_str(), X_OK) != 0)
                real = std::string("/bin/") + t;
            ASSERT_EQ(0, symlink(real.c_str(), (tools_ + "/" + t).c_str())) << t;
        }
        write_tool(fakes_ + "/apt-get", "echo \"apt-get uid=$(id -u) $DEBIAN_FRONTEND $*\" >> " + calls_ + "\n");
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf " + dir_).c_str());
    }

    // dpkg-query reports every package installed, or none; node finds the pinned npm
    // package installed, or nothing.
    void packages_installed(bool all)
    {
        write_tool(fakes_ + "/dpkg-query", all ? "echo -n 'install ok installed'\n" : "exit 1\n");
        write_tool(fakes_ + "/node", all ? "echo 0.8.3\n" : "exit 1\n");
        write_tool(fakes_ + "/npm", "[[ $1 == root ]] && { echo /nonexistent/node_modules; exit 0; }\n"
                                    "echo \"npm uid=$(id -u) $*\" >> " + calls_ + "\n");
    }
    // A sudo that records its call and runs the command (without raising rights).
    void with_sudo() { write_tool(fakes_ + "/sudo", "echo \"sudo $1 $2\" >> " + calls_ + "\nexec \"$@\"\n"); }

    // Runs the package step as uid with PATH = stand-ins and the few real tools; returns
    // its exit status.
    int run_as(uid_t uid)
    {
        pid_t pid = fork();
        if (pid == 0) {
            if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
                _exit(126);
            std::string path = "PATH=" + fakes_ + ":" + tools_;
            std::string script = std::string(VS_SOURCE_DIR) + "/scripts/install-deps.sh";
            char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), nullptr};
            char* const envp[] = {const_cast<char*>(path.c_str()), nullptr};
            execve("/bin/bash", argv, envp);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string calls() const { return read_file(calls_); }

    std::string dir_, fakes_, tools_, calls_;
};

TEST_F(PackageStep, RootWithoutSudoInstallsDirectly)
{
    packages_installed(false);
    ASSERT_EQ(0, run_as(0));
    std::string c = calls();
    EXPECT_NE(std::string::npos, c.find("apt-get uid=0 noninteractive update -qq\n")) << c;
    EXPECT_NE(std::string::npos, c.find("apt-get uid=0 noninteractive install -y -qq --no-install-recommends build-essential"))
        << c;
    EXPECT_NE(std::string::npos, c.find("npm uid=0 install -g --no-audit --no-fund --loglevel=error onvif@0.8.3\n")) << c;
    EXPECT_EQ(std::string::npos, c.find("sudo")) << c;
}

TEST_F(PackageStep, UserAsksSudoForTheInstallationOnly)
{
    packages_installed(false);
    with_sudo();
    ASSERT_EQ(0, run_as(kNobody));
    // Each apt-get call went through sudo, and the frontend setting survived it.
    EXPECT_EQ("sudo env DEBIAN_FRONTEND=noninteractive\n"
              "apt-get uid=65534 noninteractive update -qq\n"
              "sudo env DEBIAN_FRONTEND=noninteractive\n",
              calls().substr(0, calls().find("apt-get uid=65534 noninteractive install")));
    EXPECT_NE(std::string::npos, calls().find("sudo npm install\nnpm uid=65534 install -g")) << calls();
}

TEST_F(PackageStep, NothingMissingNeedsNoRights)
{
    packages_installed(true);
    with_sudo();
    for (uid_t uid : {uid_t(0), kNobody}) {
        EXPECT_EQ(0, run_as(uid)) << uid;
        EXPECT_EQ("", calls()) << uid;
    }
}

TEST_F(PackageStep, UserWithoutSudoIsToldWhatToDo)
{
    packages_installed(false);
    EXPECT_NE(0, run_as(kNobody));
    EXPECT_EQ("", calls()) << "nothing may be attempted without rights";
}

}  // namespace
