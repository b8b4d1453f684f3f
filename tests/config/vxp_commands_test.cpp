// Command texts as the cameras expect them, the refusal of ids and texts that must not be sent,
// and the small lookups of the framework.
#include <gtest/gtest.h>

#include "config_test_util.h"

using namespace cfgtest;

namespace {

// The reads listed here take nullptr as their record, since the id alone fixes the text. The file
// search differs: its query is built from the record and is refused without one, see SearchQuery.
TEST(VxpCommands, ReadCommandsNameTheConfiguration) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {1, "osdcfg -act list"},          {3, "vicfg -act list"},
        {5, "devvecfg -act list"},        {9, "audiocfg -act list"},
        {11, "timecfg -act list"},        {15, "ethcfg -act list"},
        {23, "devrecordcfg -act list"},   {29, "mdmbcfg -act list"},
        {35, "alarmincfg -act list"},     {43, "humandetectcfg -act list"},
        {49, "version -act list"},        {59, "bootargs -act list"},
        {61, "aeawbblccfg -act list"},    {75, "aliconfcfg -act list"},
        {79, "otainfocfg -act list"},     {89, "devappopt -act list"},
        {93, "ca2cardetectcfg -act list"},
    };
    for (const Case& c : cases) {
        // The buffer starts as "junk" and parse as null, so a builder that returned VXP_CFG_OK
        // without filling them in would fail the checks below.
        char cmd[VXP_CMD_SIZE] = "junk";
        config_reply_parser parse = nullptr;
        EXPECT_EQ(VXP_CFG_OK, config_manage_get_cmd(c.id, cmd, &parse, nullptr)) << c.id;
        EXPECT_STREQ(c.text, cmd);
        EXPECT_NE(nullptr, parse) << c.id;
    }
}

// An id without a command is an error before anything is sent, never an empty command
// reported as success.
TEST(VxpCommands, IdsWithoutCommandAreRefused) {
    // Ids such as 2 and 28 are refused as reads, and so are ids that fit neither direction, such
    // as 0, -1 and 1000. A valid write id must not fall through to some read text.
    const int noRead[] = {0, -1, 2, 8, 19, 21, 27, 45, 47, 48, 60, 63, 64, 77, 78, 80, 90, 95, 1000};
    for (int id : noRead) {
        char cmd[VXP_CMD_SIZE] = "junk";
        // Starts as a non-null value that is never called. Only a refusal that clears the pointer
        // passes the check, so a caller cannot go on to parse a reply with a stale parser.
        config_reply_parser parse = reinterpret_cast<config_reply_parser>(1);
        // A record is supplied so that VXP_CFG_ERR_ID can only be about the id, not about a
        // missing record.
        tOsdCfg rec = patterned<tOsdCfg>();
        EXPECT_EQ(VXP_CFG_ERR_ID, config_manage_get_cmd(id, cmd, &parse, &rec)) << id;
        EXPECT_STREQ("", cmd);
        EXPECT_EQ(nullptr, parse);
    }
    // Some of these do have a read command: 1 lists osdcfg, 49 + 10 = 59 lists bootargs and 79
    // lists otainfocfg. Being readable does not make an id writable.
    const int noWrite[] = {0, -2, 1, 7, 8, 20, 22, 28, 46, 49 + 10, 63, 76, 79, 90, 96};
    for (int id : noWrite) {
        tOsdCfg rec = patterned<tOsdCfg>();
        int err = 0;
        EXPECT_EQ("", setCmd(id, &rec, &err)) << id;
        EXPECT_EQ(VXP_CFG_ERR_ID, err) << id;
    }
}

