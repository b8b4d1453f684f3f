// Events operations against the fake device: the subscription and where its renewal and
// end go, the consumer address, notifications read as a consumer receives them, and the
// people-detection setting in the event properties.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "event_limit.h"
#include "fake_onvif.h"
#include "netns.h"
#include "onvif_cell_mask.h"
#include "onvif_events.h"
#include "wire_text.h"

using namespace vs::test;

namespace {

// Runs the events client calls against an in-process fake device and checks both ends: the request
// the fake recorded, and the device record or result the call filled in. Each test builds an
// EventsDevice, which reads capabilities and profiles first and then clears the recorded requests,
// so lookups find the test's own traffic. The fake is declared before the record because the
// record is constructed from it. Where notifications are read, a Consumer listens on the port the
// subscription names, the fake connects to it, and the client's reader parses what arrives.
struct EventsDevice {
    FakeOnvifDevice fake;
    OnvifDevRecord dev{fake};
    explicit EventsDevice(FakeOnvifModel m = {}) : fake(std::move(m))
    {
        EXPECT_EQ(onvif_get_capabilities(dev.get()), 0);
        EXPECT_EQ(onvif_get_profiles(dev.get()), 0);
        fake.clear_requests();
    }
};

// A consumer listening on the consumer port of the calling thread's namespace.
struct Consumer {
    int fd = -1;
    Consumer()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        // Lets the port be bound again while connections of an earlier consumer still linger in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(ONVIF_EVENT_CONSUMER_PORT);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
        // Once listening, the kernel queues a connection that comes before accept() is called, so
        // a device that raises its event early is not refused.
        EXPECT_EQ(listen(fd, 4), 0);
    }
    ~Consumer() { close(fd); }
    // Accepts the device's connection and reads its notification (-100: no connection
    // within the event limit).
    int receive(tOnvifEventResult *result, int *count) const
    {
        struct pollfd p {fd, POLLIN, 0};
        // Waiting here keeps accept() from blocking forever when no notification comes. A timeout
        // (0) and a poll error (-1) both end as -100.
        if (poll(&p, 1, vs::test::kEventLimitMs) != 1)
            return -100;
        int conn = accept(fd, nullptr, nullptr);
        // The reader works on the accepted connection, which stays owned here and is closed below
        // whatever the reader returns.
        int rc = onvif_event_recv_notify(conn, result, count);
        close(conn);
        return rc;
    }
};

// Builds an event topic whose message description carries the people-detection switch (IsProperty)
// and its cell mask. Both strings are pasted in unescaped, so they must hold no quotes or markup.
std::string people_topic(const std::string &isProperty, const std::string &mask)
{
    return "<tns1:RuleEngine xmlns:tns1=\"http://www.onvif.org/ver10/topics\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">"
           "<PeopleDetector wstop:topic=\"true\"><People wstop:topic=\"true\">"
           "<tt:MessageDescription IsProperty=\"" + isProperty + "\">"
           "<tt:Source><tt:SimpleItemDescription Name=\"VideoSource\" Type=\"tt:ReferenceToken\"/></tt:Source>"
           "<tt:Data><tt:Extension><tt:Region><PeopleArea>"
           "<tt:Cells Value=\"" + mask + "\"/></PeopleArea></tt:Region></tt:Extension></tt:Data>"
           "</tt:MessageDescription></People></PeopleDetector></tns1:RuleEngine>";
}

}  // namespace

TEST(OnvifEvents, SubscribeNamesTheRouteAddressAndKeepsTheSubscription)
{
    EventsDevice d;
    ASSERT_EQ(onvif_event_subscribe(d.dev.get()), 0);
    std::string b = body(d.fake.last("events.Subscribe").raw);
    EXPECT_EQ(field(b, "wsa5:Address"), "http://127.0.0.1:8050/");
    EXPECT_EQ(field(b, "wsnt:InitialTerminationTime"), "PT60S");
    EXPECT_EQ(action(d.fake.last("events.Subscribe").raw),
              "http://docs.oasis-open.org/wsn/bw-2/NotificationProducer/SubscribeRequest");
    // The address comes from the device's reply. A fresh fake numbers its first subscription 1.
    EXPECT_EQ(std::string(d.dev->subscribeAddr), d.fake.base() + "/onvif/subscription/1");
    EXPECT_EQ(d.dev->subscribed, 1);
    EXPECT_EQ(d.fake.live_subscriptions(), 1);
}

TEST(OnvifEvents, RenewAndUnsubscribeAddressTheSubscription)
{
    EventsDevice d;
    ASSERT_EQ(onvif_event_subscribe(d.dev.get()), 0);
    ASSERT_EQ(onvif_event_renew(d.dev.get()), 0);
    FakeOnvifRequest r = d.fake.last("events.Renew");
    // Renewal goes to the address the subscription returned, both as the HTTP path and as the To
    // header, and not to the general events address.
    EXPECT_EQ(request_path(r.raw), "/onvif/subscription/1");
    EXPECT_EQ(field(r.raw, "wsa5:To"), d.dev->subscribeAddr);
    EXPECT_EQ(field(r.raw, "wsnt:TerminationTime"), "PT60S");

    ASSERT_EQ(onvif_event_unsubscribe(d.dev.get()), 0);
    EXPECT_EQ(request_path(d.fake.last("events.Unsubscribe").raw), "/onvif/subscription/1");
    EXPECT_EQ(d.fake.live_subscriptions(), 0);
    EXPECT_NE(onvif_event_renew(d.dev.get()), 0) << "a renewal of an ended subscription fails, and says so";
}

