// Whatever the installer types as gateway, mask and first address: every address handed
// out is a host address of the gateway's network (never its network or broadcast address,
// never the gateway's own), addresses only grow, and each reads back as the text it is
// sent as.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "ipv4numbering.h"

namespace {

const int kMaxAddresses = 300;

void CheckHost(const IPv4Numbering &numbering, quint32 address) {
    const quint32 mask = numbering.mask();
    const quint32 host = address & ~mask;
    if ((address & mask) != (numbering.gateway() & mask) || host == 0 || host == ~mask ||
        address == numbering.gateway())
        abort();
    quint32 again = 0;
    if (!ParseIPv4(IPv4Text(address), &again) || again != address)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Input: gateway, a zero, mask, a zero, the typed address.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)).split('\0');
    if (parts.size() != 3)
        return 0;
    IPv4Numbering numbering;
    if (numbering.SetNetwork(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])) != ADDRESS_ACCEPTED)
        return 0;
    quint32 address = 0;
    if (numbering.CheckAddress(QString::fromUtf8(parts[2]), &address) != ADDRESS_ACCEPTED)
        return 0;
    CheckHost(numbering, address);
    for (int i = 0; i < kMaxAddresses; ++i) {
        quint32 next = 0;
        if (numbering.NextAddress(address, &next) != ADDRESS_ACCEPTED)
            return 0;
        if (next <= address)
            abort();
        CheckHost(numbering, next);
        address = next;
    }
    return 0;
}
