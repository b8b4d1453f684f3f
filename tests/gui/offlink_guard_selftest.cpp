// Broadcasts one datagram on purpose from the namespace the harness runs it in: the
// off-loopback guard around every GUI test must fail it, counting one packet (CTest checks
// the guard's line). It sends only when it sees the guard's interface, so outside the
// guard (which needs root) nothing goes anywhere and the test is skipped.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

class LeakOnPurpose : public QObject {
    Q_OBJECT

private slots:
    void broadcastsFromTheTestsNamespace() {
        if (if_nametoindex("vs-guard") == 0) {
            if (geteuid() == 0)
                QFAIL("not inside the off-loopback guard: nothing sent");
            QSKIP("needs network namespaces (root) for the off-loopback guard");
        }
        const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(sock >= 0);
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(8002);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        const char request[] = "SEARCH *HDS/1.0";
        const ssize_t sent = sendto(sock, request, sizeof request - 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        close(sock);
        QCOMPARE(sent, ssize_t(sizeof request - 1));
    }
};

QTEST_MAIN(LeakOnPurpose)
#include "offlink_guard_selftest.moc"
