#include "vs_crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "vs_private_dir.h"

namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the handler itself, backtrace's unwinder and the report's small buffers.
const size_t kAltStackBytes = 256 * 1024;
const int kMaxFrames = 64;
const char kReportFolder[] = "dmp";
// Reports of one second: the stamp's own name, then "-2" up to this.
const int kMaxReportsPerSecond = 99;

// Local time is worked out in the handler from the offset to UTC taken at installation:
// localtime_r may lock and read the time-zone files, which a signal handler must not do.
// A daylight-saving change while the program runs shifts report names by that hour.
long g_utcOffsetSeconds = 0;
// The thread writing the report; 0 while none is.
std::atomic<pid_t> g_reportingThread{0};
// Why std::terminate ended the program, written before it aborts; read by the SIGABRT
// report on the same thread.
char g_terminateReason[512];
bool g_installed = false;
// The user's own folder for reports, made at installation; "" when none could be had.
char g_ownFolder[PATH_MAX];

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// --- async-signal-safe output ------------------------------------------------------------

void Put(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void Put(int fd, const char *text) { Put(fd, text, strlen(text)); }

// Decimal digits of value into out (at least 24 bytes), zero-padded to width.
size_t FormatDecimal(char *out, long long value, int width = 0) {
    char digits[24];
    size_t n = 0;
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < static_cast<size_t>(width) && n < sizeof digits)
        digits[n++] = '0';
    size_t len = 0;
    if (value < 0)
        out[len++] = '-';
    while (n > 0)
        out[len++] = digits[--n];
    out[len] = '\0';
    return len;
}

void PutDecimal(int fd, long long value) {
    char text[32];
    Put(fd, text, FormatDecimal(text, value));
}

void PutHex(int fd, unsigned long long value) {
    char text[2 + 16];
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < 16; ++i)
        text[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
    Put(fd, text, sizeof text);
}

void PutField(int fd, const char *name, unsigned long long hex) {
    Put(fd, name);
    PutHex(fd, hex);
    Put(fd, "\n");
}

// Copies a file (a /proc text) into the report.
void PutFile(int fd, const char *path) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Put(fd, "(unreadable)\n");
        return;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        Put(fd, buffer, static_cast<size_t>(n));
    }
    close(in);
}

// --- report ------------------------------------------------------------------------------

const char *SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// "yyyy_MM_dd_hh_mm_ss" of the current local time into out (at least 32 bytes).
void ReportStamp(char *out) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long local = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds;
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        days -= 1;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    const long long parts[] = {year, month, day, secs / 3600, secs / 60 % 60, secs % 60};
    const int widths[] = {4, 2, 2, 2, 2, 2};
    char *p = out;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            *p++ = '_';
        p += FormatDecimal(p, parts[i], widths[i]);
    }
    *p = '\0';
}

// A folder a report may go to: a real folder of this user's that no other user may write,
// so no one else can have put a link or a file of theirs at a report's name.
bool UsableFolder(const struct stat &st) {
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// The folder at path, opened without following a link and checked as opened (it cannot be
// swapped after the check); -1 when it is not usable.
int OpenFolder(const char *path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !UsableFolder(st)) {
        close(fd);
        return -1;
    }
    return fd;
}

// "dmp" under the working directory, made for the user alone when missing; else the
// user's own folder.
int OpenReportFolder() {
    mkdir(kReportFolder, 0700);
    int fd = OpenFolder(kReportFolder);
    if (fd < 0 && g_ownFolder[0] != '\0')
        fd = OpenFolder(g_ownFolder);
    return fd;
}

