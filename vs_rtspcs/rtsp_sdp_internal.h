// Number reading shared by the description parser and its interpretation.
#pragma once

// Decimal integer at text (leading blanks and a sign allowed), clamped to the int
// range; 0 when there is no number. *end (when given) is set past the digits.
int rtsp_sdp_read_int(const char *text, const char **end);
