// A packet capture by the real tshark inside a test namespace, for tests that check what
// went over the wire and when: the UDP datagrams and TCP segments that match a capture
// filter, with the capture's own timestamps.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QVector>

#include <functional>

#include "event_limit.h"

namespace vs::test {

class NetNamespace;

struct CapturedDatagram {
    double time = 0;   // seconds since the epoch, as tshark stamped the frame
    QString dst;       // destination address
    QByteArray payload;
    QString src;       // source address
    int srcPort = 0;
    int dstPort = 0;
    bool tcp = false;  // a TCP segment: payload and ports are the segment's
    bool syn = false;  // a TCP segment with the SYN flag
};

class LanCapture {
public:
    // Starts tshark on ifname inside ns with a BPF filter such as "udp dst port 8002" and
    // waits until it captures.
    LanCapture(const NetNamespace &ns, const QString &ifname, const QString &filter);
    ~LanCapture();
    LanCapture(const LanCapture &) = delete;
    LanCapture &operator=(const LanCapture &) = delete;

    // True once tshark reported that it captures; otherwise error() says why not.
    bool capturing() const { return capturing_; }
    // tshark says it captures a moment before it sees packets. Calls send (which sends a
    // datagram the filter lets through, with payload probe) until the capture shows the probe;
    // from then on nothing sent is missed. False when the probe never shows up.
    bool prime(const std::function<void()> &send, const QByteArray &probe);
    QString error() const { return error_; }
    // Waits until what was captured so far satisfies seen (tshark reports packets with a
    // lag, so a test waits for the last one it expects before it stops the capture);
    // false after timeoutMs.
    bool waitFor(const std::function<bool(const QVector<CapturedDatagram> &)> &seen, int timeoutMs = kEventLimitMs);
    // Stops the capture and returns every datagram it saw, in order.
    QVector<CapturedDatagram> stop();

private:
    void readLines();

    QProcess tshark_;
    QByteArray pending_;
    QVector<CapturedDatagram> seen_;
    bool capturing_ = false;
    QString error_;
};

// Sends one UDP datagram from a fresh socket in the calling thread's namespace, as a probe
// that primes a capture.
void SendUdpProbe(const char *ip, int port, const QByteArray &payload);

}  // namespace vs::test
