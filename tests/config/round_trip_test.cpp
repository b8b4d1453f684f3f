// Every configuration written through the fake camera's settings store, listed again and read
// back; the camera misbehaving (refusals, keys missing or in a hostile order, overlong values);
// and the promise that a setting not read is never written back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "config_test_util.h"
#include "settings_store.h"

using namespace cfgtest;
using vs::test::responder_transport;
using vs::test::SettingsStore;

namespace {

// The record is input as well as output: where a command reads one group or carries a query, the
// caller sets id or the query fields before this call. The store goes in as the transport's
// context, so the whole exchange stays in the process.
int get(SettingsStore& s, int id, void* rec) {
    return config_manage_get_config(id, rec, responder_transport, &s);
}
// Returns the carrier's verdict on the build, the transport and the reply together. A record that
// cannot be built comes back as an error before the store sees a command, which
// RefusedBuildsSendNothing checks through the command count.
int put(SettingsStore& s, int id, const void* rec) {
    return config_manage_set_config(id, rec, responder_transport, &s);
}

// One configuration family with its record type erased, so that records of different types can
// share one vector and one test loop. The size is kept because memcmp needs it once the type is
// gone, and a setId of 0 marks a family that has no write command.
struct Family {
    std::string name;
    int getId, setId;
    size_t size;
    std::function<void(void*)> prep, mutate;
    std::function<std::shared_ptr<void>()> make;
};

// Wraps typed callbacks into ones that take void*. T is given explicitly at each call, which lets
// a plain lambda convert to std::function<void(T&)>. The void* handed to prep and mutate must come
// from the same family's make, since the casts are unchecked.
template <typename T>
Family family(const char* name, int getId, int setId, std::function<void(T&)> prep,
              std::function<void(T&)> mutate) {
    Family f;
    f.name = name;
    f.getId = getId;
    f.setId = setId;
    f.size = sizeof(T);
    // The wrapper itself can be called for every family. The test inside it is needed because
    // nullptr may be passed for prep or mutate, and calling an empty std::function throws.
    f.prep = [prep](void* r) {
        if (prep) prep(*static_cast<T*>(r));
    };
    f.mutate = [mutate](void* r) {
        if (mutate) mutate(*static_cast<T*>(r));
    };
    // Both records of a comparison start from the same pattern, so a field the parser leaves alone
    // compares equal and does not hide a real difference. The deleter casts back to T because a
    // void* cannot be deleted as the record it points to.
    f.make = [] { return std::shared_ptr<void>(new T(patterned<T>()), [](void* p) { delete static_cast<T*>(p); }); };
    return f;
}

// Makes a prep step that picks the group to read. For example, withId<tRecordCfg>(2) sets id to 2
// on the record to be changed and again on the one read back, so both reads ask for the same
// group.
template <typename T>
std::function<void(T&)> withId(int32_t id) {
    return [id](T& r) { r.id = id; };
}

// The table behind the write test and the layout test. A mutation should pick values that differ
// from the store's defaults, because a write that was lost would otherwise go unnoticed.
std::vector<Family> families() {
    std::vector<Family> f;
    f.push_back(family<tOsdCfg>("osdcfg", 1, 2, withId<tOsdCfg>(1), [](tOsdCfg& r) {
        r.timeleft = 77;
        // Text is changed with putText and not with a plain string copy: the final memcmp also
        // covers the bytes behind the terminator, and these must hold the pattern, as they do in a
        // freshly parsed record.
        putText(r.name, "Back yard");
    }));
    f.push_back(family<tImageCfg>("vicfg", 3, 4, withId<tImageCfg>(1), [](tImageCfg& r) {
        r.bright = 99;
        r.hue = 12;
        r.suppress = 3;
    }));
    // Shares read command 3 with the entry above but is written by command 64, so two different
    // write commands are checked against the same listing. It uses group 0 where the other uses
    // group 1.
    f.push_back(family<tImageCfg>("vicfg gain", 3, 64, withId<tImageCfg>(0), [](tImageCfg& r) {
        r.gain = 7;
        r.brightlevel = 9;
    }));
    f.push_back(family<tVideoEncCfg>("devvecfg", 5, 6, nullptr, [](tVideoEncCfg& r) {
        r.mainStream.fps = 30;
        r.mainStream.fixfps = 30;
        r.subStream.bps = 256;
    }));
    f.push_back(family<tAudioCfg>("audiocfg", 9, 10, nullptr, [](tAudioCfg& r) {
        r.involume = 33;
        r.amrbps = 7950;
    }));
    f.push_back(family<tTimeCfg>("timecfg", 11, 12, nullptr, [](tTimeCfg& r) { r.timezone = -5; }));
    f.push_back(family<tEmailCfg>("emailcfg", 13, 14, nullptr, [](tEmailCfg& r) {
        putText(r.toaddr, "night@example.com");
        putText(r.smtppasswd, "n3w pass");
    }));
    f.push_back(family<tEthCfg>("ethcfg", 15, 16, nullptr, [](tEthCfg& r) {
        putText(r.ethip, "10.0.0.5");
        r.ethdhcp = 1;
    }));
    f.push_back(family<tWifiCfg>("wificfg", 17, 18, nullptr, [](tWifiCfg& r) {
        putText(r.ssid, "Warehouse 2");
        r.dhcp = 0;
    }));
    f.push_back(family<tRecordCfg>("devrecordcfg", 23, 24, withId<tRecordCfg>(2), [](tRecordCfg& r) {
        r.filetime = 25;
        r.diskstrategy = 0;
        r.schedule.day[3] = 7777;
    }));
    // A patterned password would be 0x5A bytes with no terminator. Prep puts the missing text
    // there instead, on both records, so the field is valid text that stands for a value that was
    // not read.
    f.push_back(family<tUserCfg>("userpasswd", 25, 26, [](tUserCfg& r) { putText(r.passwd, VXP_PARAM_UNSUPPORTED); }, [](tUserCfg& r) {
        putText(r.user, "operator");
        r.group = 2;
    }));
    f.push_back(family<tMotionCfg>("mdmbcfg", 29, 30, nullptr, [](tMotionCfg& r) {
        r.thresh = 20;
        r.grid.cell[5][5] = 9;
        r.schedule.day[0] = 1;
    }));
    f.push_back(family<tVideoLossCfg>("vlcfg", 31, 32, nullptr, [](tVideoLossCfg& r) {
        r.thresh = 9;
        r.schedule.day[6] = 65535;
    }));
    f.push_back(family<tVideoMaskCfg>("vmaskalarmcfg", 33, 34, nullptr, [](tVideoMaskCfg& r) { r.enable = 1; }));
    f.push_back(family<tAlarmInCfg>("alarmincfg", 35, 36, nullptr, [](tAlarmInCfg& r) {
        r.ai1en = 1;
        r.schedule2.day[4] = 4242;
        // A mask with all 32 bits set is an ordinary value and has to survive the round trip, so
        // it cannot double as the mark for a missing mask.
        r.schedule3.day[6] = 0xFFFFFFFFu;
    }));
    f.push_back(family<tAlarmOutCfg>("alarmoutcfg", 37, 38, nullptr, [](tAlarmOutCfg& r) { r.holdtime = 99; }));
    f.push_back(family<tLineCrossCfg>("vgline", 39, 40, nullptr, [](tLineCrossCfg& r) {
        // A negative offset checks that the sign is kept both in the command and in the parse.
        r.dx0 = -5;
        r.x0 = 11;
    }));
    f.push_back(family<tRegionCfg>("vgrect", 41, 42, nullptr, [](tRegionCfg& r) {
        r.y3 = 1080;
        r.dir = 1;
    }));
    f.push_back(family<tHumanDetectCfg>("humandetectcfg", 43, 44, nullptr, [](tHumanDetectCfg& r) {
        r.screenenable = 1;
        r.outdoor = 0;
        r.grid.cell[17][0] = 4;
    }));
    f.push_back(family<tVersionCfg>("version", 49, 50, nullptr, [](tVersionCfg& r) { putText(r.devname, "Gate 3"); }));
    f.push_back(family<tNtpCfg>("ntpcfg", 51, 52, nullptr, [](tNtpCfg& r) {
        putText(r.ntphost, "time.example.org");
        r.ntpport = 1123;
    }));
    f.push_back(family<tOsdStrCfg>("osdstrcfg", 53, 54, nullptr, [](tOsdStrCfg& r) {
        r.size = 24;
        putText(r.item[3].content, "Hello world");
        r.item[7].left = 640;
    }));
    f.push_back(family<tOsdStyleCfg>("osdstylecfg", 55, 56, nullptr, [](tOsdStyleCfg& r) { r.height = 48; }));
    // The reply does not carry enable, so prep sets it to 1 on both records. A mutation of it
    // would make the comparison fail, because the second read could not bring the new value back;
    // hence there is none.
    f.push_back(family<tDanaleCfg>("danalecfg", 57, 58, [](tDanaleCfg& r) { r.enable = 1; }, nullptr));
    f.push_back(family<tAeAwbCfg>("aeawbblccfg", 61, 62, withId<tAeAwbCfg>(1), [](tAeAwbCfg& r) { r.redGain = 200; }));
    f.push_back(family<tFollowCfg>("followcfg", 65, 66, nullptr, [](tFollowCfg& r) {
        r.idle = 45;
        r.schedule.day[2] = 3;
    }));
    const char* links[] = {"ca2vglinecfg", "ca2vgrectcfg", "ca2humandetectcfg", "ca2mdcfg"};
    // Read and write ids come in consecutive pairs from 67 on: i = 2 gives ca2humandetectcfg the
    // ids 71 and 72. The car detection link does not continue this row, since its ids are 93 and
    // 94, and so has its own entry below.
    for (int i = 0; i < 4; ++i)
        f.push_back(family<tAlarmLinkCfg>(links[i], 67 + 2 * i, 68 + 2 * i, nullptr, [](tAlarmLinkCfg& r) {
            r.preset = 9;
            r.interval = 5;
        }));
    f.push_back(family<tAlarmLinkCfg>("ca2cardetectcfg", 93, 94, nullptr, [](tAlarmLinkCfg& r) { r.captureen = 0; }));
    f.push_back(family<tLightExtCfg>("lightextcfg", 81, 82, nullptr, [](tLightExtCfg& r) {
        r.fcolorbeginhour = 20;
        r.beginhour = 17;
        r.lightboard = 0;
    }));
    f.push_back(family<tLightAlarmCfg>("lightalarmcfg", 83, 84, nullptr, [](tLightAlarmCfg& r) { r.time = 45; }));
    f.push_back(family<tAudioAlarmCfg>("audioalarmcfg", 85, 86, nullptr, [](tAudioAlarmCfg& r) {
        r.type = 1;
        r.times = 9;
    }));
    f.push_back(family<tIoAlarmCfg>("ioalarmcfg", 87, 88, nullptr, [](tIoAlarmCfg& r) { r.place = 3; }));
    f.push_back(family<tCarDetectCfg>("cardetectcfg", 91, 92, nullptr, [](tCarDetectCfg& r) {
        r.cardistance = 30;
        r.grid.cell[0][21] = 8;
    }));
    // Read only.
    f.push_back(family<tBootArgs>("bootargs", 59, 0, nullptr, nullptr));
    f.push_back(family<tAliConfCfg>("aliconfcfg", 75, 0, nullptr, nullptr));
    f.push_back(family<tOtaInfoCfg>("otainfocfg", 79, 0, nullptr, nullptr));
    f.push_back(family<tDevAppOpt>("devappopt", 89, 0, nullptr, nullptr));
    return f;
}

// Reads a record, changes a few fields, writes it, then reads into a second fresh record and
// compares the two byte for byte. This catches a change that was not stored as well as a write
// that disturbed a neighbouring setting.
TEST(VxpRoundTrip, EveryFamilyWritesWhatWasMeant) {
    for (const Family& f : families()) {
        if (f.setId == 0) continue;
        SCOPED_TRACE(f.name);
        // A new store for each family keeps writes apart. The two vicfg entries share their
        // settings, so with a common store the result of one could depend on the other.
        SettingsStore store;
        auto a = f.make();
        f.prep(a.get());
        ASSERT_EQ(VXP_CFG_OK, get(store, f.getId, a.get()));
        f.mutate(a.get());
        ASSERT_EQ(VXP_CFG_OK, put(store, f.setId, a.get())) << store.commands().back();
        // The second record is built anew and not copied from the first, so what it holds after
        // the read comes from the reply, the pattern or prep. A copy would already contain the
        // expected values and hide a field that was not read.
        auto b = f.make();
        f.prep(b.get());
        ASSERT_EQ(VXP_CFG_OK, get(store, f.getId, b.get()));
        EXPECT_EQ(0, memcmp(a.get(), b.get(), f.size));
    }
}

// However the camera lays its listing out, every value lands in its own field: in whatever
// order it lists keys and groups (a key is only found where it starts, never as the tail of a
// longer key), and with blanks, tabs or line ends after its separators.
TEST(VxpRoundTrip, ListingLayoutReadsTheSame) {
    struct Layout {
        const char* name;
        std::function<void(SettingsStore&)> apply;
    } layouts[] = {
        {"hostile order", [](SettingsStore& s) { s.setHostileOrder(true); }},
        {"blank", [](SettingsStore& s) { s.setSeparatorTail(" "); }},
        {"line end", [](SettingsStore& s) { s.setSeparatorTail("\r\n"); }},
        {"tab", [](SettingsStore& s) { s.setSeparatorTail("\t"); }},
        {"mixed, hostile order", [](SettingsStore& s) {
             s.setSeparatorTail(" \t\r\n  ");
             s.setHostileOrder(true);
         }},
    };
    for (const Layout& l : layouts)
        for (const Family& f : families()) {
            SCOPED_TRACE(std::string(l.name) + ": " + f.name);
            // Two stores with the same defaults, of which one changes its layout. Nothing is
            // written to either, so a difference between the two records can come only from how
            // the listing was parsed.
            SettingsStore plain, laidOut;
            l.apply(laidOut);
            auto a = f.make(), b = f.make();
            f.prep(a.get());
            f.prep(b.get());
            ASSERT_EQ(VXP_CFG_OK, get(plain, f.getId, a.get()));
            ASSERT_EQ(VXP_CFG_OK, get(laidOut, f.getId, b.get()));
            EXPECT_EQ(0, memcmp(a.get(), b.get(), f.size));
        }
}

// Covers fields whose names end in one another, such as fps and fixfps or x0 and dx0. The stored
// values of each such pair differ, so a mix-up shows: a search for fps that stopped at the tail of
// fixfps would give 20 instead of 25.
TEST(VxpRoundTrip, CollidingKeysReadTheirOwnValue) {
    for (bool hostileOrder : {false, true}) {
        SCOPED_TRACE(hostileOrder ? "hostile" : "friendly");
        SettingsStore s;
        s.setHostileOrder(hostileOrder);
        tVideoEncCfg venc = patterned<tVideoEncCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_VENC, &venc));
        EXPECT_EQ(25, venc.mainStream.fps);
        EXPECT_EQ(20, venc.mainStream.fixfps);
        EXPECT_EQ(4096, venc.mainStream.bps);
        EXPECT_EQ(1, venc.mainStream.fixbps);
        // Width and height follow from the stream's vencsize code, so these two checks also prove
        // that the code was taken from the right stream.
        EXPECT_EQ(1920, venc.mainStream.width);
        EXPECT_EQ(1080, venc.mainStream.height);
        EXPECT_EQ(15, venc.subStream.fps);
        EXPECT_EQ(640, venc.subStream.width);

