#include "vs_private_dir.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const char kProgramFolder[] = "vexseachtool";

// A folder on the way to a private one: another user can neither rename nor replace what
// lies in it. The user's own group may write it (a private group, as many systems give
// each user); a sticky folder (/tmp) lets others remove only what they own.
bool SafeAbove(const struct stat &st) {
    if (!S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return false;
    if (st.st_mode & S_ISVTX)
        return true;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == getegid();
}

// Every folder from the root down to folder itself, each as reached from the one above.
bool ChainSafe(const std::string &folder) {
    struct stat st;
    if (stat("/", &st) != 0 || !SafeAbove(st))
        return false;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (prefix.size() > 1 && (stat(prefix.c_str(), &st) != 0 || !SafeAbove(st)))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder holding path ("/" for a name right under the root).
std::string Parent(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folders above path, as named and as reached through any links on the way: a link
// is replaceable by whoever may write the folder holding it.
bool ParentsSafe(const std::string &path) {
    const std::string parent = Parent(path);
    if (!ChainSafe(parent))
        return false;
    char real[PATH_MAX];
    return realpath(parent.c_str(), real) != nullptr && ChainSafe(real);
}

std::string HomeFolder() {
    const char *home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it names an absolute path, else home_relative
// under the home folder; "" without a home folder.
std::string XdgFolder(const char *variable, const char *home_relative) {
    const char *value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return WithoutTrailingSlashes(value);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithoutTrailingSlashes(home) + "/" + home_relative;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    std::string host(name);
    for (char &c : host) {
        if (c == '/')
            c = '_';
    }
    return host;
}

// The program's own folder under an XDG base folder, made when asked.
PrivateDirChoice ProgramFolder(PrivateDirChoice choice, const std::string &base, const std::string &name,
                               bool make) {
    if (base.empty()) {
        choice.path.clear();
        choice.fault = PrivateDirFault::MISSING;
        return choice;
    }
    choice.path = base + "/" + kProgramFolder + "/" + name;
    choice.fault = make ? MakePrivateDir(choice.path) : CheckPrivateDir(choice.path);
    return choice;
}

}  // namespace

const char *PrivateDirFaultText(PrivateDirFault fault) {
    switch (fault) {
    case PrivateDirFault::NONE: return "is private";
    case PrivateDirFault::MISSING: return "does not exist";
    case PrivateDirFault::NOT_A_FOLDER: return "is not a folder";
    case PrivateDirFault::OTHER_OWNER: return "belongs to another user";
    case PrivateDirFault::OPEN_TO_OTHERS: return "is open to other users";
    case PrivateDirFault::REPLACEABLE: return "lies in a folder other users can change";
    }
    return "?";
}

PrivateDirFault CheckPrivateDir(const std::string &named) {
    if (named.empty() || named[0] != '/')
        return PrivateDirFault::NOT_A_FOLDER;
    const std::string path = WithoutTrailingSlashes(named);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return PrivateDirFault::MISSING;
    if (!S_ISDIR(st.st_mode))
        return PrivateDirFault::NOT_A_FOLDER;
    if (st.st_uid != geteuid())
        return PrivateDirFault::OTHER_OWNER;
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return PrivateDirFault::OPEN_TO_OTHERS;
    return ParentsSafe(path) ? PrivateDirFault::NONE : PrivateDirFault::REPLACEABLE;
}

PrivateDirFault MakePrivateDir(const std::string &named) {
    if (named.empty() || named[0] != '/')
        return PrivateDirFault::NOT_A_FOLDER;
    const std::string path = WithoutTrailingSlashes(named);
    // Each missing folder on the way is made for the user alone; one that exists is left
    // as it is, and the check below says whether it will do.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return CheckPrivateDir(path);
}

PrivateDirChoice UserRuntimeDir(bool make) {
    PrivateDirChoice choice;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        choice.path = WithoutTrailingSlashes(runtime);
        choice.fault = CheckPrivateDir(choice.path);
        if (choice.ok())
            return choice;
        choice.refused = choice.path;
        choice.refusedFault = choice.fault;
    }
    return ProgramFolder(choice, XdgFolder("XDG_CACHE_HOME", ".cache"), "runtime-" + HostName(), make);
}

PrivateDirChoice UserStateDir(const std::string &name) {
    return ProgramFolder(PrivateDirChoice(), XdgFolder("XDG_STATE_HOME", ".local/state"), name, true);
}
