// The message of a copy of the program that cannot make the lock keeping it to one
// running copy per user: it does not start, and says why instead of ending without a word.
#pragma once

#include <QString>

#include "vs_private_dir.h"

// Shows the lock file's path and what is wrong with its folder (NONE: the folder is sound
// but the file cannot be written there), and waits until the user closes the message.
// GUI thread only.
void ShowLockFailure(const QString &lockPath, PrivateDirFault fault);