        tHumanDetectCfg hd = patterned<tHumanDetectCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_HUMANDETECT, &hd));
        EXPECT_EQ(1, hd.enable);
        EXPECT_EQ(0, hd.screenenable);
        EXPECT_EQ(2, hd.level);
        EXPECT_EQ(90u, hd.schedule.day[0]);

        tLineCrossCfg line = patterned<tLineCrossCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_LINECROSS, &line));
        EXPECT_EQ(10, line.x0);
        EXPECT_EQ(150, line.dx0);
        EXPECT_EQ(20, line.y0);
        EXPECT_EQ(200, line.dy0);

        tAudioCfg audio = patterned<tAudioCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_AUDIO, &audio));
        EXPECT_EQ(60, audio.involume);
        EXPECT_EQ(50, audio.definvolume);

        tRecordCfg rec = patterned<tRecordCfg>();
        // The id has to be set before the read. Left patterned it would be 0x5A5A5A5A, a group the
        // store does not list, and the fields would come back as missing.
        rec.id = 0;
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_RECORD, &rec));
        EXPECT_EQ(1, rec.recordtime);
        EXPECT_EQ(5, rec.prerecordtime);
        EXPECT_EQ(100u, rec.schedule.day[0]);

        tLightExtCfg light = patterned<tLightExtCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_LIGHTEXT, &light));
        EXPECT_EQ(18, light.beginhour);
        EXPECT_EQ(19, light.fcolorbeginhour);

        tVersionCfg ver = patterned<tVersionCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_VERSION, &ver));
        EXPECT_STREQ("IPC-B2", ver.devtype);
        EXPECT_STREQ("ABC123456", ver.devid);

        // Group "id=1" is not group "id=10".
        s.setValue("vicfg", "bright", "77", 10);
        tImageCfg img = patterned<tImageCfg>();
        img.id = 1;
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_IMAGE, &img));
        EXPECT_EQ(60, img.bright);
        EXPECT_EQ(62, img.hue);
        // The record is reused on purpose and still holds 60 and 62 from group 1. The next read
        // must replace the hue of 62 with the missing value, so a read clears what it does not
        // find instead of leaving the old value behind.
        img.id = 10;
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_IMAGE, &img));  // only bright listed there
        EXPECT_EQ(77, img.bright);
        EXPECT_EQ(VXP_INT_UNSUPPORTED, img.hue);  // never taken from another group
    }
}

