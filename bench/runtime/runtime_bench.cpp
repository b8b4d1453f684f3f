// Timing program for the runtime: cross-thread function round trips and throughput,
// timer jitter under load, idle cost of schedulers, and event emit latency.
// Run by hand: ./runtime_bench [seconds-per-timer-run]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "debug_log.h"
#include "vs_event.h"
#include "vs_scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times a scheduler and event runtime: calls into another thread, timers under load, idle cost,
// event delivery and logging. Each scheduler or event bench creates its own object, collects
// samples in microseconds or milliseconds, reduces them to percentiles and deletes the object. A
// function queued with a last argument of 1 makes the caller wait for it, which the benches use
// both as the thing measured and as a barrier behind earlier work. The benches run one after
// another, so their loads do not mix.
double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct Percentiles {
    double p50, p99, max;
};

// Sorts its own copy and picks by index: of 20000 samples p99 is index 19800. The cap keeps the
// index within the vector, and no samples at all give zeros.
Percentiles percentiles(std::vector<double> v) {
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, (size_t)(q * (double)v.size()))]; };
    return {at(0.50), at(0.99), v.back()};
}

// Does nothing, so a waiting call to it costs just the hand-over and the wake-up.
void noop(void *) {}

// The benches end their schedulers from the main thread: a failure is worth a line.
void end_scheduler(vs_scheduler_t *s) {
    if (vs_delete_scheduler(s) == -1)
        fprintf(stderr, "scheduler not deleted\n");
}
// Relaxed order is enough, since this is a plain tally and no other data is published through it.
void bump(void *u) { static_cast<std::atomic<long> *>(u)->fetch_add(1, std::memory_order_relaxed); }

// Each producer makes waiting calls back to back; every call's round trip is timed.
void round_trip(int producers, int calls_each) {
    vs_scheduler_t *s = vs_create_scheduler("bench_rt");
    // Each producer fills its own vector, so the threads need no lock that would disturb the
    // timing.
    std::vector<std::vector<double>> samples(producers);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            // Reserved up front, so the vector does not reallocate during the run.
            samples[p].reserve(calls_each);
            for (int i = 0; i < calls_each; ++i) {
                auto t0 = Clock::now();
                vs_run_function(s, noop, nullptr, 1);
                samples[p].push_back(us_since(t0));
            }
        });
    for (auto &t : threads)
        t.join();
    std::vector<double> all;
    for (auto &v : samples)
        all.insert(all.end(), v.begin(), v.end());
    Percentiles pc = percentiles(all);
    printf("round trip, %2d producer(s): p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%zu calls)\n", producers,
           pc.p50, pc.p99, pc.max, all.size());
    end_scheduler(s);
}

// Producers queue functions without waiting; the clock stops when the last has run.
void throughput(int producers, int calls_each) {
    vs_scheduler_t *s = vs_create_scheduler("bench_tp");
    std::atomic<long> ran{0};
    auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&] {
            for (int i = 0; i < calls_each; ++i)
                vs_run_function(s, bump, &ran, 0);
        });
    for (auto &t : threads)
        t.join();
    // Joining the producers only proves that everything was queued. This waiting call goes in
    // behind it and returns once it has run, and the printed check of the tally confirms that
    // nothing was left over.
    vs_run_function(s, noop, nullptr, 1);
    double secs = us_since(t0) / 1e6;
    long total = (long)producers * calls_each;
    // 2,000,000 functions in 0.5 s print as 4 M functions/s.
    printf("throughput, %2d producer(s): %6.2f M functions/s  (%ld in %.3f s, all ran: %s)\n", producers,
           (double)total / secs / 1e6, total, secs, ran.load() == total ? "yes" : "NO");
    end_scheduler(s);
}

struct TimerProbe {
    Clock::time_point last{};
    bool started = false;
    std::vector<double> deviation_ms;
    int period_ms = 0;
};

