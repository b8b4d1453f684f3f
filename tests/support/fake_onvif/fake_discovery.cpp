/*
 * Answers WS-Discovery probes on UDP port 3702 in two ways: from a configured match, or by putting
 * the probe to a spawned wsdd process and relaying its answer. Both classes open a group socket
 * and a wake pipe in the constructor and then start a thread that polls the two descriptors. The
 * destructor writes a byte to the pipe, joins the thread and closes the descriptors after that, so
 * the thread never polls a closed one. The counters are atomic because they can be read while the
 * thread raises them.
 */
#include "fake_discovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace vs::test {

namespace {

constexpr char kGroup[] = "239.255.255.250";
constexpr int kPort = 3702;
// wsdd, as devices do, answers after a random delay of up to half a second.
constexpr int kWsddAnswerMs = 1500;
// The closing < is part of the search text, so an action ending in "ProbeMatches<" is not taken
// for a probe.
constexpr char kProbeAction[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe<";

using Clock = std::chrono::steady_clock;

// A socket on the discovery port that gets the group's datagrams through each address.
int group_socket(const std::vector<std::string> &joinOn)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Must come before bind: it lets several responders, and wsdd, hold the same UDP port, and a
    // multicast datagram then reaches each of them.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
        close(fd);
        throw std::runtime_error("discovery responder: bind 3702");
    }
    // Membership belongs to one interface, so each local address needs its own join. On failure
    // the descriptor is closed here, because the destructor of a class whose constructor throws
    // does not run.
    for (const auto &local : joinOn) {
        struct ip_mreq mreq {};
        mreq.imr_multiaddr.s_addr = inet_addr(kGroup);
        mreq.imr_interface.s_addr = inet_addr(local.c_str());
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
            close(fd);
            throw std::runtime_error("discovery responder: join 239.255.255.250 on " + local);
        }
    }
    return fd;
}

bool is_probe(const std::string &text) { return text.find(kProbeAction) != std::string::npos; }

