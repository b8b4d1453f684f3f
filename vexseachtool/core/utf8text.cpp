#include "utf8text.h"

QByteArray Utf8Prefix(const QString &text, int maxBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the cut character.
    int cut = maxBytes < 0 ? 0 : maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}
