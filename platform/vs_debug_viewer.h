// Hand-over of log lines to an external debug viewer of the same user. A viewer is a
// local datagram endpoint found by name: a Unix-domain socket in a folder that only the
// user can enter, "<runtime>/<scope><name>", where <runtime> is the user's runtime folder
// (UserRuntimeDir in vs_private_dir.h) and the scope is "vs-debug-viewer/" unless
// VS_DEBUG_VIEWER_SCOPE names another folder inside it. The log call looks for "DT "
// first and then "DebugHelper ". Each line is one datagram holding the text and its
// terminating zero. Log lines carry what the program sends to devices, passwords
// included: a name every local user could bind (the abstract socket namespace) would
// hand them to whoever took it first.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VS_DEBUG_VIEWER_NAME       "DT "
#define VS_DEBUG_VIEWER_NAME_OTHER "DebugHelper "

// 1 when a line could reach a viewer: one was found lately, or it is time to look for one
// again (at most once a second while none answers).
int vs_debug_viewer_listening(void);

// Sends size bytes (the text and its zero) to the viewer; waits at most 200 ms for a
// viewer that does not drain. 0 when a viewer took it, -1 when there is none or it failed.
int vs_debug_viewer_send(const char *text, size_t size);

// Viewer side: binds the endpoint of the given name in the current scope (making the
// runtime and scope folders for the user alone when they are missing, and replacing the
// socket file a viewer that ended left behind) and returns a datagram socket to read lines
// from, or -1 (no private folder, or a live viewer holds the name).
int vs_debug_viewer_open(const char *name);

// Replaces the scope (null restores the default); for a viewer and for tests. A scope that
// is an absolute path or climbs out of the runtime folder ("..") reaches no viewer.
void vs_debug_viewer_set_scope(const char *scope);

#ifdef __cplusplus
}
#endif
