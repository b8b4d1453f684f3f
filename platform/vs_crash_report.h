// Crash reports: when the process dies of a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or of std::terminate, a text report goes to "dmp/yyyy_MM_dd_hh_mm_ss.dmp" under
// the working directory of that moment (local time), and the process then dies by the same
// signal as it would have without the report. The report holds the signal, its code and
// fault address, the thread, the registers, a backtrace and a copy of /proc/self/maps.
//
// The working directory may be shared with other users: a "dmp" folder that is a link,
// that another user owns or that another user may write is not used, and the report goes
// to the user's own state folder instead ("<state>/vexseachtool/dmp", see UserStateDir in
// vs_private_dir.h; made at installation). A report is always a new file, readable by the
// user alone, and no link is followed on the way to it: a name already taken (a second
// crash within the same second) gets "-2", "-3" and so on before ".dmp".
//
// The handler runs on an alternate stack (so a stack overflow of the installing thread
// still gets a report) and uses only async-signal-safe calls.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Installs the handlers and the terminate handler; once per process, before other threads
// start. 0; -1 when the alternate stack or a handler could not be installed.
int vs_crash_report_install(void);

// The folder a crash would write its report to now, as the handler would choose it, into
// out (size bytes): 0, or -1 when there is none (and out is empty).
int vs_crash_report_folder(char *out, size_t size);

// Keeps later code from replacing the crash handlers. Nothing on Linux can stop a library
// from calling sigaction, so this does nothing; it keeps start-up's shape where the
// platform has such a lock.
void vs_crash_report_lock(void);

#ifdef __cplusplus
}
#endif