std::vector<std::string> words(const std::string &list)
{
    std::vector<std::string> out;
    std::istringstream in(list);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A probe matches when it names no types, or only types the responder has (compared as
// written: the tests' probes use the usual prefixes).
bool probe_matches(const std::string &probe, const std::string &types)
{
    // Searching without the namespace prefix finds the element whichever prefix the prober chose,
    // such as d:Types or wsd:Types.
    size_t open = probe.find("Types>");
    if (open == std::string::npos)
        return true;
    open += strlen("Types>");
    std::vector<std::string> have = words(types);
    // Every wanted word must be present. With the default types, "tds:Device" matches and
    // "tds:Device wsdp:Device" does not; an empty list asks for nothing and matches.
    for (const auto &want : words(probe.substr(open, probe.find('<', open) - open)))
        if (std::find(have.begin(), have.end(), want) == have.end())
            return false;
    return true;
}

void make_wake_pipe(int wake[2])
{
    if (pipe2(wake, O_CLOEXEC) != 0)
        throw std::runtime_error("discovery responder: pipe");
}

void close_all(int &fd, int wake[2])
{
    // Setting each descriptor to -1 makes a second call harmless, as a reused number could by then
    // belong to another file.
    for (int *p : {&fd, &wake[0], &wake[1]}) {
        if (*p >= 0)
            close(*p);
        *p = -1;
    }
}

}  // namespace

std::string discovery_message_id(const std::string &probe)
{
    size_t id = probe.find("MessageID");
    // A failed find is carried on as npos, so one test covers both a missing name and a missing >.
    // For "<a:MessageID>urn:1</a:MessageID>" the result is the text between the first > after the
    // name and the next <, "urn:1".
    size_t gt = id == std::string::npos ? id : probe.find('>', id);
    if (gt == std::string::npos)
        return "";
    size_t lt = probe.find('<', gt);
    return lt == std::string::npos ? "" : probe.substr(gt + 1, lt - gt - 1);
}

std::string discovery_probe_match(const FakeDiscoveryMatch &m, const std::string &relatesTo)
{
    // Shared by all responders of the process, so two of them do not give out the same MessageID.
    // The number fills 12 hex digits: 10 becomes 00000000000a.
    static std::atomic<unsigned> serial{0};
    char messageId[64];
    snprintf(messageId, sizeof(messageId), "urn:uuid:6f1c3e0a-0000-4000-8000-%012x", serial++);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
           "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
           "<SOAP-ENV:Header><wsa:MessageID>" +
           std::string(messageId) + "</wsa:MessageID><wsa:RelatesTo>" + relatesTo +
           "</wsa:RelatesTo>"
           "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
           "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
           "<d:AppSequence InstanceId=\"1\" MessageNumber=\"" + std::to_string(serial.load()) + "\"/>"
           "</SOAP-ENV:Header><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>"
           "<wsa:EndpointReference><wsa:Address>urn:uuid:" + m.uuid + "</wsa:Address></wsa:EndpointReference>"
           "<d:Types>" + m.types + "</d:Types>"
           "<d:Scopes>" + m.scopes + "</d:Scopes>"
           "<d:XAddrs>" + m.xaddrs + "</d:XAddrs>"
           "<d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches>"
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

FakeDiscoveryResponder::FakeDiscoveryResponder(FakeDiscoveryMatch match) : match_(std::move(match))
{
    // The socket is bound and joined before the thread starts, so a probe sent right after
    // construction waits in the socket until the thread reads it.
    fd_ = group_socket(match_.joinOn);
    make_wake_pipe(wake_);
    thread_ = std::thread([this] { run(); });
}

FakeDiscoveryResponder::~FakeDiscoveryResponder()
{
    if (write(wake_[1], "x", 1) != 1) {
    }
    thread_.join();
    close_all(fd_, wake_);
}

// Answers each probe once its own random delay has passed; answers wait in a queue
// ordered by due time, so a burst of probes is answered as devices would.
void FakeDiscoveryResponder::run()
{
    std::mt19937 gen{std::random_device{}()};
    // The distribution needs a lower bound no greater than the upper one, so a negative maximum
    // becomes 0 and the answer is due at once.
    std::uniform_int_distribution<int> delay(0, match_.maxDelayMs > 0 ? match_.maxDelayMs : 0);
    struct Pending {
        sockaddr_in to;
        std::string text;
    };
    // A multimap, because two answers may fall due at the same time point; its first entry is the
    // next one to send.
    std::multimap<Clock::time_point, Pending> due;
    char buf[65536];
    for (;;) {
        int timeout = -1;
        if (!due.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due.begin()->first - Clock::now());
            // The wait lasts until the earliest answer is due: 120 ms ahead gives 120, an overdue
            // one gives 0. With nothing queued it stays -1 and poll waits for a probe or the wake
            // byte.
            timeout = left.count() > 0 ? (int)left.count() : 0;
        }
        struct pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, timeout) < 0)
            continue;
        // Checked before any reading or sending, so stopping does not wait for queued answers;
        // those are dropped.
        if (p[1].revents)
            return;
        if (p[0].revents & POLLIN) {
            struct sockaddr_in from {};
            socklen_t flen = sizeof(from);
            ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&from), &flen);
            std::string text(buf, n > 0 ? (size_t)n : 0);
            if (n > 0 && is_probe(text) && probe_matches(text, match_.types)) {
                // Counts probes that match the types, when they are queued. answers_ follows
                // later, after the delay and a successful send, so the two can differ for a while.
                ++probes_;
                due.emplace(Clock::now() + std::chrono::milliseconds(delay(gen)),
                            Pending{from, discovery_probe_match(match_, discovery_message_id(text))});
            }
        }
        while (!due.empty() && due.begin()->first <= Clock::now()) {
            // A reference into the map, valid until the erase below, which therefore comes after
            // the send.
            const Pending &a = due.begin()->second;
            if (sendto(fd_, a.text.data(), a.text.size(), 0, reinterpret_cast<const sockaddr *>(&a.to),
                       sizeof(a.to)) > 0)
                ++answers_;
            due.erase(due.begin());
        }
    }
}