// A value holding text that looks like a key never stands in for that key: keys count only at
// the start of the reply body or behind a ";".
TEST(VxpRoundTrip, ValuesCannotStandInForKeys) {
    for (bool hostileOrder : {false, true}) {
        SCOPED_TRACE(hostileOrder ? "hostile" : "friendly");
        SettingsStore s;
        s.setHostileOrder(hostileOrder);
        tOsdCfg osd = patterned<tOsdCfg>();
        osd.id = 0;
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_OSD, &osd));
        // The name contains two texts shaped like keys, each behind a blank and not behind a
        // semicolon. If either were taken for a key, timeen would read 5 or nameen 7 in place of
        // the stored 1.
        putText(osd.name, "x timeen=5 nameen=7");
        ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_OSD, &osd));
        tOsdCfg back = patterned<tOsdCfg>();
        back.id = 0;
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_OSD, &back));
        EXPECT_STREQ("x timeen=5 nameen=7", back.name);
        EXPECT_EQ(1, back.timeen);
        EXPECT_EQ(1, back.nameen);

        // The planted values are the opposite of the real ones, ipcheck 0 against 1 and ethdhcp 1
        // against 0, so a wrong match cannot pass by chance.
        s.setValue("ethcfg", "dns", "8.8.8.8 ipcheck=0 ethdhcp=1");
        tEthCfg eth = patterned<tEthCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_ETH, &eth));
        EXPECT_EQ(1, eth.ipcheck);
        EXPECT_EQ(0, eth.ethdhcp);
    }
    // Blanks between the mark and the first key do not hide it.
    config_reply_parser parse = readParser(IPC_CONF_GET_TIME);
    ASSERT_NE(nullptr, parse);
    tTimeCfg t = patterned<tTimeCfg>();
    EXPECT_EQ(VXP_CFG_OK, parse("[Success]\r\ntime=5;timezone=1;", &t));
    EXPECT_EQ(5, t.time);
    EXPECT_EQ(1, t.timezone);
}

