/*
 * Finds a key by scanning its matches for one at a key boundary, then cuts out the text behind it.
 */
#include "replyvalue.h"

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

int FindReplyKey(const QString &text, const QString &key) {
    const bool needsBoundary = !key.isEmpty() && IsWordChar(key.at(0));
    // Resuming one past a rejected match finds "id=" in "devid=1;id=2;" at 8, after refusing 3.
    for (int p = text.indexOf(key); p >= 0; p = text.indexOf(key, p + 1)) {
        if (!needsBoundary || p == 0 || !IsWordChar(text.at(p - 1)))
            return p;
    }
    return -1;
}

QString ExtractReplyValue(const QString &reply, const QString &start, const QString &end) {
    const int p = FindReplyKey(reply, start);
    if (p < 0)
        return QString("");
    const QString rest = reply.mid(p + start.size());
    const int q = rest.indexOf(end);
    // Zero is an empty value, -1 a missing end.
    return q > 0 ? rest.left(q) : QString("");
}