TEST(VxpCommands, WriteLeavesOutWhatWasNotRead) {
    // A record from nothingRead holds the unsupported marker in its integers, and the writer skips
    // fields that hold it. The camera is therefore sent just the two values set here, and settings
    // that were never read are not overwritten.
    tEthCfg eth = nothingRead<tEthCfg>(IPC_CONF_GET_ETH);
    EXPECT_EQ(VXP_INT_UNSUPPORTED, eth.ethdhcp);
    putText(eth.ethip, "192.168.1.10");
    eth.ethdhcp = 0;
    EXPECT_EQ("ethcfg -act set -ethip '192.168.1.10' -ethdhcp 0", setCmd(IPC_CONF_SET_ETH, &eth));

    tImageCfg img = nothingRead<tImageCfg>(IPC_CONF_GET_IMAGE);
    img.bright = 5;
    // An id of -1 leaves out -id, while 0 is a real id and is sent. A check that treated zero as
    // unset would lose it.
    img.id = -1;
    EXPECT_EQ("vicfg -act set -bright 5", setCmd(IPC_CONF_SET_IMAGE, &img));
    img.id = 0;
    EXPECT_EQ("vicfg -act set -id 0 -bright 5", setCmd(IPC_CONF_SET_IMAGE, &img));
    // Both image writes share one record, and the id picks which fields go out. bright is still 5
    // here, yet the gain command does not carry it.
    img.gain = 1;
    img.stren = 2;
    img.brightlevel = 3;
    EXPECT_EQ("vicfg -act set -id 0 -gain 1 -stren 2 -brightlevel 3",
              setCmd(IPC_CONF_SET_IMAGE_GAIN, &img));

    tUserCfg user = nothingRead<tUserCfg>(IPC_CONF_GET_USER);
    putText(user.user, "admin");
    // The marker text stands for a password that was not read. It must drop the parameter,
    // otherwise the marker itself would be set as the password.
    putText(user.passwd, VXP_PARAM_UNSUPPORTED);
    user.group = 1;
    EXPECT_EQ("userpasswd -act set -user 'admin' -group 1", setCmd(IPC_CONF_SET_USER, &user));

    tOsdCfg osd = nothingRead<tOsdCfg>(IPC_CONF_GET_OSD);
    osd.id = -1;
    // An empty text is a value, unlike the marker: it goes out as '' and is not skipped.
    putText(osd.name, "");
    EXPECT_EQ("osdcfg -act set -name ''", setCmd(IPC_CONF_SET_OSD, &osd));

    tMotionCfg md = nothingRead<tMotionCfg>(IPC_CONF_GET_MOTION);
    md.thresh = 5;
    fillGrid(md.grid, 0);
    // Day i gets the start value plus i, so a start of 1 gives 0:1 up to 6:7. Different values per
    // day show up a swapped or repeated day.
    fillSchedule(md.schedule, 1);
    EXPECT_EQ("mdmbcfg -act set -thresh 5 -mbdesc " + rows() +
                  " -timestrategy 0:1,1:2,2:3,3:4,4:5,5:6,6:7,;",
              setCmd(IPC_CONF_SET_MOTION, &md));
    // A grid or schedule that was not read whole is not sent either.
    md.grid.cell[17][21] = VXP_INT_UNSUPPORTED;
    // One unread day is enough to drop -timestrategy, just as one unread cell drops -mbdesc. The
    // command still succeeds with the threshold alone, because sending a marker as a mask would
    // change the camera's setting.
    md.schedule.day[6] = VXP_MASK_UNSUPPORTED;
    EXPECT_EQ("mdmbcfg -act set -thresh 5", setCmd(IPC_CONF_SET_MOTION, &md));

    tVideoEncCfg venc = nothingRead<tVideoEncCfg>(IPC_CONF_GET_VENC);
    venc.mainStream.fps = 25;
    venc.mainStream.standard = 1;  // never sent
    EXPECT_EQ("devvecfg -act set -id 0 -fps 25", setCmd(IPC_CONF_SET_VENC, &venc));
    // The main stream goes out as id 0 and the sub stream as id 1, each followed by its own
    // fields. While the sub stream had nothing to send, its -id 1 was left out as well, as the
    // text above shows.
    venc.subStream.bps = 512;
    EXPECT_EQ("devvecfg -act set -id 0 -fps 25 -id 1 -bps 512", setCmd(IPC_CONF_SET_VENC, &venc));
}

