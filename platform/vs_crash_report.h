// Crash reports: when the process dies of a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or of std::terminate, a text report goes to "dmp/yyyy_MM_dd_hh_mm_ss.dmp" under
// the working directory of that moment (local time), and the process then dies by the same
// signal as it would have without the report. The report holds the signal, its code and
// fault address, the thread, the registers, a backtrace and a copy of /proc/self/maps.
//
// The handler runs on an alternate stack (so a stack overflow of the installing thread
// still gets a report) and uses only async-signal-safe calls. Two crashes within one
// second share a file name; the later report replaces the earlier.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Installs the handlers and the terminate handler; once per process, before other threads
// start. 0; -1 when the alternate stack or a handler could not be installed.
int vs_crash_report_install(void);

// Keeps later code from replacing the crash handlers. Nothing on Linux can stop a library
// from calling sigaction, so this does nothing; it keeps start-up's shape where the
// platform has such a lock.
void vs_crash_report_lock(void);

#ifdef __cplusplus
}
#endif
