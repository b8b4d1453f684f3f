/*
 * Parses dotted addresses strictly into one number, which the table item compares so that rows
 * sort by value, not by characters.
 */
#include "ipv4text.h"

#include <QStringList>
#include <QVector>

bool ParseDottedIPv4(const QString &text, quint32 *value) {
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 address = 0;
    for (const QStringRef &part : parts) {
        // At most three digits keeps number within 999, so it cannot overflow before the range
        // check.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.at(0) == QLatin1Char('0')))
            return false;
        int number = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            number = number * 10 + (c.unicode() - '0');
        }
        if (number > 255)
            return false;
        address = (address << 8) | static_cast<quint32>(number);
    }
    if (value != nullptr)
        *value = address;
    return true;
}

bool QVexAddressItem::operator<(const QTableWidgetItem &other) const {
    quint32 mine = 0;
    quint32 theirs = 0;
    const bool mineIsAddress = ParseDottedIPv4(text(), &mine);
    const bool theirsIsAddress = ParseDottedIPv4(other.text(), &theirs);
    if (mineIsAddress && theirsIsAddress)
        return mine < theirs;
    // Exactly one is an address, and it goes first; this keeps the order consistent for mixed
    // columns.
    if (mineIsAddress != theirsIsAddress)
        return mineIsAddress;
    return text() < other.text();
}
