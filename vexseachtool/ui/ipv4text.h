// Dotted IPv4 addresses as devices report them, and a table item that sorts by address.
#pragma once

#include <QString>
#include <QTableWidgetItem>

// True when text is exactly four decimal numbers 0 to 255 joined by dots, without signs,
// spaces or leading zeros (a browser may read "010" as octal, i.e. another address); the
// address goes to *value when given.
bool ParseDottedIPv4(const QString &text, quint32 *value = nullptr);

// An item whose rows sort by address: "192.168.1.9" before "192.168.1.10". Texts that
// are no address sort after every address, by text.
class QVexAddressItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override;
};