TEST(VxpCommands, FixedFormsAndEndings) {
    tRecordCfg rec = patterned<tRecordCfg>();
    // The id also picks the name of the schedule parameter: with id 2 it is -schedule2, and with
    // -1 both the id and the suffix go, leaving -schedule.
    rec.id = 2;
    rec.recordtime = 1;
    rec.filetime = 2;
    rec.diskstrategy = 3;
    rec.rcrdchn = 4;
    rec.prerecorden = 5;
    rec.prerecordtime = 6;
    fillSchedule(rec.schedule, 1);
    EXPECT_EQ("devrecordcfg -act set -id 2 -recordtime 1 -filetime 2 -diskstrategy 3 -schedule2 "
              "0:1,1:2,2:3,3:4,4:5,5:6,6:7 -rcrdchn 4 -prerecorden 5 -prerecordtime 6",
              setCmd(IPC_CONF_SET_RECORD, &rec));
    rec.id = -1;
    EXPECT_EQ("devrecordcfg -act set -recordtime 1 -filetime 2 -diskstrategy 3 -schedule "
              "0:1,1:2,2:3,3:4,4:5,5:6,6:7 -rcrdchn 4 -prerecorden 5 -prerecordtime 6",
              setCmd(IPC_CONF_SET_RECORD, &rec));

    // What follows the last schedule entry depends on the command: ", \r\n" here, nothing for
    // vgline, a bare comma for followcfg and ",;" for humandetectcfg. Keep these endings exactly
    // when schedule code is shared between commands.
    tVideoLossCfg vl = patterned<tVideoLossCfg>();
    vl.enable = 1;
    vl.thresh = 3;
    fillSchedule(vl.schedule, 1);
    EXPECT_EQ("vlcfg -act set -enable 1 -thresh 3 -timestrategy 0:1,1:2,2:3,3:4,4:5,5:6,6:7, \r\n",
              setCmd(IPC_CONF_SET_VIDEOLOSS, &vl));

    tLineCrossCfg line = nothingRead<tLineCrossCfg>(IPC_CONF_GET_LINECROSS);
    // A negative coordinate is an ordinary value. Only the unsupported marker leaves a field out,
    // so a test for "below zero" would be wrong here.
    line.dx0 = -5;
    fillSchedule(line.schedule, 1);
    EXPECT_EQ("vgline -act set -dx0 -5 -timestrategy 0:1,1:2,2:3,3:4,4:5,5:6,6:7",
              setCmd(IPC_CONF_SET_LINECROSS, &line));

    tFollowCfg follow = nothingRead<tFollowCfg>(IPC_CONF_GET_FOLLOW);
    follow.idle = 9;
    fillSchedule(follow.schedule, 1);
    EXPECT_EQ("followcfg -act set -idle 9 -timestrategy 0:1,1:2,2:3,3:4,4:5,5:6,6:7,",
              setCmd(IPC_CONF_SET_FOLLOW, &follow));

    tHumanDetectCfg hd = patterned<tHumanDetectCfg>();
    hd.enable = 1, hd.screenenable = 0, hd.thresh = 2, hd.humandistance = 3, hd.drag = 4;
    hd.outdoor = 5;
    // Cells are written as digits, so a grid filled with 7 gives rows of '7'. A value other than 0
    // or 1 shows that the number itself is sent and not just an on/off state.
    fillGrid(hd.grid, 7);
    fillSchedule(hd.schedule, 1);
    EXPECT_EQ("humandetectcfg -act set -enable 1 -screenenable 0 -thresh 2 -humandistance 3 "
              "-drag 4 -outdoor 5 -mbdesc " + rows('7') +
                  " -timestrategy 0:1,1:2,2:3,3:4,4:5,5:6,6:7,;",
              setCmd(IPC_CONF_SET_HUMANDETECT, &hd));

    tAlarmInCfg ai = patterned<tAlarmInCfg>();
    ai.ai0en = 1, ai.ai1en = 0, ai.ai2en = 1, ai.ai3en = 0;
    // The four start values lie ten apart, so each entry tells which schedule it came from: 2:22
    // can only be day 2 of schedule2. The ",; \r\n" ending comes once, after the last schedule.
    fillSchedule(ai.schedule0, 0);
    fillSchedule(ai.schedule1, 10);
    fillSchedule(ai.schedule2, 20);
    fillSchedule(ai.schedule3, 30);
    EXPECT_EQ("alarmincfg -act set -ai0en 1 -ai1en 0 -ai2en 1 -ai3en 0 "
              "-timestrategy0 0:0,1:1,2:2,3:3,4:4,5:5,6:6, "
              "-timestrategy1 0:10,1:11,2:12,3:13,4:14,5:15,6:16, "
              "-timestrategy2 0:20,1:21,2:22,3:23,4:24,5:25,6:26, "
              "-timestrategy3 0:30,1:31,2:32,3:33,4:34,5:35,6:36,; \r\n",
              setCmd(IPC_CONF_SET_ALARMIN, &ai));

    tOtaUrl url = patterned<tOtaUrl>();
    putText(url.url, "http://10.0.0.2/fw.bin");
    EXPECT_EQ("otaUpgradeUrl -act set -url 'http://10.0.0.2/fw.bin'",
              setCmd(IPC_CONF_SET_OTA_UPDATE, &url));

    // Each item is introduced by its -index, and the parameters after it belong to that item, so
    // their order matters. Item 3 gives -index 3 -enable 1 -left 3 -top 6 -content 't3'.
    tOsdStrCfg str = patterned<tOsdStrCfg>();
    str.size = 24;
    str.font = 1;
    std::string expect = "osdstrcfg -act set -size 24 -font 1";
    for (int i = 0; i < VXP_OSDSTR_ITEMS; ++i) {
        str.item[i].enable = i % 2;
        str.item[i].left = i;
        str.item[i].top = 2 * i;
        putText(str.item[i].content, "t" + std::to_string(i));
        expect += " -index " + std::to_string(i) + " -enable " + std::to_string(i % 2) + " -left " +
                  std::to_string(i) + " -top " + std::to_string(2 * i) + " -content 't" +
                  std::to_string(i) + "'";
    }
    EXPECT_EQ(expect, setCmd(IPC_CONF_SET_OSDSTR, &str));

    char cmd[VXP_CMD_SIZE];
    EXPECT_EQ(0, config_build_restart(cmd));
    EXPECT_STREQ("sysctrl -act set -cmd 0 \r\n", cmd);
    EXPECT_EQ(0, config_build_sysctrl_cmd1(cmd));
    EXPECT_STREQ("sysctrl -act set -cmd 1 \r\n", cmd);
    EXPECT_EQ(0, config_build_factory_reset(cmd));
    EXPECT_STREQ("sysctrl -act set -cmd 2 \r\n", cmd);
    // The unsupported third value is left out between -arben and -arbweek. This command shares the
    // sysctrl name with the three above but has neither -cmd nor the closing line break.
    tAutoRebootCfg reboot{16, 1, VXP_INT_UNSUPPORTED, 3};
    EXPECT_EQ(0, config_build_autoreboot(cmd, &reboot));
    EXPECT_STREQ("sysctrl -act set -arben 1 -arbweek 3", cmd);
}

