// A camera's human detection configuration as "humandetectcfg" lists and sets it. The
// human detection dialog shows only the two switches but writes the whole configuration
// back, so the reader takes a reply as complete or not at all: a value it could not read
// would otherwise go back to the camera as a made-up one, and its area grid and schedule
// would be wiped.
//
// A list reply: "[Success]enable=1;screenenable=0;thresh=60;level=2;outdoor=1;
// humandistance=10;drag=4;mbdesc=<18 rows of 22 digits, each row closed by ",">;
// timestrategy=0:<mask>,1:<mask>,...,6:<mask>,;".
#pragma once

#include <QString>

#include "config_records.h"

// Longest value the key cutter takes: its text holds 31 characters and the terminator.
constexpr int kHumanKeyValueMax = 31;

// Results of HumanDetectKeyValue.
enum eKeyValueResult {
    KEY_VALUE_FOUND = 0,
    KEY_VALUE_UNTERMINATED = -1,  // no ";" follows the value
    KEY_VALUE_ABSENT = -2,
    KEY_VALUE_OVERLONG = -3,  // longer than kHumanKeyValueMax
};

// The value of key (without "=") as a listed value (listedvalue.h) into *out.
int HumanDetectKeyValue(const QString &reply, const QString &key, QString *out);

// Reads a "humandetectcfg -act list" reply into *cfg, which starts zeroed. True only when
// the reply holds "[Success]", each of enable, screenenable, thresh, level, outdoor,
// humandistance and drag as a decimal number, 18 grid rows of 22 digits and the seven day
// masks; otherwise *cfg is left zeroed.
bool ParseHumanDetectReply(const QString &reply, tHumanDetectCfg *cfg);

// "humandetectcfg -act set -enable E -screenenable S -thresh T -humandistance H -drag D
// -outdoor O -mbdesc <18 rows, each closed by ","> -timestrategy 0:M,...,6:M,;" (level is
// the camera's own and never sent).
QString HumanDetectSetCommand(const tHumanDetectCfg &cfg);
