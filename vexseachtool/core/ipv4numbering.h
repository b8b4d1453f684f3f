// Addresses for a batch of devices readdressed in one pass: the first device gets the
// address the user typed, each later one the next free host address of the gateway's
// network. A wrong address on a camera mounted out of reach locks the installer out, so
// every address handed out is a host address of that network: never its network or
// broadcast address, never the gateway's own, and never one of another network.
#pragma once

#include <QString>
#include <QtGlobal>

// Why a text or an address is refused; each has its own message for the user.
enum eAddressRefusal {
    ADDRESS_ACCEPTED = 0,
    ADDRESS_BAD_GATEWAY,          // the gateway is no host address of the mask's network
    ADDRESS_BAD_MASK,             // not a dotted quad, not contiguous, or leaves no hosts
    ADDRESS_BAD_IP,               // not a dotted quad, or the network, broadcast or gateway address
    ADDRESS_INCOMPLETE_IP,        // fewer than four parts, or the last one empty
    ADDRESS_OUTSIDE_GATEWAY_NET,  // outside the gateway's network (also: no next address left)
};

// Reads dotted decimal: four parts of one to three digits, each at most 255; leading zeros
// read as decimal ("010" is 10). Blanks around the text are ignored.
bool ParseIPv4(const QString &text, quint32 *address);
// The address in dotted decimal without leading zeros.
QString IPv4Text(quint32 address);

class IPv4Numbering {
public:
    // Takes the network from the gateway and mask texts; the gateway is checked first, as
    // the form lists it, then the mask, then the gateway against the mask.
    eAddressRefusal SetNetwork(const QString &gateway, const QString &mask);

    // Checks a typed address against the network set before.
    eAddressRefusal CheckAddress(const QString &text, quint32 *address) const;
    // The next host address after previous in the network, skipping the broadcast and the
    // gateway's address; ADDRESS_OUTSIDE_GATEWAY_NET when the network has none left.
    eAddressRefusal NextAddress(quint32 previous, quint32 *next) const;

    quint32 gateway() const { return gateway_; }
    quint32 mask() const { return mask_; }

private:
    bool InNetwork(quint64 address) const;
    bool IsHost(quint32 address) const;

    quint32 gateway_ = 0;
    quint32 mask_ = 0;
};
