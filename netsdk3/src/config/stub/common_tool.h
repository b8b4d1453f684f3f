// TEMPORARY stand-in until the runtime lands; removed on merge.
#pragma once
#define COMMON_TOOL_OK 0
#define COMMON_TOOL_BAD_INPUT -1
#define COMMON_TOOL_NO_KEY -2
extern "C" int common_tool_get_str(const char *text, const char *key, const char *terminator, char *out, int out_size);
extern "C" int common_tool_get_int(const char *text, const char *key, const char *terminator, int *out);