TEST(OnvifEvents, FailuresAreReported)
{
    EventsDevice d;
    // A device fault has its own return code, while a call that lacks what it needs returns -1, as
    // the bare record below shows.
    d.fake.set_behaviour("events.Subscribe", {FakeOnvifAction::Fault, 0});
    EXPECT_EQ(onvif_event_subscribe(d.dev.get()), ONVIF_RC_SOAP_FAULT);
    // A refused subscription must leave no address behind that a later renewal could use.
    EXPECT_EQ(d.dev->subscribeAddr[0], '\0');
    d.fake.clear_behaviours();

    OnvifDevRecord bare(d.fake);  // no capabilities read: no events address
    EXPECT_EQ(onvif_event_subscribe(bare.get()), -1);
    // 16 bytes hold the longest dotted IPv4 address, 15 characters, and its terminator.
    char local[16];
    EXPECT_EQ(onvif_route_local_address("not-an-address", local), -1);
    EXPECT_EQ(onvif_route_local_address("127.0.0.9", local), 0);
    EXPECT_STREQ(local, "127.0.0.1");
}

TEST(OnvifEvents, PullPointAddressIsKept)
{
    EventsDevice d;
    ASSERT_EQ(onvif_event_create_pullpoint(d.dev.get()), 0);
    EXPECT_EQ(field(d.fake.last("events.CreatePullPointSubscription").raw, "tev:InitialTerminationTime"), "PT59S");
    // Pull point and push subscriptions keep their address in the same field of the record.
    EXPECT_EQ(std::string(d.dev->subscribeAddr), d.fake.base() + "/onvif/subscription/1");
}

// A consumer reads the device's notifications: their code and time.
TEST(OnvifEvents, NotificationsAreReadAsTheConsumerReceivesThem)
{
    VS_REQUIRE_NETNS();
    NetNamespace ns("onvifnotify");
    // The namespace is entered before the device and the consumer open their sockets, so both use
    // its private loopback and the fixed consumer port is free there.
    NetNamespace::Scope inside(ns);
    EventsDevice d;
    ASSERT_EQ(onvif_event_subscribe(d.dev.get()), 0);
    Consumer consumer;
    const std::string people =
        "<tt:Message xmlns:tt=\"http://www.onvif.org/ver10/schema\" UtcTime=\"2026-12-12T11:00:00Z\">"
        "<tt:Data><tt:SimpleItem Name=\"IsPeople\" Value=\"true\"/></tt:Data></tt:Message>";
    struct Case {
        FakeOnvifEvent event;
        int code;
        const char *time;
    } cases[] = {
        {fake_onvif_motion_event(true), ONVIF_EVENT_MOTION, "2026-12-12T10:00:00Z"},
        {fake_onvif_motion_event(false), ONVIF_EVENT_NONE, "2026-12-12T10:00:00Z"},
        {{"tns1:RuleEngine/PeopleDetector", people}, ONVIF_EVENT_PEOPLE, "2026-12-12T11:00:00Z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event.message);
        // The event is raised on a second thread because the device waits for an answer that only
        // receive() below gives; one thread doing both would wait for itself. The new thread
        // inherits this thread's network namespace.
        auto raised = std::async(std::launch::async, [&] { return d.fake.raise_event(c.event); });
        tOnvifEventResult result{};
        int count = 0;
        EXPECT_EQ(consumer.receive(&result, &count), 0);
        EXPECT_EQ(raised.get(), 1) << "the device saw its notification answered";
        EXPECT_EQ(result.code, c.code);
        EXPECT_STREQ(result.utcTime, c.time);
        EXPECT_EQ(count, 1);
    }
}

TEST(OnvifEvents, PeopleDetectionIsReadFromTheEventProperties)
{
    tMbGrid grid{};
    // Row 17 and column 21 differ, so a reader that swapped rows and columns would not find this
    // cell again.
    grid.cell[0][0] = grid.cell[17][21] = 1;
    char mask[ONVIF_CELL_MASK_TEXT];
    ASSERT_EQ(onvif_cell_mask_encode(&grid, mask), 0);
    FakeOnvifModel m;
    // An unrelated topic comes first, so the reader has to pass over it to reach the people
    // detector.
    m.topics = {"<tns1:VideoSource xmlns:tns1=\"http://www.onvif.org/ver10/topics\"><MotionAlarm/></tns1:VideoSource>",
                people_topic("true", mask)};
    EventsDevice d(m);
    tHumanDetectCfg human{};
    ASSERT_EQ(onvif_event_get_properties(d.dev.get(), &human), 0);
    EXPECT_EQ(human.enable, 1);
    EXPECT_EQ(human.grid.cell[0][0], 1);
    EXPECT_EQ(human.grid.cell[17][21], 1);
    EXPECT_EQ(human.grid.cell[5][5], 0);

    // The same result struct is read into again. Its switch and cell 0,0 are still 1 from the
    // first read, so the zeros below prove that both were overwritten.
    d.fake.with_model([](FakeOnvifModel &mm) { mm.topics = {people_topic("false", "zwA=")}; });
    ASSERT_EQ(onvif_event_get_properties(d.dev.get(), &human), 0);
    EXPECT_EQ(human.enable, 0);
    EXPECT_EQ(human.grid.cell[0][0], 0);

    // A mask that is not base64 leaves the grid as it was.
    d.fake.with_model([](FakeOnvifModel &mm) { mm.topics = {people_topic("true", "%%%")}; });
    // A cell set by hand shows whether the grid is touched. The call itself still succeeds, since
    // only the mask is unusable.
    human.grid.cell[3][3] = 1;
    ASSERT_EQ(onvif_event_get_properties(d.dev.get(), &human), 0);
    EXPECT_EQ(human.grid.cell[3][3], 1);
}