TEST(VxpCommands, SearchQuery) {
    tSearchFileCfg q = patterned<tSearchFileCfg>();
    // The type is translated on its way out: 2 in the record becomes -type 3 in the query. An id
    // of -1 is left out, as in the writes.
    q.type = 2, q.suffix = 0, q.research = 1, q.itemnum = 20, q.id = -1;
    // Year, month, day, hour, minute, second. The query pads them to two digits, so 3, 4, 5
    // becomes 03:04:05, and puts the times in double quotes where the write commands use single
    // ones.
    const int32_t start[6] = {2025, 1, 2, 3, 4, 5}, end[6] = {2025, 1, 2, 23, 59, 59};
    memcpy(q.starttime, start, sizeof start);
    memcpy(q.endtime, end, sizeof end);
    char cmd[VXP_CMD_SIZE];
    config_reply_parser parse = nullptr;
    ASSERT_EQ(VXP_CFG_OK, config_manage_get_cmd(IPC_CONF_GET_SEARCHFILE, cmd, &parse, &q));
    EXPECT_STREQ("searchfilecfg -act list -research 1 -type 3 -suffix 0 -starttime "
                 "\"2025-01-02 03:04:05\" -endtime \"2025-01-02 23:59:59\" -itemnum 20",
                 cmd);
    q.id = 0;
    q.type = 7;  // unknown types go out as 0
    ASSERT_EQ(VXP_CFG_OK, config_manage_get_cmd(IPC_CONF_GET_SEARCHFILE, cmd, &parse, &q));
    // 50 is the length of this prefix including its last space, which makes sure that the type is
    // 0 alone and not the first digit of a longer number.
    EXPECT_EQ(0, strncmp(cmd, "searchfilecfg -act list -id 0 -research 1 -type 0 ", 50)) << cmd;
    // The query comes from the record: without one there is nothing to send.
    EXPECT_EQ(VXP_CFG_ERR_ID, config_manage_get_cmd(IPC_CONF_GET_SEARCHFILE, cmd, &parse, nullptr));
    // The same parse variable went through the two successful calls above, so null here means that
    // the refusal cleared it.
    EXPECT_EQ(nullptr, parse);
}

