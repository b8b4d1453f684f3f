/*
 * Reads dotted decimal into a 32-bit number with the first part in the top byte, so that network
 * tests become masks and the next address an addition. SetNetwork stores the gateway and mask that
 * CheckAddress and NextAddress test against, so it has to be accepted before either is used. An
 * address that CheckAddress accepts can start a run of NextAddress calls, each taking the result
 * before it as previous.
 */
#include "ipv4numbering.h"

#include <QStringList>

namespace {

const int kParts = 4;
const int kMaxPartDigits = 3;
const quint32 kMaxPart = 255;
const quint64 kAddressSpace = Q_UINT64_C(1) << 32;

bool OnlyDigitsAndDots(const QString &text) {
    for (const QChar c : text)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}

// Reads the four parts of a text that holds only digits and dots.
bool ReadParts(const QStringList &parts, quint32 *address) {
    quint32 value = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > kMaxPartDigits || part.toUInt() > kMaxPart)
            return false;
        value = (value << 8) | part.toUInt();
    }
    *address = value;
    return true;
}

// A mask of leading ones that leaves at least two host addresses besides the network's
// and the broadcast's own (that is, a prefix of 1 to 30 bits).
bool IsUsableMask(quint32 mask) {
    const quint32 hosts = ~mask;
    return mask != 0 && (hosts & (hosts + 1)) == 0 && hosts >= 3;
}

}  // namespace

bool ParseIPv4(const QString &text, quint32 *address) {
    const QString trimmed = text.trimmed();
    if (!OnlyDigitsAndDots(trimmed))
        return false;
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    return parts.size() == kParts && ReadParts(parts, address);
}

QString IPv4Text(quint32 address) {
    return QString("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(
        address & 0xFF);
}

eAddressRefusal IPv4Numbering::SetNetwork(const QString &gateway, const QString &mask) {
    quint32 gw = 0, m = 0;
    if (!ParseIPv4(gateway, &gw))
        return ADDRESS_BAD_GATEWAY;
    if (!ParseIPv4(mask, &m) || !IsUsableMask(m))
        return ADDRESS_BAD_MASK;
    // Stored before the host test because IsHost reads mask_.
    gateway_ = gw;
    mask_ = m;
    if (!IsHost(gw))
        return ADDRESS_BAD_GATEWAY;
    return ADDRESS_ACCEPTED;
}

eAddressRefusal IPv4Numbering::CheckAddress(const QString &text, quint32 *address) const {
    const QString trimmed = text.trimmed();
    if (!OnlyDigitsAndDots(trimmed))
        return ADDRESS_BAD_IP;
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    // "192.168.1." splits into four parts with the last one empty; tested here because ReadParts
    // would refuse it as merely wrong.
    if (parts.size() < kParts || parts.at(kParts - 1).isEmpty())
        return ADDRESS_INCOMPLETE_IP;
    quint32 value = 0;
    if (parts.size() > kParts || !ReadParts(parts, &value))
        return ADDRESS_BAD_IP;
    if (!InNetwork(value))
        return ADDRESS_OUTSIDE_GATEWAY_NET;
    if (!IsHost(value) || value == gateway_)
        return ADDRESS_BAD_IP;
    *address = value;
    return ADDRESS_ACCEPTED;
}

eAddressRefusal IPv4Numbering::NextAddress(quint32 previous, quint32 *next) const {
    quint64 candidate = quint64(previous) + 1;
    while (InNetwork(candidate) && (!IsHost(quint32(candidate)) || candidate == gateway_))
        ++candidate;
    if (!InNetwork(candidate))
        return ADDRESS_OUTSIDE_GATEWAY_NET;
    *next = quint32(candidate);
    return ADDRESS_ACCEPTED;
}

bool IPv4Numbering::InNetwork(quint64 address) const {
    return address < kAddressSpace && (quint32(address) & mask_) == (gateway_ & mask_);
}

// Neither the network's own address (host part all zeros) nor its broadcast (all ones).
bool IPv4Numbering::IsHost(quint32 address) const {
    const quint32 host = address & ~mask_;
    return host != 0 && host != ~mask_;
}