// A new file in folder named by the local time, "-2", "-3"... added while the name is
// taken; never an existing file, never through a link.
int CreateReport(int folder) {
    char name[64];
    ReportStamp(name);
    const size_t stampLen = strlen(name);
    for (int n = 1; n <= kMaxReportsPerSecond; ++n) {
        size_t len = stampLen;
        if (n > 1) {
            name[len++] = '-';
            len += FormatDecimal(name + len, n);
        }
        memcpy(name + len, ".dmp", 5);
        int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void PutRegisters(int fd, const void *context) {
    Put(fd, "registers:\n");
    const ucontext_t *uc = static_cast<const ucontext_t *>(context);
    if (uc == nullptr) {
        Put(fd, "  (none)\n");
        return;
    }
#if defined(__x86_64__)
    // In the order of the REG_* indexes of <sys/ucontext.h>.
    static const char *const kNames[] = {"r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
                                         "rdi", "rsi", "rbp", "rbx", "rdx", "rax", "rcx", "rsp",
                                         "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    for (int i = 0; i < NGREG && i < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++i) {
        Put(fd, "  ");
        Put(fd, kNames[i]);
        Put(fd, " ");
        PutHex(fd, static_cast<unsigned long long>(uc->uc_mcontext.gregs[i]));
        Put(fd, "\n");
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        Put(fd, "  x");
        PutDecimal(fd, i);
        Put(fd, " ");
        PutHex(fd, uc->uc_mcontext.regs[i]);
        Put(fd, "\n");
    }
    PutField(fd, "  sp ", uc->uc_mcontext.sp);
    PutField(fd, "  pc ", uc->uc_mcontext.pc);
    PutField(fd, "  pstate ", uc->uc_mcontext.pstate);
#else
    Put(fd, "  (not read on this architecture)\n");
#endif
}

void WriteReport(int sig, const siginfo_t *info, const void *context, pid_t tid) {
    const int folder = OpenReportFolder();
    if (folder < 0)
        return;
    const int fd = CreateReport(folder);
    close(folder);
    if (fd < 0)
        return;

    Put(fd, "crash report\nsignal: ");
    PutDecimal(fd, sig);
    Put(fd, " ");
    Put(fd, SignalName(sig));
    Put(fd, "\n");
    if (info != nullptr) {
        Put(fd, "code: ");
        PutDecimal(fd, info->si_code);
        Put(fd, "\n");
        PutField(fd, "address: ", reinterpret_cast<unsigned long long>(info->si_addr));
        if (info->si_code == SI_USER || info->si_code == SI_TKILL) {
            Put(fd, "sent by pid: ");
            PutDecimal(fd, info->si_pid);
            Put(fd, "\n");
        }
    }
    if (sig == SIGABRT && g_terminateReason[0] != '\0') {
        Put(fd, "reason: ");
        Put(fd, g_terminateReason);
        Put(fd, "\n");
    }

    char exe[512];
    ssize_t exeLen = readlink("/proc/self/exe", exe, sizeof exe - 1);
    Put(fd, "program: ");
    Put(fd, exe, exeLen > 0 ? static_cast<size_t>(exeLen) : 0);
    Put(fd, "\npid: ");
    PutDecimal(fd, getpid());
    Put(fd, "\nthread: ");
    PutDecimal(fd, tid);
    Put(fd, " ");
    char commPath[64] = "/proc/self/task/";
    size_t len = strlen(commPath);
    len += FormatDecimal(commPath + len, tid);
    memcpy(commPath + len, "/comm", 6);
    PutFile(fd, commPath);

    PutRegisters(fd, context);

    Put(fd, "backtrace:\n");
    void *frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);

    Put(fd, "maps:\n");
    PutFile(fd, "/proc/self/maps");
    close(fd);
}

// Ends the process by sig with its default action, as if no handler had been installed.
[[noreturn]] void DieBy(int sig) {
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Not reached for these signals; should the default action ever be ignored, end anyway.
    _exit(128 + sig);
}

void OnFatalSignal(int sig, siginfo_t *info, void *context) {
    const pid_t tid = CurrentThreadId();
    pid_t writer = 0;
    if (!g_reportingThread.compare_exchange_strong(writer, tid)) {
        // A fault inside the report itself: give up on it and die.
        if (writer == tid)
            DieBy(sig);
        // Another thread is writing the report and ends the process when it is done.
        for (;;)
            pause();
    }
    WriteReport(sig, info, context, tid);
    DieBy(sig);
}

void CopyReason(const char *text) {
    strncpy(g_terminateReason, text, sizeof g_terminateReason - 1);
    g_terminateReason[sizeof g_terminateReason - 1] = '\0';
}

// Names the uncaught exception for the report, then aborts: the SIGABRT handler writes it.
[[noreturn]] void OnTerminate() {
    if (std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const std::exception &e) {
            snprintf(g_terminateReason, sizeof g_terminateReason, "uncaught exception: %s", e.what());
        } catch (...) {
            CopyReason("uncaught exception of a type that is not std::exception");
        }
    } else {
        CopyReason("std::terminate without an exception");
    }
    abort();
}

}  // namespace

extern "C" int vs_crash_report_install(void) {
    if (g_installed)
        return 0;
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        g_utcOffsetSeconds = local.tm_gmtoff;
    // The first backtrace loads the unwinder, which allocates: do it here, not in a handler.
    void *frame[1];
    backtrace(frame, 1);
    // Finding and making a folder is no work for a handler either.
    const PrivateDirChoice own = UserStateDir(kReportFolder);
    if (own.ok() && own.path.size() < sizeof g_ownFolder)
        memcpy(g_ownFolder, own.path.c_str(), own.path.size() + 1);

    void *stack = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    stack_t alt;
    memset(&alt, 0, sizeof alt);
    alt.ss_sp = stack;
    alt.ss_size = kAltStackBytes;
    if (sigaltstack(&alt, nullptr) != 0) {
        munmap(stack, kAltStackBytes);
        return -1;
    }

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) {
        if (sigaction(sig, &action, nullptr) != 0)
            return -1;
    }
    std::set_terminate(OnTerminate);
    g_installed = true;
    return 0;
}

extern "C" int vs_crash_report_folder(char *out, size_t size) {
    if (out == nullptr || size == 0)
        return -1;
    out[0] = '\0';
    // As the handler will choose: "dmp" when it is usable, or when it is missing and can be
    // made; else the user's own folder.
    std::string folder = g_ownFolder;
    struct stat st;
    char cwd[PATH_MAX];
    const bool working = lstat(kReportFolder, &st) == 0 ? UsableFolder(st)
                                                       : errno == ENOENT && access(".", W_OK | X_OK) == 0;
    if (working && getcwd(cwd, sizeof cwd) != nullptr)
        folder = std::string(cwd) + "/" + kReportFolder;
    if (folder.empty() || folder.size() >= size)
        return -1;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return 0;
}

extern "C" void vs_crash_report_lock(void) {}
