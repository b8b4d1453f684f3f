// Appending formatted pieces to a caller's text buffer; a piece that does not fit
// ends the output ("memory is not enough") and leaves the text terminated.
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "debug_log.h"

struct rtsp_text_out {
    char *buf;
    size_t size;
    size_t len;
    bool failed;

    rtsp_text_out(char *b, size_t s) : buf(b), size(s), len(0), failed(false)
    {
        if (size > 0)
            buf[0] = 0;
    }

    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (failed)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(buf + len, size - len, fmt, ap);
        va_end(ap);
        if (n < 0 || (size_t)n >= size - len) {
            VS_LOG_ERR("memory is not enough");
            failed = true;
            buf[size - 1] = 0;
            return;
        }
        len += (size_t)n;
    }
};
