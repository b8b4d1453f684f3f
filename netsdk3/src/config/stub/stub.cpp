// TEMPORARY stand-in until the runtime lands; removed on merge.
#include <cstdlib>
#include <cstring>
#include "common_tool.h"
#include "debug_log.h"
// Characters that can belong to a key name; a hit that follows one is the tail of a longer key.
static bool wc(char c) { return (c>='a'&&c<='z')||(c>='A'&&c<='Z')||(c>='0'&&c<='9')||c=='_'; }
extern "C" int common_tool_get_str(const char *text, const char *key, const char *term, char *out, int out_size) {
    if (!text || !key || !term || !*key || !*term || out_size <= 0) return -1;
    // With key "id=", the text "uid=5 id=7" skips the hit after "u" and stops at the second.
    const char *p = strstr(text, key);
    while (p && p != text && wc(p[-1])) p = strstr(p + 1, key);
    if (!p) return -2;
    p += strlen(key);
    const char *e = strstr(p, term);
    if (!e) return -1;
    // An overlong value is cut to fit with its terminating zero, and still counts as success.
    size_t n = e - p; if (n > (size_t)out_size - 1) n = out_size - 1;
    memcpy(out, p, n); out[n] = 0; return 0;
}
// On failure *out becomes 0, so only the result tells a missing key from a stored 0.
extern "C" int common_tool_get_int(const char *text, const char *key, const char *term, int *out) {
    char b[16]; int r = common_tool_get_str(text, key, term, b, 16);
    *out = r == 0 ? atoi(b) : 0; return r;
}
extern "C" int debug_log_print(const char *, int, int, const char *, ...) { return 0; }
