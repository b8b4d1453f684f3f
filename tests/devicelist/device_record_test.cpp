// The device record and its merge, and the defaults of the table messages.
#include <gtest/gtest.h>

#include <QMetaType>

#include <cstring>

#include "tablemessages.h"

namespace {

using IntField = int tVBatchInformation::*;
using TextField = QString tVBatchInformation::*;

// Every field, listed here independently of the code so a field that Merge forgets shows.
const std::vector<std::pair<const char *, IntField>> kIntFields = {
    {"nLinkMode", &tVBatchInformation::nLinkMode},       {"eDevicetype", &tVBatchInformation::eDevicetype},
    {"nPort", &tVBatchInformation::nPort},               {"nChannel", &tVBatchInformation::nChannel},
    {"nNetType", &tVBatchInformation::nNetType},         {"nMaxHeight", &tVBatchInformation::nMaxHeight},
    {"nHumanDetect", &tVBatchInformation::nHumanDetect}, {"nIPAdaptive", &tVBatchInformation::nIPAdaptive},
    {"nDHCP", &tVBatchInformation::nDHCP},               {"nWifiDHCP", &tVBatchInformation::nWifiDHCP},
    {"nLightType", &tVBatchInformation::nLightType},     {"nAudioIn", &tVBatchInformation::nAudioIn},
    {"nPTZ", &tVBatchInformation::nPTZ},                 {"nFetchCount", &tVBatchInformation::nFetchCount},
    {"nOffLinNumber", &tVBatchInformation::nOffLinNumber}, {"nRebooting", &tVBatchInformation::nRebooting},
};

// The name in each pair is used twice: Filled builds the field's value from it, and the tests
// print it to say which field failed. A text field added to the record must be added here too,
// otherwise Filled leaves it unset and Same cannot see a difference in it.
const std::vector<std::pair<const char *, TextField>> kTextFields = {
    {"sDeviceID", &tVBatchInformation::sDeviceID},     {"sP2PID", &tVBatchInformation::sP2PID},
    {"sIP", &tVBatchInformation::sIP},                 {"sName", &tVBatchInformation::sName},
    {"sMAC", &tVBatchInformation::sMAC},               {"sPlatform", &tVBatchInformation::sPlatform},
    {"sGateway", &tVBatchInformation::sGateway},       {"sMask", &tVBatchInformation::sMask},
    {"sSolution", &tVBatchInformation::sSolution},     {"sWifiIP", &tVBatchInformation::sWifiIP},
    {"sStatus", &tVBatchInformation::sStatus},         {"sOnlineTime", &tVBatchInformation::sOnlineTime},
    {"sKernel", &tVBatchInformation::sKernel},         {"sCPU", &tVBatchInformation::sCPU},
    {"sSensor", &tVBatchInformation::sSensor},         {"sDevType", &tVBatchInformation::sDevType},
};

// A record with every field set to a value of its own (i distinguishes two such records).
tVBatchInformation Filled(int i) {
    // The integers run on from 100 * i. With the 16 entries of kIntFields, Filled(1) gives 101 to
    // 116 and Filled(2) gives 201 to 216, so a merge that mixed up two fields would show in Same,
    // and no field holds 0 or -1.
    tVBatchInformation r;
    int n = 100 * i;
    for (const auto &f : kIntFields)
        r.*(f.second) = ++n;
    // The text joins the field's name and i, so sName of Filled(2) is "sName-2". No two fields and
    // no two records share a text.
    for (const auto &f : kTextFields)
        r.*(f.second) = QString("%1-%2").arg(f.first).arg(i);
    // cfgSize is the marker by which Merge judges a block, so each block gets one. Besides the
    // marker, one value that depends on i is enough, because SameBlocks compares whole blocks.
    r.osd.cfgSize = sizeof r.osd;
    r.osd.timeleft = i;
    // Both words have the same length, so the two names differ only in their letters and leave the
    // same zero bytes behind them for memcmp.
    strcpy(r.osd.name, i == 1 ? "one" : "two");
    r.osdStyle.cfgSize = sizeof r.osdStyle;
    r.osdStyle.font = i;
    r.osdString.cfgSize = sizeof r.osdString;
    r.osdString.item[3].top = i;
    r.human.cfgSize = sizeof r.human;
    r.human.screenenable = i;
    return r;
}

// memcmp also compares padding and whatever follows the end of a text. That works here because the
// blocks start as all zero bytes, which NewRecordHasNoValues checks, and are then set in the same
// way or copied.
bool SameBlocks(const tVBatchInformation &a, const tVBatchInformation &b) {
    return memcmp(&a.osd, &b.osd, sizeof a.osd) == 0 && memcmp(&a.osdStyle, &b.osdStyle, sizeof a.osdStyle) == 0 &&
           memcmp(&a.osdString, &b.osdString, sizeof a.osdString) == 0 &&
           memcmp(&a.human, &b.human, sizeof a.human) == 0;
}

// Only the fields in the two tables and the four blocks take part, so a field left out of the
// tables could differ without turning this false.
bool Same(const tVBatchInformation &a, const tVBatchInformation &b) {
    for (const auto &f : kIntFields)
        if (a.*(f.second) != b.*(f.second))
            return false;
    for (const auto &f : kTextFields)
        if (a.*(f.second) != b.*(f.second))
            return false;
    return SameBlocks(a, b);
}

// Looks at raw bytes, so padding must be zero as well as the members. That is what lets SameBlocks
// compare fresh blocks with memcmp.
bool AllZero(const void *block, size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

}  // namespace

// These defaults are what Merge takes as "not set". The other tests rely on them: they set one
// field of a fresh record and expect all the others to be left alone.
TEST(DeviceRecord, NewRecordHasNoValues) {
    const tVBatchInformation r;
    for (const auto &f : kIntFields)
        EXPECT_EQ(r.*(f.second), -1) << f.first;
    for (const auto &f : kTextFields) {
        EXPECT_TRUE((r.*(f.second)).isEmpty()) << f.first;
        // A default-constructed QString is null as well as empty, so the record has to give its
        // texts an empty value explicitly.
        EXPECT_FALSE((r.*(f.second)).isNull()) << f.first;
    }
    EXPECT_TRUE(AllZero(&r.osd, sizeof r.osd));
    EXPECT_TRUE(AllZero(&r.osdStyle, sizeof r.osdStyle));
    EXPECT_TRUE(AllZero(&r.osdString, sizeof r.osdString));
    EXPECT_TRUE(AllZero(&r.human, sizeof r.human));
}

// The whole record is compared, not just the merged field, so a merge that also touches a
// neighbouring field fails here as well. The target is built anew for each field, which keeps one
// round from hiding the next.
TEST(DeviceRecord, EachIntegerIsMergedOnItsOwn) {
    for (const auto &f : kIntFields) {
        SCOPED_TRACE(f.first);
        tVBatchInformation target = Filled(1);
        tVBatchInformation update;
        update.*(f.second) = 0;  // 0 is a value, only -1 is "unchanged"
        tVBatchInformation expected = target;
        expected.*(f.second) = 0;
        target.Merge(update);
        EXPECT_TRUE(Same(target, expected));
    }
}

TEST(DeviceRecord, EachTextIsMergedOnItsOwn) {
    for (const auto &f : kTextFields) {
        SCOPED_TRACE(f.first);
        tVBatchInformation target = Filled(1);
        tVBatchInformation update;
        // Each text of Filled(1) ends in "-1", so "new" is a real change for every field.
        update.*(f.second) = "new";
        tVBatchInformation expected = target;
        expected.*(f.second) = "new";
        target.Merge(update);
        EXPECT_TRUE(Same(target, expected));
    }
}

TEST(DeviceRecord, EachBlockIsJudgedByItsOwnMarker) {
    struct Case {
        const char *name;
        // Copies one block, marker included, from the first record to the second. The test uses it
        // twice, to build the update and to build the expected record, so both get the same bytes.
        void (*fill)(tVBatchInformation &from, tVBatchInformation &into);
    };
    const Case cases[] = {
        {"osd", [](tVBatchInformation &a, tVBatchInformation &b) { b.osd = a.osd; }},
        {"osdStyle", [](tVBatchInformation &a, tVBatchInformation &b) { b.osdStyle = a.osdStyle; }},
        {"osdString", [](tVBatchInformation &a, tVBatchInformation &b) { b.osdString = a.osdString; }},
        {"human", [](tVBatchInformation &a, tVBatchInformation &b) { b.human = a.human; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tVBatchInformation target = Filled(1);
        tVBatchInformation source = Filled(2);
        tVBatchInformation update;  // only this one block filled
        c.fill(source, update);
        tVBatchInformation expected = target;
        c.fill(source, expected);
        target.Merge(update);
        EXPECT_TRUE(Same(target, expected));
    }
}

// Changes says whether a merge would change the record: for each field an update that
// leaves it unset, sets the value it has, or sets another one.
TEST(DeviceRecord, ChangesTellsWhetherAMergeWould) {
    const tVBatchInformation target = Filled(1);
    const tVBatchInformation other = Filled(2);
    // The list grows to 68 updates: one with nothing set, two for each of the 16 integers and 16
    // texts, and three for the blocks. The string names the case when a check fails.
    std::vector<std::pair<std::string, tVBatchInformation>> updates = {{"nothing set", tVBatchInformation()}};
    for (const auto &f : kIntFields) {
        tVBatchInformation same, changed;
        same.*(f.second) = target.*(f.second);
        changed.*(f.second) = other.*(f.second);
        updates.push_back({std::string(f.first) + " same", same});
        updates.push_back({std::string(f.first) + " other", changed});
    }
    for (const auto &f : kTextFields) {
        tVBatchInformation same, changed;
        same.*(f.second) = target.*(f.second);
        changed.*(f.second) = other.*(f.second);
        updates.push_back({std::string(f.first) + " same", same});
        updates.push_back({std::string(f.first) + " other", changed});
    }
    tVBatchInformation sameOsd, otherHuman, emptyMarker;
    sameOsd.osd = target.osd;
    otherHuman.human = other.human;
    emptyMarker.osdString = other.osdString;
    // The content still differs from the target's, since item[3].top is 2 there and 1 here, but
    // with the marker at 0 neither Merge nor Changes may count it.
    emptyMarker.osdString.cfgSize = 0;
    updates.push_back({"osd same", sameOsd});
    updates.push_back({"human other", otherHuman});
    updates.push_back({"block without marker", emptyMarker});
    for (const auto &[name, update] : updates) {
        SCOPED_TRACE(name);
        // The expected answer comes from a real Merge on a copy, so Changes is held to what Merge
        // does and the two cannot drift apart unnoticed.
        tVBatchInformation merged = target;
        merged.Merge(update);
        EXPECT_EQ(target.Changes(update), !Same(merged, target));
    }
}

TEST(DeviceRecord, MergeNeverClears) {
    tVBatchInformation target = Filled(1);
    const tVBatchInformation before = target;
    target.Merge(tVBatchInformation());
    EXPECT_TRUE(Same(target, before));

    // The opposite end: with every field and marker set, nothing of the old record may remain.
    tVBatchInformation all = Filled(2);
    target.Merge(all);
    EXPECT_TRUE(Same(target, all));
}

TEST(DeviceRecord, MissCountAloneSetsOnlyTheMissCount) {
    tVBatchInformation target = Filled(1);
    tVBatchInformation update;
    // The ID equals the target's own, so merging it changes nothing and the miss count is the only
    // difference to expect.
    update.sDeviceID = target.sDeviceID;
    update.nOffLinNumber = 0;
    tVBatchInformation expected = target;
    expected.nOffLinNumber = 0;
    target.Merge(update);
    EXPECT_TRUE(Same(target, expected));
}

// A filled block whose marker is 0 (as a careless sender might build) is not taken: the
// marker alone says whether a block carries values.
TEST(DeviceRecord, BlockWithoutMarkerIsIgnored) {
    tVBatchInformation target = Filled(1);
    tVBatchInformation update;
    // Filled(1) stored 1 in this member, so 77 would show if the block were taken.
    update.osd.timeleft = 77;
    target.Merge(update);
    EXPECT_EQ(target.osd.timeleft, 1);
}

TEST(DeviceRecord, CopiesCarryEveryField) {
    const tVBatchInformation a = Filled(1);
    // Copy construction here and assignment below are separate operations, and a record class
    // could get either one wrong alone.
    tVBatchInformation b(a);
    EXPECT_TRUE(Same(a, b));
    tVBatchInformation c;
    c = a;
    EXPECT_TRUE(Same(a, c));
}

TEST(TableMessages, NewMessagesAreIgnorable) {
    const BATCHTABLEMANAGE m;
    // With -1 in both the command and the table type, a message that nobody filled in matches no
    // real command.
    EXPECT_EQ(m.nCommand, -1);
    EXPECT_EQ(m.nTableType, -1);
    EXPECT_EQ(m.nValue, 0);
    EXPECT_TRUE(m.devices.isEmpty());
    EXPECT_TRUE(m.headerStyle.isEmpty());
    const tLogTableManage l;
    EXPECT_EQ(l.nCommand, -1);
    EXPECT_TRUE(l.logs.isEmpty());
    const tVLogInformation entry;
    // Unlike the other defaults, the time is already valid in a new entry, so a log line has a
    // time even when its sender sets only the text.
    EXPECT_TRUE(entry.time.isValid());
    EXPECT_TRUE(entry.text.isEmpty());
    EXPECT_EQ(tSearchRequest().nSearchType, -1);
}

TEST(TableMessages, RegisteredForQueuedSignalsUnderTheirNames) {
    // A queued connection stores its arguments by type name, so Qt can deliver them only if that
    // name is registered. The lookup is by exact string, which is why the two container types are
    // listed as well.
    RegisterRecordMetaTypes();
    for (const char *name : {"tVBatchInformation", "BATCHTABLEMANAGE", "tLogTableManage", "tVLogInformation",
                             "QList<tVBatchInformation>", "QMap<eBatchTableType,int>"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    // The name must lead to the same id as the C++ type. Otherwise a signal found by name and a
    // QVariant built from the type would disagree.
    EXPECT_EQ(QMetaType::type("tVBatchInformation"), qMetaTypeId<tVBatchInformation>());
}