TEST(VxpCommands, PtzTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {1, "pelcod20ctrl -type 1 -cmd 1 -data2 32"},
        {7, "pelcod20ctrl -type 1 -cmd 4 -data1 32"},
        {9, "pelcod20ctrl -type 1 -cmd 7 -data1 32 -data2 32"},
        {15, "pelcod20ctrl -type 1 -cmd 6 -data1 32 -data2 32"},
        {2, "pelcod20ctrl -type 1 -cmd 9"},
        {16, "pelcod20ctrl -type 1 -cmd 9"},
        {17, "pelcod20ctrl -type 1 -cmd 10"},
        {20, "pelcod20ctrl -type 1 -cmd 12"},
        {23, "pelcod20ctrl -type 1 -cmd 13"},
        {24, "pelcod20ctrl -type 1 -cmd 15"},
        {27, "pelcod20ctrl -type 1 -cmd 17"},
        {28, "pelcod20ctrl -type 1 -cmd 18"},
        {29, "pelcod20ctrl -type 2 -cmd 1 -data2 6"},
        {34, "pelcod20ctrl -type 3 -cmd 3 -data2 6"},
        {35, "pelcod20ctrl -type 5 -cmd 1 -data2 6"},
        {39, "pelcod20ctrl -type 5 -cmd 5 -data2 6"},
        {40, "pelcod20ctrl -type 4 -cmd 1 -data2 6"},
        {44, "pelcod20ctrl -type 4 -cmd 5 -data2 6"},
        {45, "pelcod20ctrl -type 4 -cmd 7 -data1 32 -data2 6"},
        {46, "pelcod20ctrl -type 6 -cmd 1"},
        {47, "pelcod20ctrl -type 6 -cmd 2 -data2 6"},
        {51, "pelcod20ctrl -type 6 -cmd 6 -data2 6"},
    };
    for (const Case& c : cases) {
        tPtzCtrl p{};
        p.cmd = c.code;
        // Speed and value differ so that the text shows which one was used. Code 1 puts the speed
        // 32 in -data2, code 7 in -data1 and code 9 in both; code 47 puts the value 6 in -data2,
        // and code 45 sends speed and value together.
        p.speed = 32;
        p.value = 6;
        EXPECT_EQ(c.text, setCmd(IPC_CONF_SET_PTZ, &p)) << c.code;
    }
    // 0 and 52 lie just outside the codes 1 and 51 accepted above. An unknown code gives
    // VXP_CFG_ERR_ID although the configuration id is valid, because no command text exists for
    // it.
    for (int code : {0, -1, 52, 1000}) {
        tPtzCtrl p{};
        p.cmd = code;
        int err = 0;
        EXPECT_EQ("", setCmd(IPC_CONF_SET_PTZ, &p, &err));
        EXPECT_EQ(VXP_CFG_ERR_ID, err) << code;
    }
}

