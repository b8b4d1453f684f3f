// TEMPORARY stand-in until the runtime lands; removed on merge.
#pragma once
extern "C" int debug_log_print(const char *file, int line, int level, const char *format, ...) __attribute__((format(printf, 4, 5)));
#define VS_LOG(level, ...) debug_log_print(__FILE__, __LINE__, (level), __VA_ARGS__)
#define VS_LOG_DBG(...) VS_LOG(1, __VA_ARGS__)
#define VS_LOG_ERR(...) VS_LOG(2, __VA_ARGS__)
