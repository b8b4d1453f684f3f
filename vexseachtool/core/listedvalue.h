// Values of a camera's "-act list" reply: "[Success]key=value;key=value;...", numbered groups
// closed by "#" ("id=0;...;#id=1;...;#"). A key counts only where a key can start: at the
// start of the reply's body (or of the text given), or after ";" or "#", also with the
// blanks or line ends some firmware puts after them. So "fps=" is never read out of
// "fixfps=", "enable=" never out of "screenenable=", and "port=" never out of a value such
// as "a,port=1" that the user typed into another field.
#pragma once

#include <QString>

enum class eListedValue {
    Found,
    Absent,
    Unterminated,  // no ";" closes the value: the reply was cut
};

// The value of key (without its "=") up to the next ";", into *value.
eListedValue FindListedValue(const QString &text, const QString &key, QString *value);

// The value of key, or a null text when it is absent or unterminated; a listed empty value
// is an empty, not a null, text.
QString ListedValue(const QString &text, const QString &key);

// The group that marker ("id=1;") opens, up to the "#" that closes it; a null text when
// the marker is absent, or the group is empty or not closed.
QString ListedGroup(const QString &text, const QString &marker);
