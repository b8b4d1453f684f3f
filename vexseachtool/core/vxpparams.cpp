/*
 * Builds a command in the caller's buffer, one parameter per call. Both public functions screen
 * the value first, then pass Append a format; it measures before writing, so a failure never
 * leaves half a parameter behind.
 */
#include "vxpparams.h"

#include <cstdio>
#include <cstring>

#include "config_records.h"

namespace {

// Formats the parameter after the text already in cmd, or leaves cmd as it was.
template <class Value>
int Append(char *cmd, size_t capacity, const char *format, const char *name, Value value) {
    if (cmd == nullptr || name == nullptr)
        return -1;
    const size_t used = strnlen(cmd, capacity);
    if (used >= capacity)
        return -1;  // not even terminated within its buffer
    const size_t room = capacity - used;
    const int wanted = snprintf(nullptr, 0, format, name, value);
    // Equal is already too long, since the terminating zero needs a byte: " -fps 25" is 8
    // characters and needs room for 9.
    if (wanted < 0 || static_cast<size_t>(wanted) >= room)
        return -1;
    snprintf(cmd + used, room, format, name, value);
    return 0;
}

}  // namespace

int vxp_add_string_param(char *cmd, size_t capacity, const char *name, const char *value) {
    if (value == nullptr)
        return -1;
    // Leaving out an unreported value counts as success, even with a full buffer.
    if (strcmp(value, VXP_PARAM_UNSUPPORTED) == 0)
        return 0;
    if (strchr(value, '\'') != nullptr)
        return -1;
    return Append(cmd, capacity, " -%s '%s'", name, value);
}

int vxp_add_int_param(char *cmd, size_t capacity, const char *name, int value) {
    if (value == VXP_INT_UNSUPPORTED)
        return 0;
    return Append(cmd, capacity, " -%s %d", name, value);
}
