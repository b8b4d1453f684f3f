// Appending one parameter to a VXP "-act set" command. A value the device did not report
// carries the SDK's sentinel (VXP_PARAM_UNSUPPORTED, VXP_INT_UNSUPPORTED) and is left out,
// so the device keeps its own value instead of receiving a placeholder.
#pragma once

#include <cstddef>

// Appends " -<name> '<value>'" to the zero-terminated text in cmd (capacity bytes in all).
// 0 when appended or left out; -1, with cmd unchanged, when the result would not fit or
// value holds a single quote (which would end the quoted text and let the rest of the
// value pass as further parameters).
int vxp_add_string_param(char *cmd, size_t capacity, const char *name, const char *value);
// Appends " -<name> <value>" in decimal. 0 when appended or left out; -1, cmd unchanged,
// when it would not fit.
int vxp_add_int_param(char *cmd, size_t capacity, const char *name, int value);