// A camera name must never inject parameters: text that would end the quoted value, start a
// comment or a new command, or carry control characters is refused and nothing is built.
TEST(VxpCommands, TextsThatBreakFramingAreRefused) {
    // The seventh text shows why quotes are refused: put between quotes it would read -name ''
    // -ethdhcp 1 -x '' and set another parameter. The last two hold the markers by which
    // config_reply_result tells success from error.
    const char* bad[] = {"it's", "a#b", "x;reboot", "line\nbreak", "tab\there", "del\x7f",
                         "' -ethdhcp 1 -x '", "name [Error]", "[Success]"};
    for (const char* text : bad) {
        tOsdCfg osd = nothingRead<tOsdCfg>(IPC_CONF_GET_OSD);
        osd.id = 0;
        osd.timeen = 1;
        putText(osd.name, text);
        int err = 0;
        EXPECT_EQ("", setCmd(IPC_CONF_SET_OSD, &osd, &err)) << text;
        EXPECT_EQ(VXP_CFG_ERR_TEXT, err) << text;

        // The appender is checked on its own too: it reports the same error and leaves the text
        // built so far as it was, with no half-written parameter.
        char cmd[VXP_CMD_SIZE] = "version -act set";
        EXPECT_EQ(VXP_CFG_ERR_TEXT, config_add_str_param(cmd, "devname", text));
        EXPECT_STREQ("version -act set", cmd);
        EXPECT_FALSE(config_text_is_safe(text));
    }
    // Double quotes, backslashes and ordinary brackets may pass, because values are enclosed in
    // single quotes and just the reply markers are special. "[Lobby]" is fine where "[Error]" is
    // not.
    EXPECT_TRUE(config_text_is_safe("Front door (2) - east, \"B\" = ok/\\ [Lobby]"));
}

TEST(VxpCommands, BuildersKnowTheirCapacity) {
    // Eight long item texts do not fit one command: refused whole, never cut.
    tOsdStrCfg str = patterned<tOsdStrCfg>();
    // The eight contents alone come to 8 * 127 = 1016 characters, before names and quotes. Each
    // text is valid by itself, so the error has to be VXP_CFG_ERR_SPACE and not VXP_CFG_ERR_TEXT.
    str.size = 1, str.font = 1;
    for (auto& it : str.item) {
        it.enable = it.left = it.top = 1;
        putText(it.content, std::string(127, 'c'));
    }
    int err = 0;
    EXPECT_EQ("", setCmd(IPC_CONF_SET_OSDSTR, &str, &err));
    EXPECT_EQ(VXP_CFG_ERR_SPACE, err);

    tTimeCfg t{12, 1765540000, 8};
    // 45 characters: 46 bytes hold them with the zero, 45 do not.
    char small[45];
    // On failure the buffer is left as an empty string, so a caller that misses the error has no
    // cut command to send.
    EXPECT_EQ(VXP_CFG_ERR_SPACE, config_manage_set_cmd(IPC_CONF_SET_TIME, small, &t, sizeof small));
    EXPECT_STREQ("", small);
    char exact[46];
    EXPECT_EQ(VXP_CFG_OK, config_manage_set_cmd(IPC_CONF_SET_TIME, exact, &t, sizeof exact));
    EXPECT_STREQ("timecfg -act set -time 1765540000 -timezone 8", exact);

    // "osdcfg -act list" needs 16 characters and a zero. The read side must fail in the same way
    // as the write side and hand back no parser.
    char tiny[8];
    config_reply_parser parse = nullptr;
    EXPECT_EQ(VXP_CFG_ERR_SPACE, config_manage_get_cmd(IPC_CONF_GET_OSD, tiny, &parse, nullptr, sizeof tiny));
    EXPECT_EQ(nullptr, parse);

    // A text field without its terminating zero is not read past its width.
    tNtpCfg ntp = patterned<tNtpCfg>();
    ntp.ntpen = 1, ntp.ntpport = 123, ntp.interval = 60;
    memset(ntp.ntphost, 'h', sizeof ntp.ntphost);
    EXPECT_EQ("", setCmd(IPC_CONF_SET_NTP, &ntp, &err));
    EXPECT_EQ(VXP_CFG_ERR_TEXT, err);

    // Grid cells are single digits.
    tCarDetectCfg car = patterned<tCarDetectCfg>();
    car.enable = car.screenenable = car.thresh = car.cardistance = 1;
    fillGrid(car.grid, 1);
    fillSchedule(car.schedule, 1);
    // 10 would take two places where the grid has one. Unlike an unread cell, which quietly drops
    // the grid, a value out of range fails the whole command.
    car.grid.cell[3][4] = 10;
    EXPECT_EQ("", setCmd(IPC_CONF_SET_CARDETECT, &car, &err));
    EXPECT_EQ(VXP_CFG_ERR_TEXT, err);
}

