// Parsing a full reply and building a full command per configuration family: both sit on the
// path of every detail fetch for hundreds of cameras.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../heap_calls.h"
#include "config_manage.h"
#include "debug_log.h"
#include "settings_store.h"

namespace {

struct Family {
    const char* name;
    int getId, setId;
    int32_t id;  // sub-record id, or none
};

const Family kFamilies[] = {
    {"osdcfg", 1, 2, 1},          {"vicfg", 3, 4, 1},          {"devvecfg", 5, 6, 0},
    {"audiocfg", 9, 10, 0},       {"timecfg", 11, 12, 0},       {"emailcfg", 13, 14, 0},
    {"ethcfg", 15, 16, 0},        {"wificfg", 17, 18, 0},       {"devrecordcfg", 23, 24, 1},
    {"userpasswd", 25, 26, 0},    {"mdmbcfg", 29, 30, 0},       {"vlcfg", 31, 32, 0},
    {"alarmincfg", 35, 36, 0},    {"alarmoutcfg", 37, 38, 0},   {"vgline", 39, 40, 0},
    {"vgrect", 41, 42, 0},        {"humandetectcfg", 43, 44, 0}, {"version", 49, 50, 0},
    {"ntpcfg", 51, 52, 0},        {"osdstrcfg", 53, 54, 0},     {"osdstylecfg", 55, 56, 0},
    {"aeawbblccfg", 61, 62, 1},   {"followcfg", 65, 66, 0},     {"ca2mdcfg", 73, 74, 0},
    {"lightextcfg", 81, 82, 0},   {"lightalarmcfg", 83, 84, 0}, {"audioalarmcfg", 85, 86, 0},
    {"ioalarmcfg", 87, 88, 0},    {"cardetectcfg", 91, 92, 0},  {"bootargs", 59, 0, 0},
    {"otainfocfg", 79, 0, 0},     {"devappopt", 89, 0, 0},
};

alignas(8) unsigned char g_record[8192];

// Sub-record ids sit in the second field, except for the recording plan (its last field).
void prepare(const Family& f, void* rec) {
    memset(rec, 0, sizeof g_record);
    if (f.getId == IPC_CONF_GET_RECORD)
        static_cast<tRecordCfg*>(rec)->id = f.id;
    else if (f.id)
        static_cast<int32_t*>(rec)[1] = f.id;
    static_cast<tUserCfg*>(rec)->cfgSize = 0;
}

// The camera's full reply for f, with the record prepared and the parser handed out.
std::string replyOf(const Family& f, config_reply_parser* parse) {
    static vs::test::SettingsStore store;
    prepare(f, g_record);
    char cmd[VXP_CMD_SIZE];
    config_manage_get_cmd(f.getId, cmd, parse, g_record);
    return store.answer(cmd);
}

// Heap calls per parse or build: the goal is none.
void countHeapCalls(benchmark::State& state, long before) {
    state.counters["heap_calls/op"] = (double)(g_heap_calls.load() - before) / (double)state.iterations();
}

void parseBench(benchmark::State& state, Family f) {
    config_reply_parser parse = nullptr;
    std::string reply = replyOf(f, &parse);
    const long heapBefore = g_heap_calls.load();
    for (auto _ : state) {
        int r = parse(reply.c_str(), g_record);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    countHeapCalls(state, heapBefore);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)reply.size());
}

void buildBench(benchmark::State& state, Family f) {
    config_reply_parser parse = nullptr;
    std::string reply = replyOf(f, &parse);
    parse(reply.c_str(), g_record);
    if (f.getId == IPC_CONF_GET_USER) strcpy(reinterpret_cast<tUserCfg*>(g_record)->passwd, "pw");
    char cmd[VXP_CMD_SIZE];
    const long heapBefore = g_heap_calls.load();
    for (auto _ : state) {
        int r = config_manage_set_cmd(f.setId, cmd, g_record);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    countHeapCalls(state, heapBefore);
    if (config_manage_set_cmd(f.setId, cmd, g_record) != 0) state.SkipWithError("build failed");
}

// One trace line through the log call, as every parse and build writes one: the share of the
// figures above that belongs to the log call rather than to the configuration code.
void logLineBench(benchmark::State& state) {
    for (auto _ : state)
        VS_LOG_DBG("get osdcfg: timeen=1;timeleft=10;timetop=10;bpsen=0;name=%s;\n", "Front door");
}

}  // namespace

int main(int argc, char** argv) {
    for (const Family& f : kFamilies) {
        benchmark::RegisterBenchmark((std::string("parse/") + f.name).c_str(), parseBench, f);
        if (f.setId) benchmark::RegisterBenchmark((std::string("build/") + f.name).c_str(), buildBench, f);
    }
    benchmark::RegisterBenchmark("log_call/trace_line", logLineBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