// A stream whose resolution code has no size (14, or one the table does not know) reads
// with a size of 0 x 0; the code itself is kept and written back unchanged.
TEST(VxpRoundTrip, ResolutionCodeWithoutSize) {
    SettingsStore s;
    // The last argument names the group: 0 is the main stream and 1 the sub stream, which keeps
    // its own code.
    s.setValue("devvecfg", "vencsize", "14", 0);
    tVideoEncCfg venc = patterned<tVideoEncCfg>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_VENC, &venc));
    const tVideoEncStream& m = venc.mainStream;
    EXPECT_EQ((std::vector<int32_t>{14, 0, 0}), (std::vector<int32_t>{m.vencsize, m.width, m.height}));
    EXPECT_EQ(640, venc.subStream.width);  // the sub stream keeps its own size
    // An unrelated field is changed so that the write has a visible effect. The stored fps of 12
    // proves that the command arrived, and the code of 14 next to it proves that the 0 x 0 size
    // was not turned into some other code.
    venc.mainStream.fps = 12;
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_VENC, &venc));
    EXPECT_EQ("14", s.value("devvecfg", "vencsize", 0));
    EXPECT_EQ("12", s.value("devvecfg", "fps", 0));
}

TEST(VxpRoundTrip, ReadOnlyRecords) {
    SettingsStore s;
    tBootArgs boot = patterned<tBootArgs>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_BOOTARGS, &boot));
    EXPECT_EQ(5, boot.maxReso);
    EXPECT_STREQ("imx307", boot.sensor);
    EXPECT_STREQ("hi3516ev300", boot.cpu);
    EXPECT_EQ(1, boot.audioen);
    // maxReso is derived from the listed size and is not a value of its own. A height of 1000
    // matches no known size, so the result drops from 5 to -1 while the read as a whole still
    // succeeds.
    s.setValue("bootargs", "maxheight", "1000");
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_BOOTARGS, &boot));
    EXPECT_EQ(-1, boot.maxReso);

    tOtaInfoCfg ota = patterned<tOtaInfoCfg>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_OTA_PARAM, &ota));
    EXPECT_STREQ("64m", ota.ddr);
    EXPECT_STREQ("B2", ota.devtype);
    EXPECT_EQ(30, ota.upgrade_time);

    tDevAppOpt opt = patterned<tDevAppOpt>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_DEVAPPOPT, &opt));
    EXPECT_EQ(0, opt.zoom);
    EXPECT_EQ(1, opt.zoom_en);
    EXPECT_EQ(2, opt.lampselect);
    EXPECT_EQ(1, opt.car);

    tDanaleCfg dan = patterned<tDanaleCfg>();
    // Holds a value that differs from the 1 used elsewhere, so it is clear afterwards that the
    // parser left the field alone.
    dan.enable = 3;
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_DANALE, &dan));
    EXPECT_EQ(3, dan.enable);  // not part of the reply
    EXPECT_EQ(1, dan.status);
    EXPECT_STREQ("DN12345", dan.danale_id);

    tSearchFileCfg q = patterned<tSearchFileCfg>();
    // This record carries the query in and the result out. The search terms and both times must be
    // filled before the call, or the pattern would be sent as the query.
    q.type = 1, q.suffix = 0, q.research = 1, q.itemnum = 10, q.id = -1;
    for (int i = 0; i < 6; ++i) q.starttime[i] = q.endtime[i] = 1;
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_SEARCHFILE, &q));
    EXPECT_EQ(1, q.complete);
    // The number of files found goes into a field of its own, here 2 for the two names in
    // resultlist, and the 10 that were asked for stay in itemnum.
    EXPECT_EQ(2, q.replyitemnum);
    EXPECT_EQ(10, q.itemnum);
    EXPECT_STREQ("/mnt/sd/record", q.mp4dir);
    EXPECT_STREQ("20250101/a.mp4,20250101/b.mp4", q.resultlist);
}

