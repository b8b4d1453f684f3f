// Any reply a camera (or anyone on the LAN) sends, cut by the program's reply reader with
// any key and end marker: the value must be a part of the reply that follows a whole key
// and stops before the first end marker after it.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "replyvalue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Input: key, a zero, end marker, a zero, the reply.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QList<QByteArray> parts = bytes.split('\0');
    if (parts.size() < 3)
        return 0;
    const QString start = QString::fromUtf8(parts[0]);
    const QString end = QString::fromUtf8(parts[1]);
    const QString reply = QString::fromUtf8(bytes.mid(parts[0].size() + parts[1].size() + 2));

    const QString value = ExtractReplyValue(reply, start, end);
    if (value.isEmpty())
        return 0;
    // A value is always preceded by its key and followed by the end marker.
    const QString framed = start + value + end;
    if (!reply.contains(framed) || end.isEmpty() || value.contains(end))
        abort();
    return 0;
}