void on_probe(void *u) {
    TimerProbe *p = static_cast<TimerProbe *>(u);
    auto now = Clock::now();
    // The first tick has no predecessor, so it just sets the starting point.
    if (p->started) {
        double d = std::chrono::duration<double, std::milli>(now - p->last).count();
        // Measures the gap between ticks, not the distance from an ideal schedule. With a 32 ms
        // period, gaps of 35 and then 29 ms give two deviations of 3 ms.
        p->deviation_ms.push_back(std::abs(d - p->period_ms));
    }
    p->started = true;
    p->last = now;
}

// A 32 ms and a 200 ms timer on one scheduler while four threads flood it with queued
// functions and four more spin on the CPU.
void timer_jitter(int seconds) {
    vs_scheduler_t *s = vs_create_scheduler("bench_timer");
    TimerProbe p32, p200;
    p32.period_ms = 32;
    p200.period_ms = 200;
    vs_timer_t *t32 = vs_create_timer(s, 32, 32, on_probe, &p32);
    vs_timer_t *t200 = vs_create_timer(s, 200, 200, on_probe, &p200);
    std::atomic<bool> stop{false};
    std::atomic<long> ran{0};
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&] {
            while (!stop.load()) {
                for (int k = 0; k < 100; ++k)
                    vs_run_function(s, bump, &ran, 0);
                // Holds each thread until its batch of 100 has run. Without it the four threads
                // could queue faster than the scheduler works, and the backlog would grow for the
                // whole run.
                vs_run_function(s, noop, nullptr, 1);
            }
        });
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&] {
            // Volatile keeps the compiler from dropping the additions, so the thread really loads
            // the CPU.
            volatile unsigned long x = 0;
            while (!stop.load())
                x = x + 1;
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto &t : load)
        t.join();
    // The timers go before the probes are read and before their scheduler is deleted.
    vs_delete_timer(t32);
    vs_delete_timer(t200);
    for (TimerProbe *p : {&p32, &p200}) {
        Percentiles pc = percentiles(p->deviation_ms);
        printf("timer %3d ms under load: jitter p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%zu periods, %.1f M functions "
               "meanwhile)\n",
               p->period_ms, pc.p50, pc.p99, pc.max, p->deviation_ms.size(), (double)ran.load() / 1e6);
    }
    end_scheduler(s);
}

// User plus system time of the whole process, all threads together, so callers use the difference
// of two readings.
double cpu_seconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

void idle_schedulers(int count, int seconds) {
    std::vector<vs_scheduler_t *> all;
    for (int i = 0; i < count; ++i)
        all.push_back(vs_create_scheduler("idle"));
    // A waiting call returns after the scheduler's thread has served it, so thread start-up stays
    // out of the idle figure.
    for (auto *s : all)
        vs_run_function(s, noop, nullptr, 1);  // all threads up
    double c0 = cpu_seconds();
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu = cpu_seconds() - c0;
    double wall = us_since(t0) / 1e6;
    // For example, 0.03 s of CPU over 3 s is 1% of one core, for all the schedulers together.
    printf("idle: %d schedulers for %.1f s used %.4f s of CPU (%.3f%% of one core)\n", count, wall, cpu,
           100.0 * cpu / wall);
    for (auto *s : all)
        end_scheduler(s);
}

// The callback writes latency_us without a lock. The received counter makes that visible: it is
// raised after the sample is stored, and the emitting thread reads it before going on.
struct AsyncProbe {
    std::vector<double> latency_us;
    std::atomic<int> received{0};
};

void on_async(int, void *data, int, void *user) {
    Clock::time_point sent;
    // Copied bytewise, since the payload arrives as an untyped pointer that may not be aligned for
    // a time point.
    memcpy(&sent, data, sizeof sent);
    AsyncProbe *p = static_cast<AsyncProbe *>(user);
    p->latency_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    p->received.fetch_add(1, std::memory_order_release);
}