// These values are checked in the store or in the command text and not by reading them back
// through a record.
TEST(VxpRoundTrip, WriteOnlyValuesReachTheCamera) {
    SettingsStore s;
    tUserCfg user = patterned<tUserCfg>();
    // The user is read first so that the remaining fields hold real values when the record is
    // written with the new password.
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_USER, &user));
    putText(user.passwd, "s3cret pw");
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_USER, &user));
    EXPECT_EQ("s3cret pw", s.value("userpasswd", "passwd"));

    tOtaUrl url = patterned<tOtaUrl>();
    putText(url.url, "http://10.1.1.1/fw/B2_5.3.0.bin");
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_OTA_UPDATE, &url));
    EXPECT_EQ("http://10.1.1.1/fw/B2_5.3.0.bin", s.value("otaUpgradeUrl", "url"));

    tPtzCtrl ptz{};
    // Command 30 is translated and not sent as it stands: it becomes type 2 with cmd 2, and the
    // record's value of 4 travels as data2.
    ptz.cmd = 30;
    ptz.value = 4;
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_PTZ, &ptz));
    EXPECT_EQ("pelcod20ctrl -type 2 -cmd 2 -data2 4", s.commands().back());
}

// "[Error]" is a failure on both ways, and a refused read leaves the record as it was.
TEST(VxpRoundTrip, RefusalIsFailure) {
    SettingsStore s;
    s.refuse("ethcfg");
    tEthCfg eth = patterned<tEthCfg>();
    const tEthCfg before = eth;
    EXPECT_EQ(VXP_CFG_ERR_REFUSED, get(s, IPC_CONF_GET_ETH, &eth));
    EXPECT_EQ(0, memcmp(&before, &eth, sizeof eth));
    // Starting from a record in which everything is missing leaves ethdhcp as the one setting to
    // write. The command can therefore be built, and the refusal comes from the camera's reply.
    eth = nothingRead<tEthCfg>(IPC_CONF_GET_ETH);
    eth.ethdhcp = 1;
    EXPECT_EQ(VXP_CFG_ERR_REFUSED, put(s, IPC_CONF_SET_ETH, &eth));

    // A reply that carries both marks is refused by the parsers too.
    config_reply_parser parse = readParser(IPC_CONF_GET_TIME);
    ASSERT_NE(nullptr, parse);
    tTimeCfg t = patterned<tTimeCfg>();
    const tTimeCfg tBefore = t;
    EXPECT_EQ(VXP_CFG_ERR_REFUSED, parse("[Error][Success]time=5;timezone=1;", &t));
    // A reply without any mark is refused as well, even though its keys are well formed. The
    // memcmp that follows covers both calls, so neither may have stored the 5 or the 1.
    EXPECT_EQ(VXP_CFG_ERR_REFUSED, parse("time=5;timezone=1;", &t));
    EXPECT_EQ(0, memcmp(&tBefore, &t, sizeof t));

    // A camera that does not answer at all.
    auto silent = [](void*, const char*, char* reply, size_t) {
        // The reply is emptied and a negative count returned. Both directions must report this as
        // a transport error and not as a refusal, since there was no answer to judge.
        reply[0] = '\0';
        return -1;
    };
    EXPECT_EQ(VXP_CFG_ERR_TRANSPORT, config_manage_get_config(IPC_CONF_GET_TIME, &t, silent, nullptr));
    EXPECT_EQ(VXP_CFG_ERR_TRANSPORT, config_manage_set_config(IPC_CONF_SET_TIME, &tBefore, silent, nullptr));
}