TEST(VxpCommands, ParamAppenders) {
    char cmd[VXP_CMD_SIZE] = "timecfg -act set";
    // Skipping an unsupported value returns 0 like a real append, so a chain of appends can treat
    // any non-zero result as an error. -12 is a real timezone and is kept.
    EXPECT_EQ(0, config_add_int_param(cmd, "time", VXP_INT_UNSUPPORTED));
    EXPECT_EQ(0, config_add_int_param(cmd, "timezone", -12));
    EXPECT_EQ(0, config_add_str_param(cmd, "x", VXP_PARAM_UNSUPPORTED));
    EXPECT_EQ(0, config_add_str_param(cmd, "y", "v w"));
    EXPECT_STREQ("timecfg -act set -timezone -12 -y 'v w'", cmd);
    char small[20] = "timecfg -act set";
    // The 16 characters present plus the 12 of " -timezone 8" need 29 bytes with the zero, and
    // there are 20. The appender keeps the earlier text, whereas config_manage_set_cmd empties its
    // buffer.
    EXPECT_EQ(VXP_CFG_ERR_SPACE, config_add_int_param(small, "timezone", 8, sizeof small));
    EXPECT_STREQ("timecfg -act set", small);
}

TEST(VxpCommands, ResolutionTables) {
    struct Case {
        int code, w, h;
    } sizes[] = {{0, 176, 144}, {5, 1920, 1080}, {9, 2048, 1536}, {13, 2560, 1920},
                 {14, 0, 0},    {15, 3840, 2160}, {16, 3072, 2048}, {17, 0, 0}, {-1, 0, 0}};
    for (const Case& c : sizes) {
        // The -7 values prove that both numbers are written even for unknown codes: 14, 17 and -1
        // still return 0 and give a size of 0 by 0, so callers must look at the size and not at
        // the result.
        int size[2] = {-7, -7};
        EXPECT_EQ(0, config_resolution_size(c.code, size));
        EXPECT_EQ(c.w, size[0]) << c.code;
        EXPECT_EQ(c.h, size[1]) << c.code;
    }
    struct Height {
        int h, code;
    } heights[] = {{144, 0}, {180, 10}, {240, 6}, {288, 1}, {360, 11}, {480, 7},
                   {576, 2}, {720, 3},  {960, 8}, {1080, 5}, {1200, 4}, {1296, 9},
                   {1536, 9}, {1440, 12}, {1920, 13}, {2048, 16}, {2160, 15}, {1000, -1}, {0, -1}};
    // The two tables are not inverses: height 1296 gives code 9, but code 9 gives 2048 by 1536.
    // Heights must match exactly, so 1000 gives -1 and is not rounded to 960.
    for (const Height& c : heights) EXPECT_EQ(c.code, config_resolution_code(c.h)) << c.h;
}

TEST(VxpCommands, ReplyClassification) {
    EXPECT_EQ(-3, config_reply_result(""));
    EXPECT_EQ(-3, config_reply_result(nullptr));
    EXPECT_EQ(-1, config_reply_result("[Error]"));
    // An error marker wins even when it comes after a success marker and data. A reply with
    // neither marker gives 0, which is distinct from the -3 for an empty or null one.
    EXPECT_EQ(-1, config_reply_result("[Success]a=1;[Error]"));
    EXPECT_EQ(1, config_reply_result("[Success]a=1;"));
    EXPECT_EQ(0, config_reply_result("hello"));
}

}  // namespace