WsddBridge::WsddBridge(const std::string &ifname, const std::string &wsddAddress,
                       const std::vector<std::string> &joinOn)
    : wsddAddress_(wsddAddress)
{
    std::vector<std::string> args = {"wsdd", "-i", ifname, "-4", "-n", "TESTPC", "-U",
                                     "2f0c7a5e-1b9d-4c8e-9a4f-5d6e7f809123"};
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn. The list has to end with a null pointer.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Looks wsdd up in PATH and returns an error number instead of setting errno. The child
    // inherits the network namespace of the calling thread.
    int rc = posix_spawnp(&pid_, "wsdd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("wsdd: cannot start");
    fd_ = group_socket(joinOn);
    make_wake_pipe(wake_);
    thread_ = std::thread([this] { run(); });
}

WsddBridge::~WsddBridge()
{
    if (write(wake_[1], "x", 1) != 1) {
    }
    thread_.join();
    close_all(fd_, wake_);
    if (pid_ > 0) {
        // waitpid collects the ended child, which would otherwise stay as a zombie for the life of
        // the test process.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

namespace {

// The probe wsdd answers: Types "wsdp:Device", no scopes, with the given MessageID.
std::string wsdd_probe(const std::string &messageId)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
           "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\">"
           "<soap:Header><wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
           "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
           "<wsa:MessageID>" + messageId + "</wsa:MessageID></soap:Header>"
           "<soap:Body><wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe></soap:Body>"
           "</soap:Envelope>";
}

// A socket whose probes go to the group through wsdd's interface.
int asking_socket(const std::string &wsddAddress)
{
    // Never bound, so the system gives it a free port at the first send. Answers to the bridge's
    // probes come to that port and do not mix with the group traffic on 3702.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct in_addr ifAddr {};
    ifAddr.s_addr = inet_addr(wsddAddress.c_str());
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, sizeof(ifAddr));
    return fd;
}

// Sends one probe for wsdd's kind to the group (wsdd answers nothing else) and waits up to
// timeoutMs for wsdd's answer.
std::string ask_once(int fd, const std::string &messageId, int timeoutMs)
{
    std::string probe = wsdd_probe(messageId);
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    to.sin_addr.s_addr = inet_addr(kGroup);
    if (sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)) < 0)
        return "";
    // A fixed end time: datagrams that do not fit use up the remaining wait instead of starting it
    // afresh.
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        struct pollfd p {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, (int)left) <= 0)
            return "";
        // wsdd answers from whichever of the interface's addresses handled the probe.
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        std::string text(buf, n > 0 ? (size_t)n : 0);
        // The MessageID comes back in RelatesTo, so a late answer to an earlier probe is skipped
        // and the loop reads on.
        if (text.find(messageId) != std::string::npos && text.find("ProbeMatches") != std::string::npos)
            return text;
    }
}

std::string fresh_message_id()
{
    std::mt19937_64 gen{std::random_device{}()};
    char id[64];
    // The masks keep the numbers within the field widths: 32 bits fill 8 hex digits and 48 bits
    // fill 12.
    snprintf(id, sizeof(id), "urn:uuid:%08llx-0000-4000-8000-%012llx", (unsigned long long)(gen() & 0xffffffff),
             (unsigned long long)(gen() & 0xffffffffffffULL));
    return id;
}

}  // namespace

// Opens its own socket, so it can run while the bridge thread waits for an answer on another one.
// An empty result means that no try was answered.
std::string WsddBridge::ask_wsdd(int timeoutMs) const
{
    int fd = asking_socket(wsddAddress_);
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    // wsdd needs a moment to start; each try waits for its answer, so this is no busy loop.
    while (answer.empty() && Clock::now() < until)
        answer = ask_once(fd, fresh_message_id(), kWsddAnswerMs);
    close(fd);
    return answer;
}

// Each probe from the group is put to wsdd under a MessageID of the bridge's (wsdd drops a
// MessageID it has seen, and it saw the prober's); its answer goes back to the prober
// relating to the prober's probe.
void WsddBridge::run()
{
    int ask = asking_socket(wsddAddress_);
    char buf[65536];
    for (;;) {
        struct pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents)
            break;
        struct sockaddr_in from {};
        socklen_t flen = sizeof(from);
        ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&from), &flen);
        std::string text(buf, n > 0 ? (size_t)n : 0);
        // The type test also drops the bridge's own probes, which go to the same group and can
        // arrive on fd_. Relaying those would make each one cause another.
        if (n <= 0 || !is_probe(text) || text.find("wsdp:Device") != std::string::npos)
            continue;  // not a probe, or wsdd's own kind, which wsdd answers itself
        std::string own = fresh_message_id();
        // Probes are handled one at a time. While this waits, up to 1500 ms, further probes queue
        // in the socket, and the destructor's join waits too.
        std::string answer = ask_once(ask, own, kWsddAnswerMs);
        // Puts the prober's MessageID where wsdd repeated the bridge's, so the prober recognises
        // the answer as its own. With an empty answer nothing is found and nothing is sent.
        size_t at = answer.find(own);
        if (at != std::string::npos)
            answer.replace(at, own.size(), discovery_message_id(text));
        if (!answer.empty() &&
            sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), flen) > 0)
            ++relayed_;
    }
    close(ask);
}

}  // namespace vs::test