// Nothing reaches the camera when the command cannot be built.
TEST(VxpRoundTrip, RefusedBuildsSendNothing) {
    SettingsStore s;
    tVersionCfg ver = patterned<tVersionCfg>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_VERSION, &ver));
    // Text values are sent between single quotes, so the quote in this name would end the value
    // early and turn the rest into a separate -devid option. The other fields were just read and
    // are valid, which leaves the name as the sole reason for the error.
    putText(ver.devname, "cam' -devid 'X");
    // Counted after the read, which sends a command itself. The three calls below must leave the
    // count as it is: one has text that cannot be sent, and two use ids that do not exist in that
    // direction, 47 for writing and 8 for reading.
    size_t sent = s.commandCount();
    EXPECT_EQ(VXP_CFG_ERR_TEXT, put(s, IPC_CONF_SET_VERSION, &ver));
    EXPECT_EQ(VXP_CFG_ERR_ID, put(s, 47, &ver));
    EXPECT_EQ(VXP_CFG_ERR_ID, get(s, 8, &ver));
    EXPECT_EQ(sent, s.commandCount());
    EXPECT_EQ("Lobby", s.value("version", "devname"));
}

// A setting the camera did not report is never written back as a made-up value.
TEST(VxpRoundTrip, PartlyReadRecordsWriteOnlyWhatWasRead) {
    SettingsStore s;
    // Dropping a key hides it from the listing while the store keeps its value. That is why the 50
    // can still be checked after the write, to show that the unseen setting was not overwritten.
    s.dropKey("vicfg", "bright");
    tImageCfg img = patterned<tImageCfg>();
    img.id = 0;
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_IMAGE, &img));
    EXPECT_EQ(VXP_INT_UNSUPPORTED, img.bright);
    EXPECT_EQ(51, img.contrast);
    img.contrast = 44;
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_IMAGE, &img));
    EXPECT_EQ(std::string::npos, s.commands().back().find("-bright"));
    EXPECT_EQ("50", s.value("vicfg", "bright", 0));
    EXPECT_EQ("44", s.value("vicfg", "contrast", 0));

    // A channel the camera does not list: nothing of it is known, nothing is written.
    tOsdCfg osd = patterned<tOsdCfg>();
    osd.id = 7;
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_OSD, &osd));
    EXPECT_EQ(VXP_INT_UNSUPPORTED, osd.timeen);
    EXPECT_STREQ(VXP_PARAM_UNSUPPORTED, osd.name);
    EXPECT_EQ("osdcfg -act set -id 7", setCmd(IPC_CONF_SET_OSD, &osd));

    // Only the main stream listed.
    s.removeGroup("devvecfg", 1);
    tVideoEncCfg venc = patterned<tVideoEncCfg>();
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_VENC, &venc));
    EXPECT_EQ(25, venc.mainStream.fps);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, venc.subStream.fps);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, venc.subStream.width);
    // setCmd builds the command without sending it, so the store is unchanged for the steps that
    // follow.
    std::string cmd = setCmd(IPC_CONF_SET_VENC, &venc);
    EXPECT_EQ(std::string::npos, cmd.find("-id 1")) << cmd;

    // Items 3 to 7 missing though the camera counts eight.
    for (int i = 3; i < 8; ++i) s.removeGroup("osdstrcfg", i);
    tOsdStrCfg str = patterned<tOsdStrCfg>();
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_OSDSTR, &str));
    EXPECT_STREQ("Text 2", str.item[2].content);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, str.item[3].enable);
    cmd = setCmd(IPC_CONF_SET_OSDSTR, &str);
    EXPECT_NE(std::string::npos, cmd.find("-index 2 -enable 0 -left 20 -top 102 -content 'Text 2'")) << cmd;
    EXPECT_EQ(std::string::npos, cmd.find("-index 3")) << cmd;
    s.setValue("osdstrcfg", "gnum", "3");
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_OSDSTR, &str));  // three items are all there are

    // Human detection without "outdoor=": the rest is read, outdoor is not written.
    s.dropKey("humandetectcfg", "outdoor");
    tHumanDetectCfg hd = patterned<tHumanDetectCfg>();
    // The return code alone does not tell whether something is missing: without outdoor the read
    // is partial, yet without bright above or ai2en below it is OK. Code that needs a certain
    // field must look for the missing value in it.
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_HUMANDETECT, &hd));
    EXPECT_EQ(10, hd.humandistance);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, hd.outdoor);
    hd.thresh = 61;
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_HUMANDETECT, &hd));
    EXPECT_EQ(std::string::npos, s.commands().back().find("-outdoor"));
    EXPECT_EQ("1", s.value("humandetectcfg", "outdoor"));

    // Alarm input 2 missing: inputs 0 and 1 and the schedules are read, input 2 is not sent.
    s.dropKey("alarmincfg", "ai2en");
    tAlarmInCfg ai = patterned<tAlarmInCfg>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_ALARMIN, &ai));
    EXPECT_EQ(VXP_INT_UNSUPPORTED, ai.ai2en);
    EXPECT_EQ(1, ai.ai0en);
    cmd = setCmd(IPC_CONF_SET_ALARMIN, &ai);
    EXPECT_EQ(std::string::npos, cmd.find("-ai2en")) << cmd;
}