void on_sync(int, void *, int, void *user) { static_cast<std::atomic<long> *>(user)->fetch_add(1); }

void event_latency(int emits) {
    vs_event_mng_t *bus = vs_event_create();
    // Event 0 is used for the synchronous figure and event 1 for the asynchronous one, so each
    // emit has one subscriber.
    for (int e = 0; e <= 6; ++e)
        vs_event_register(bus, e);
    std::atomic<long> sync_calls{0};
    vs_event_subscribe_sync(bus, 0, on_sync, &sync_calls);
    std::vector<double> sync_us;
    sync_us.reserve(emits);
    char payload[64] = {0};
    for (int i = 0; i < emits; ++i) {
        auto t0 = Clock::now();
        vs_event_emit(bus, 0, payload, sizeof payload);
        sync_us.push_back(us_since(t0));
    }
    Percentiles ps = percentiles(sync_us);
    printf("event emit, 1 sync subscriber: p50 %.3f us  p99 %.3f us  max %.1f us\n", ps.p50, ps.p99, ps.max);

    // Asynchronous: from emit to the start of the callback on the worker, one at a time.
    AsyncProbe probe;
    probe.latency_us.reserve(emits);
    vs_event_subscribe_async(bus, 1, on_async, &probe);
    std::vector<double> emit_us;
    for (int i = 0; i < emits; ++i) {
        // This one stamp is both the payload and the start of the emit timing, so delivery and
        // emit call are measured from the same moment.
        Clock::time_point now = Clock::now();
        vs_event_emit(bus, 1, &now, (int)sizeof now);
        emit_us.push_back(us_since(now));
        // Waits for this event's callback before the next emit, so no delivery time includes
        // queueing behind an earlier event. The acquire pairs with the release in the callback.
        while (probe.received.load(std::memory_order_acquire) != i + 1)
            std::this_thread::yield();
    }
    Percentiles pe = percentiles(emit_us);
    Percentiles pa = percentiles(probe.latency_us);
    printf("event emit, 1 async subscriber: emit call p50 %.2f us p99 %.2f us; delivery p50 %.1f us  p99 %.1f us  "
           "max %.1f us\n",
           pe.p50, pe.p99, pa.p50, pa.p99, pa.max);
    vs_event_delete(bus);
}

// Every module logs its traces through the one log call, most of them while no viewer runs.
void log_call_cost(int lines) {
    auto t0 = Clock::now();
    for (int i = 0; i < lines; ++i)
        VS_LOG_DBG("frame %d of session %p, size %d", i, (void *)&lines, 1234);
    // The loop's total is divided by the number of lines: 0.5 s for 1,000,000 lines is 0.5 us
    // each.
    printf("log call, no viewer running: %.3f us per line\n", us_since(t0) / lines);
}

}  // namespace

int main(int argc, char **argv) {
    int timer_seconds = 5;
    if (argc > 1) {
        char *end = nullptr;
        long n = strtol(argv[1], &end, 10);
        // Refuses empty text, trailing characters such as in 5x, and values outside 1 to 3600. A
        // number too large for long is returned as the largest long, so the range test catches it
        // as well.
        if (end == argv[1] || *end != 0 || n < 1 || n > 3600) {
            fprintf(stderr, "usage: %s [seconds-per-timer-run, 1 to 3600]\n", argv[0]);
            return 2;
        }
        timer_seconds = (int)n;
    }
    // The runtime's diagnostics go to stderr; the figures go to stdout.
    for (int p : {1, 4, 16})
        round_trip(p, p == 16 ? 5000 : 20000);
    // The total stays at 2,000,000 functions, so the runs differ in the number of producers alone.
    for (int p : {1, 4, 16})
        throughput(p, 2000000 / p);
    timer_jitter(timer_seconds);
    idle_schedulers(100, 3);
    event_latency(20000);
    log_call_cost(1000000);
    return 0;
}
