// Reads one value out of a VXP reply such as "[Success]enable=1;type=2;".
#pragma once

#include <QString>

// The text between the first match of start and the next end after it; "" when start or
// end is missing or the value is empty. start matches only at the beginning of the reply
// or after a character that is not a letter, digit or underscore, so "id=" is never found
// inside "devid=" (a start that itself begins with such a character matches anywhere).
// Comparisons are case-sensitive.
QString ExtractReplyValue(const QString &reply, const QString &start, const QString &end);

// Position in reply of the first match of key that starts a key (by the rule above), or -1.
int FindReplyKey(const QString &reply, const QString &key);
