/*
 * Runs tshark as a child process through "ip netns exec" and turns its tab-separated lines into
 * CapturedDatagram records. The constructor blocks until tshark's error stream announces the
 * capture or the time is up, and then switches to reading standard output. Packets enter through
 * readLines, which waitFor and stop call, and prime is waitFor in a loop around a sender. The
 * records in seen_ are not dropped between calls, so a condition looks at everything since the
 * start, not just at what is new.
 */
#include "lan_capture.h"

#include <QDeadlineTimer>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netns.h"

namespace vs::test {

namespace {

// How long one probe is waited for before the next is sent.
const int kProbeWaitMs = 500;

}  // namespace

LanCapture::LanCapture(const NetNamespace &ns, const QString &ifname, const QString &filter) {
    // With -l tshark flushes after each packet, so waitFor sees packets while the capture still
    // runs. The order of the -e fields is the index order in readLines, from 0 for the time to 9
    // for the SYN flag; change both together.
    tshark_.start("ip", {"netns", "exec", QString::fromStdString(ns.name()), "tshark", "-i", ifname, "-l", "-n",
                         "-f", filter, "-T", "fields", "-E", "separator=/t", "-e", "frame.time_epoch", "-e", "ip.dst",
                         "-e", "udp.payload", "-e", "ip.src", "-e", "udp.srcport", "-e", "udp.dstport", "-e",
                         "tcp.payload", "-e", "tcp.srcport", "-e", "tcp.dstport", "-e", "tcp.flags.syn"});
    if (!tshark_.waitForStarted(kEventLimitMs)) {
        error_ = "tshark did not start: " + tshark_.errorString();
        return;
    }
    // tshark says on its error stream when it captures; until then packets would be lost.
    tshark_.setReadChannel(QProcess::StandardError);
    QByteArray said;
    QDeadlineTimer deadline(kEventLimitMs);
    while (!deadline.hasExpired() && tshark_.state() == QProcess::Running) {
        tshark_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += tshark_.readAllStandardError();
        if (said.contains("Capturing on")) {
            tshark_.setReadChannel(QProcess::StandardOutput);
            capturing_ = true;
            return;
        }
    }
    error_ = "tshark does not capture: " + QString::fromUtf8(said + tshark_.readAllStandardError());
}

LanCapture::~LanCapture() { stop(); }

void LanCapture::readLines() {
    pending_ += tshark_.readAllStandardOutput();
    int end;
    // Output arrives in arbitrary pieces, so a line without its newline stays in pending_ until a
    // later call brings the rest.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QList<QByteArray> fields = pending_.left(end).split('\t');
        pending_.remove(0, end + 1);
        if (fields.size() < 6)
            continue;
        // For a TCP segment the UDP columns are empty, which gives an empty payload and ports of 0
        // until the block below fills them.
        CapturedDatagram d{fields[0].toDouble(), QString::fromLatin1(fields[1]), QByteArray::fromHex(fields[2]),
                           QString::fromLatin1(fields[3]), fields[4].toInt(), fields[5].toInt()};
        if (fields.size() >= 10 && !fields[7].isEmpty()) {
            d.tcp = true;
            d.payload = QByteArray::fromHex(fields[6]);
            d.srcPort = fields[7].toInt();
            d.dstPort = fields[8].toInt();
            d.syn = fields[9].trimmed() == "1" || fields[9].trimmed() == "True";
        }
        seen_.push_back(d);
    }
}

bool LanCapture::prime(const std::function<void()> &send, const QByteArray &probe) {
    const auto seenProbe = [&probe](const QVector<CapturedDatagram> &seen) {
        return std::any_of(seen.begin(), seen.end(), [&probe](const CapturedDatagram &d) { return d.payload == probe; });
    };
    const QDeadlineTimer deadline(kEventLimitMs);
    // A probe sent before tshark sees packets is lost, hence a new one each round. Several probes
    // can end up in seen_, and stop returns them with the rest.
    do {
        send();
        if (waitFor(seenProbe, kProbeWaitMs))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

bool LanCapture::waitFor(const std::function<bool(const QVector<CapturedDatagram> &)> &seen, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the checks, so packets already delivered count even when the time
        // is up or tshark has ended.
        readLines();
        if (seen(seen_))
            return true;
        if (deadline.hasExpired() || tshark_.state() != QProcess::Running)
            return false;
        tshark_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
}

QVector<CapturedDatagram> LanCapture::stop() {
    // A second call, such as the destructor's after a test's own stop, finds the process ended and
    // changes nothing.
    if (tshark_.state() != QProcess::NotRunning) {
        // SIGINT lets tshark print what it has captured so far.
        ::kill(static_cast<pid_t>(tshark_.processId()), SIGINT);
        if (!tshark_.waitForFinished(20000)) {
            tshark_.kill();
            tshark_.waitForFinished(5000);
        }
    }
    readLines();
    return seen_;
}

void SendUdpProbe(const char *ip, int port, const QByteArray &payload) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip, &to.sin_addr);
    ::sendto(s, payload.constData(), static_cast<size_t>(payload.size()), 0, reinterpret_cast<const sockaddr *>(&to),
             sizeof to);
    ::close(s);
}

}  // namespace vs::test
