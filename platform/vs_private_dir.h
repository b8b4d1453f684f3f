// Folders of this user's alone: what the program keeps in one (its lock, the debug
// viewer's socket, crash reports) reaches no other user of the machine. A folder is
// private when it is a real folder (not a symbolic link) owned by the process's user,
// with no rights at all for group or others, and no folder above it, as named or as
// reached through links, lets another user move it away or put another in its place.
#pragma once

#include <string>

enum class PrivateDirFault {
    NONE,
    MISSING,         // there is no such folder (or it could not be made)
    NOT_A_FOLDER,    // a file, a symbolic link, or a name that is no absolute path
    OTHER_OWNER,     // another user owns it
    OPEN_TO_OTHERS,  // group or others have rights on it
    REPLACEABLE,     // a folder above it lets another user replace it
};

// A short English reason for the log ("belongs to another user").
const char *PrivateDirFaultText(PrivateDirFault fault);

PrivateDirFault CheckPrivateDir(const std::string &path);
// Makes the folder, and the missing folders above it, with rights for the user alone;
// then checks it.
PrivateDirFault MakePrivateDir(const std::string &path);

// A private folder picked for a use, and the preferred one passed over on the way.
struct PrivateDirChoice {
    std::string path;                               // the folder picked, or the last one tried
    PrivateDirFault fault = PrivateDirFault::NONE;  // NONE when path is usable; else why not
    std::string refused;                            // the preferred folder, when it was refused
    PrivateDirFault refusedFault = PrivateDirFault::NONE;

    bool ok() const { return fault == PrivateDirFault::NONE; }
};

// The user's runtime folder: $XDG_RUNTIME_DIR when it is set and private; otherwise
// "<cache>/vexseachtool/runtime-<host name>", <cache> being $XDG_CACHE_HOME or ~/.cache
// (one per machine, should the home folder be shared between machines). make: make the
// latter when it is missing; otherwise a missing one is MISSING.
PrivateDirChoice UserRuntimeDir(bool make);

// A folder for the program's files that outlive a run: "<state>/vexseachtool/<name>",
// <state> being $XDG_STATE_HOME or ~/.local/state; made when missing.
PrivateDirChoice UserStateDir(const std::string &name);