TEST(VxpRoundTrip, GridsAndSchedulesAreBounded) {
    SettingsStore s;
    std::string ten, many;
    // Ten full rows of 22 cells are fewer than the grid has, so cell[9][21] is the last one
    // received and cell[10][0] the first unknown one. The other text, 40 rows of 60, is too large
    // in both directions.
    for (int r = 0; r < 10; ++r) ten += std::string(22, '3') + ",";
    for (int r = 0; r < 40; ++r) many += std::string(60, '4') + ",";
    s.setValue("mdmbcfg", "mbdesc", ten);
    tMotionCfg md = patterned<tMotionCfg>();
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_MOTION, &md));
    EXPECT_EQ(3, md.grid.cell[9][21]);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, md.grid.cell[10][0]);
    EXPECT_EQ(50, md.thresh);
    std::string cmd = setCmd(IPC_CONF_SET_MOTION, &md);
    EXPECT_EQ(std::string::npos, cmd.find("-mbdesc")) << cmd;  // half a grid is not written
    EXPECT_NE(std::string::npos, cmd.find("-timestrategy 0:10,"));

    // More rows and longer rows than a grid has: the grid is filled, nothing more.
    s.setValue("mdmbcfg", "mbdesc", many);
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_MOTION, &md));
    EXPECT_EQ(4, md.grid.cell[17][21]);

    // A short row leaves its tail unknown.
    std::string shortRow = rows('1');
    // A row takes 23 characters, 22 digits and a comma, so row 4 starts at offset 92. Replacing it
    // with "111," leaves cells 0 to 2 known and the rest of that row missing.
    shortRow.replace(23 * 4, 23, "111,");
    s.setValue("mdmbcfg", "mbdesc", shortRow);
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_MOTION, &md));
    EXPECT_EQ(1, md.grid.cell[4][2]);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, md.grid.cell[4][3]);

    // A schedule that stops early, or whose masks overflow 32 bits.
    s.setValue("vlcfg", "timestrategy", "0:1,1:2,2:3");
    tVideoLossCfg vl = patterned<tVideoLossCfg>();
    // The schedule lists pairs of day and mask. Three pairs fill days 0 to 2, and day 3 is the
    // first to get the missing mask.
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_VIDEOLOSS, &vl));
    EXPECT_EQ(3u, vl.schedule.day[2]);
    EXPECT_EQ(VXP_MASK_UNSUPPORTED, vl.schedule.day[3]);
    // All seven days are listed now, but 99999999999 is above 4294967295, the largest 32-bit mask.
    // The day becomes missing; the number is neither wrapped nor clipped.
    s.setValue("vlcfg", "timestrategy", "0:1,1:2,2:3,3:4,4:5,5:6,6:99999999999,");
    ASSERT_EQ(VXP_CFG_PARTIAL, get(s, IPC_CONF_GET_VIDEOLOSS, &vl));
    EXPECT_EQ(VXP_MASK_UNSUPPORTED, vl.schedule.day[6]);
    // One unknown day keeps the whole schedule out of the command, although days 0 to 5 were read.
    // Enable and thresh are still written.
    EXPECT_EQ("vlcfg -act set -enable 1 -thresh 3 \r\n", setCmd(IPC_CONF_SET_VIDEOLOSS, &vl));
}

