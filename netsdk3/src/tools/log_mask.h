// Request and reply texts as log lines may show them: the value of every secret masked.
//
// Log lines reach a debug viewer and the operation log, where whoever reads them must not
// find a device's password, a registration password, a Wi-Fi or mail password, a cloud
// secret or a download token. Every log call that copies a command, a reply, a message
// body or an address passes it through here; this is the one place that knows which fields
// hold secrets and in which forms they travel.
#pragma once

#include <stddef.h>

#include <string>

// What a log line shows in place of a secret.
#define LOG_MASK "******"

// Whether a field name names a secret: it holds "passwd", "password", "pwd", "secret" or
// "token" in any case ("weppasswd", "smtppasswd", "device_secret", "appSecret").
bool log_mask_is_secret_name(const char *name, size_t len);

// The text with the value of every secret field replaced by LOG_MASK; anything else is
// copied unchanged. The forms found:
//   VXP command parameters          -passwd 'x'   -password x
//   VXP replies, URL query fields   password=x;   ?user=a&pwd=x
//   JSON members                    "password":"x"
//   the password of a URL           rtsp://user:x@host/
// A quoted value is masked inside its quotes, any other up to the character that ends a
// value of its form (a blank for a parameter, ";" or "#" for a field). A text that starts
// with "{" is read as a JSON object: its members are found, and an unescaped '"' ends
// a value. Null gives "". The second form reads at most len bytes.
std::string log_mask_text(const char *text);
std::string log_mask_text(const char *text, size_t len);

// A header's value (len bytes at most) as a log line may show it: an Authorization value
// keeps its scheme word and shows LOG_MASK for the credentials; other headers unchanged.
std::string log_mask_header_value(const char *name, const char *value, size_t len);
