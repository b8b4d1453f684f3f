#include "listedvalue.h"

namespace {

const QLatin1String kSuccess("[Success]");

bool IsLayoutBlank(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether a key may start at p: nothing but layout blanks lies between it and the start of
// the text, the end of "[Success]", a ";" or a "#".
bool StartsKey(const QString &text, int p, int bodyStart) {
    int q = p;
    while (q > 0 && q != bodyStart && IsLayoutBlank(text.at(q - 1)))
        --q;
    return q == 0 || q == bodyStart || text.at(q - 1) == ';' || text.at(q - 1) == '#';
}

// Position of the first occurrence of needle that starts a key, or -1.
int FindKeyStart(const QString &text, const QString &needle) {
    const int success = text.indexOf(kSuccess);
    const int bodyStart = success < 0 ? 0 : success + kSuccess.size();
    for (int p = text.indexOf(needle, bodyStart); p >= 0; p = text.indexOf(needle, p + 1)) {
        if (StartsKey(text, p, bodyStart))
            return p;
    }
    return -1;
}

}  // namespace

eListedValue FindListedValue(const QString &text, const QString &key, QString *value) {
    const QString needle = key + '=';
    const int p = FindKeyStart(text, needle);
    if (p < 0)
        return eListedValue::Absent;
    const int start = p + needle.size();
    const int end = text.indexOf(';', start);
    if (end < 0)
        return eListedValue::Unterminated;
    *value = text.mid(start, end - start);
    if (value->isNull())
        *value = QLatin1String("");
    return eListedValue::Found;
}

QString ListedValue(const QString &text, const QString &key) {
    QString value;
    return FindListedValue(text, key, &value) == eListedValue::Found ? value : QString();
}

QString ListedGroup(const QString &text, const QString &marker) {
    const int p = FindKeyStart(text, marker);
    if (p < 0)
        return QString();
    const int start = p + marker.size();
    const int end = text.indexOf('#', start);
    return end <= start ? QString() : text.mid(start, end - start);
}
