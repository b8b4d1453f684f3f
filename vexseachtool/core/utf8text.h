// Text cut to a byte budget as UTF-8 without splitting a character, for the fixed-width
// text fields of device records and login records.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>

// The longest prefix of text's UTF-8 bytes that is at most maxBytes long and ends on a
// character boundary.
QByteArray Utf8Prefix(const QString &text, int maxBytes);

// Fills field with text cut to N - 1 bytes and a terminating zero, zeros after it.
template <size_t N>
void CopyUtf8(char (&field)[N], const QString &text) {
    const QByteArray bytes = Utf8Prefix(text, static_cast<int>(N) - 1);
    memset(field, 0, N);
    memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Fills field with the whole of text and a terminating zero, zeros after it; false, with
// the field all zeros, when text needs more than N - 1 bytes. For the texts that must not
// be cut: a cut address, user name or password reaches another device or account.
template <size_t N>
bool CopyUtf8Whole(char (&field)[N], const QString &text) {
    const QByteArray bytes = text.toUtf8();
    memset(field, 0, N);
    if (bytes.size() > static_cast<int>(N) - 1)
        return false;
    memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}
