// Starting a fresh copy of the program: the restart after a language change.
#pragma once

#include <QString>

// Marks every open file descriptor above the standard three close-on-exec, so a program
// started from here inherits none of this one's sockets and files, whichever library
// opened them. Returns how many had to be marked.
int MarkDescriptorsCloseOnExec();

// Starts program detached, with no arguments, after marking the descriptors; the new
// process outlives this one. True when it was started.
bool StartFreshCopy(const QString &program);