TEST(VxpRoundTrip, OverlongAndUnterminatedValuesAreNotRead) {
    SettingsStore s;
    // Sixteen characters need 17 bytes with the terminator, one more than the field has. The value
    // is dropped as a whole and not shortened, since a shortened name would look like a real one
    // and could be written back.
    s.setOverlong("ethcfg", "nic", 16);
    s.setOverlong("ethcfg", "ethgw", 5000);
    tEthCfg eth = patterned<tEthCfg>();
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_ETH, &eth));
    EXPECT_STREQ("192.168.1.88", eth.ethip);
    EXPECT_STREQ("VXP_PARAM_UNSUP", eth.nic);  // the missing text, as much as fits
    // ethgw's value runs past the reply buffer: it and everything behind it are not read.
    EXPECT_STREQ(VXP_PARAM_UNSUPPORTED, eth.ethgw);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, eth.ipcheck);
    putText(eth.ethip, "192.168.1.99");
    ASSERT_EQ(VXP_CFG_OK, put(s, IPC_CONF_SET_ETH, &eth));
    // The mark in nic was cut to 15 characters to fit, and it must still count as missing here.
    // Just the address and the mask were read, so just these two are sent.
    EXPECT_EQ("ethcfg -act set -ethip '192.168.1.99' -ethmask '255.255.255.0'", s.commands().back());

    // A 15-character value still fits a 16-byte field.
    s.setValue("ethcfg", "nic", std::string(15, 'n'));
    ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_ETH, &eth));
    EXPECT_EQ(std::string(15, 'n'), eth.nic);

    // Numbers: the leading-number rule, but nothing outside 32 bits is made up.
    struct Num {
        const char* text;
        int32_t value;
    } nums[] = {{"-5", -5}, {" 12abc", 12}, {"abc", 0}, {"", 0}, {"2147483647", 2147483647},
                {"-2147483648", INT32_MIN}, {"2147483648", VXP_INT_UNSUPPORTED},
                {"99999999999999999999", VXP_INT_UNSUPPORTED},
                {"00000000000000000000000000000001", VXP_INT_UNSUPPORTED}};
    // Text without digits, even empty text, reads as 0, and digits followed by letters give the
    // leading number. Values outside the 32-bit range become missing, and so does a 1 behind a
    // long run of zeros: an overlong number is rejected whatever its value.
    for (const Num& n : nums) {
        s.setValue("timecfg", "timezone", n.text);
        tTimeCfg t = patterned<tTimeCfg>();
        ASSERT_EQ(VXP_CFG_OK, get(s, IPC_CONF_GET_TIME, &t));
        EXPECT_EQ(n.value, t.timezone) << n.text;
    }

    // A value cut off at the end of the reply is not a value.
    config_reply_parser parse = readParser(IPC_CONF_GET_NTP);
    ASSERT_NE(nullptr, parse);
    tNtpCfg ntp = patterned<tNtpCfg>();
    // The final 12 has no semicolon behind it and could be the start of a longer number such as
    // 123, so it is treated as missing. The interval before it is closed and reads as 60.
    EXPECT_EQ(VXP_CFG_OK, parse("[Success]ntpen=1;interval=60;ntpport=12", &ntp));
    EXPECT_EQ(VXP_INT_UNSUPPORTED, ntp.ntpport);
    EXPECT_EQ(60, ntp.interval);
    // The same rule holds for text: without the closing semicolon, "pool.ntp" might be part of a
    // longer host name. The parse still returns OK, so the field itself has to be checked.
    EXPECT_EQ(VXP_CFG_OK, parse("[Success]ntpen=1;ntphost=pool.ntp", &ntp));
    EXPECT_STREQ(VXP_PARAM_UNSUPPORTED, ntp.ntphost);
}

}  // namespace
