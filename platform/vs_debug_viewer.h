// Hand-over of log lines to an external debug viewer. A viewer is a local datagram
// endpoint (Unix-domain socket in the abstract namespace) found by name: the log call
// looks for "DT " first and then "DebugHelper ", each prefixed by a scope
// ("vs-debug-viewer/" unless VS_DEBUG_VIEWER_SCOPE says otherwise). Each line is one
// datagram holding the text and its terminating zero.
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

// Viewer side: binds the endpoint of the given name in the current scope and returns a
// datagram socket to read lines from, or -1.
int vs_debug_viewer_open(const char *name);

// Replaces the scope (null restores the default); for a viewer and for tests.
void vs_debug_viewer_set_scope(const char *scope);

#ifdef __cplusplus
}
#endif
