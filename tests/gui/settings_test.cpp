// The settings file: the keys a first start writes, defaults for lost keys, the column
// map, and what happens when the Resources folder cannot be written.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "log_catcher.h"
#include "qsettingmanage.h"

namespace {

// Runs QSettingManage on real ini files in temporary folders and checks the outcome both through
// its own getters and in the raw file text. Every test gets a fresh fixture, which points
// XDG_CONFIG_HOME at a temporary folder, so the per-user fallback file lands there and not in the
// real home. Load has to come before values are read or set. Files a test needs are written before
// ReadOnlyFolder locks their folder, and the lock is lifted before the fixture deletes it.
QString ReadText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A failed ASSERT_TRUE leaves only this helper, which must return void for it; the calling test
// records the failure and runs on. The file is closed on return, so a following Load sees the
// whole text.
void WriteText(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The 16 shown and 9 hidden columns make the 25 entries the first-start test counts. The empty
// name is a real key, and the spelling of each one matters because the maps are compared whole.
QVariantMap ExpectedTableHead() {
    QVariantMap head;
    for (const char *shown : {"", "IP", "Preview", "ID", "MAC", "Platform", "Status", "P2P", "P2PID", "Name",
                              "Channel", "WIfiIP", "Online", "Human", "IPAdaptive", "DHCP"})
        head.insert(shown, 1);
    for (const char *hidden : {"Sensor", "CPU", "Audio", "RTSP", "WEB", "Kernel", "WebVer", "PTZ", "MaxHeight"})
        head.insert(hidden, 0);
    return head;
}

// A folder that cannot be written, even by root: a read-only bind mount of itself in a
// mount namespace private to the calling thread (as root), or plain permissions otherwise.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &dir) : dir_(dir.toStdString()) {
        // Root ignores permission bits, so removing write permission is enough only for an
        // ordinary user.
        if (geteuid() != 0) {
            chmod(dir_.c_str(), 0555);
            return;
        }
        // The order matters: the thread first gets its own mount table, then propagation is cut so
        // that nothing reaches the rest of the system. The folder must next become a mount point
        // through the bind, because only a mount can be remounted read-only. The chain stops at
        // the first failure, so mounted_ is true only when all four steps worked.
        mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // A test's local object dies before the fixture's members, so the folder is writable again
    // when QTemporaryDir removes it.
    ~ReadOnlyFolder() {
        if (geteuid() != 0)
            chmod(dir_.c_str(), 0755);
        else if (mounted_)
            umount(dir_.c_str());
    }
    bool ok() const { return geteuid() != 0 || mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    }
    QString ini() const { return dir_.path() + "/VSearchTool.ini"; }

    // Two separate folders, so that dir_ can turn read-only while the per-user files under home_
    // stay writable.
    QTemporaryDir dir_;
    QTemporaryDir home_;
};

TEST_F(SettingsTest, FirstLoadWritesEverySevenKeysWithTheirDefaults) {
    {
        QSettingManage settings;
        ASSERT_EQ(settings.Load(ini()), 0);
    }
    const QString text = ReadText(ini());
    EXPECT_TRUE(text.startsWith("[VSearchTool]\n")) << qPrintable(text);
    // QSettings writes an invalid QVariant as @Invalid() and a map as @Variant(...). For the map
    // only the prefix is matched; its contents are checked below.
    for (const char *line : {"BASIC_AUTORUN=0\n", "BASIC_CUSTOMIZATION=0\n", "BASIC_LANGUAGE=0\n",
                             "SEARCH_TYPE=@Invalid()\n", "UPDATE_IPC=@Invalid()\n", "UPDATE_NVR=@Invalid()\n",
                             "TABLE_HEAD=@Variant("})
        EXPECT_TRUE(text.contains(line)) << line << " missing from\n" << qPrintable(text);
    EXPECT_EQ(text.count('['), 1) << "one group only";

    // Read with a plain QSettings, so the stored form is proved without relying on the class under
    // test.
    QSettings plain(ini(), QSettings::IniFormat);
    const QVariantMap head = plain.value("VSearchTool/TABLE_HEAD").toMap();
    EXPECT_EQ(head.size(), 25);
    EXPECT_EQ(head, ExpectedTableHead());
}

TEST_F(SettingsTest, AMissingFolderIsMadeForTheFile) {
    const QString nested = dir_.path() + "/Resources/VSearchTool.ini";
    QSettingManage settings;
    ASSERT_EQ(settings.Load(nested), 0);
    // A missing folder does not count as an unwritable one: the file stays at the requested path.
    EXPECT_EQ(settings.FileName(), nested);
    EXPECT_TRUE(QFile::exists(nested));
}

TEST_F(SettingsTest, KeysReadBackAsStoredOrAsTheirDefault) {
    // BASIC_LANGUAGE deleted by hand, UPDATE_IPC kept with an empty value.
    WriteText(ini(), "[VSearchTool]\nBASIC_AUTORUN=0\nBASIC_CUSTOMIZATION=3\nUPDATE_IPC=\n");
    QSettingManage settings;
    ASSERT_EQ(settings.Load(ini()), 0);
    // An ini file keeps no number type, so 3 comes back as the string "3". UPDATE_IPC= yields a
    // valid empty string, while the absent UPDATE_NVR yields an invalid QVariant.
    struct Case {
        int index;
        QVariant value;
    } cases[] = {
        {BASIC_LANGUAGE, QString("0")},  // came back with its default: Chinese
        {BASIC_CUSTOMIZATION, QString("3")},
        {UPDATE_IPC, QString("")},  // empty stays empty
        {UPDATE_NVR, QVariant()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(settings.GetValue(c.index), c.value) << qPrintable(QSettingManage::KeyName(c.index));
    const QString text = ReadText(ini());
    EXPECT_TRUE(text.contains("BASIC_LANGUAGE=0\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("UPDATE_IPC=\n")) << qPrintable(text);
    EXPECT_TRUE(QSettingManage::KeyName(7).isNull());
    EXPECT_TRUE(QSettingManage::KeyName(-1).isNull());
}

TEST_F(SettingsTest, ColumnMapAndTextsSurviveARestart) {
    QVariantMap head = ExpectedTableHead();
    // One shown column is hidden and one hidden column shown, so a map reset to its defaults would
    // fail the comparison.
    head["IP"] = 0;
    head["CPU"] = 1;
    {
        QSettingManage settings;
        ASSERT_EQ(settings.Load(ini()), 0);
        EXPECT_EQ(settings.SetValue(TABLE_HEAD, QVariant(head)), 0);
        EXPECT_EQ(settings.SetValue(UPDATE_IPC, QString("/home/tech/fw/ipc 2.tgz")), 0);
    }
    // A second object has to take the values from the file, as the first one is already gone.
    QSettingManage again;
    ASSERT_EQ(again.Load(ini()), 0);
    EXPECT_EQ(again.GetValue(TABLE_HEAD).toMap(), head);
    EXPECT_EQ(again.GetValue(UPDATE_IPC).toString(), QString("/home/tech/fw/ipc 2.tgz"));
}

TEST_F(SettingsTest, UnwritableFolderMovesTheSettingsToAPerUserFileOnce) {
    vs::test::LogCatcher log("vex_settings");
    ASSERT_TRUE(log.ok());
    // The language is 1 because the default is 0: reading 1 after the fallback proves the value
    // was copied and not defaulted.
    WriteText(ini(), "[VSearchTool]\nBASIC_LANGUAGE=1\n");
    ReadOnlyFolder readOnly(dir_.path());
    ASSERT_TRUE(readOnly.ok());

    QSettingManage settings;
    EXPECT_EQ(settings.Load(ini()), 0);
    EXPECT_EQ(settings.FileName(), home_.path() + "/vexseachtool/VSearchTool.ini");
    EXPECT_EQ(settings.GetValue(BASIC_LANGUAGE).toString(), QString("1"));  // seeded from the folder's file
    EXPECT_EQ(settings.SetValue(BASIC_LANGUAGE, QString("0")), 0);
    // Waiting comes first, so the message has arrived before it is counted.
    EXPECT_TRUE(log.wait_contains("is not writable"));
    EXPECT_EQ(log.count_containing("is not writable"), 1u);
    EXPECT_EQ(ReadText(ini()), QString("[VSearchTool]\nBASIC_LANGUAGE=1\n"));  // untouched

    // The read-only file still says 1, so reading 0 shows that an existing per-user file is not
    // seeded again.
    QSettingManage again;  // the next start keeps the user's choice
    EXPECT_EQ(again.Load(ini()), 0);
    EXPECT_EQ(again.GetValue(BASIC_LANGUAGE).toString(), QString("0"));
}

TEST_F(SettingsTest, UseBeforeLoadFailsInsteadOfCrashing) {
    QSettingManage settings;
    EXPECT_FALSE(settings.GetValue(BASIC_LANGUAGE).isValid());
    EXPECT_EQ(settings.SetValue(BASIC_LANGUAGE, QString("1")), -1);
    EXPECT_TRUE(settings.FileName().isEmpty());
}

TEST_F(SettingsTest, AWriteThatFailsIsReported) {
    vs::test::LogCatcher log("vex_settings_write");
    ASSERT_TRUE(log.ok());
    QSettingManage settings;
    ASSERT_EQ(settings.Load(ini()), 0);
    // Load has already settled on this file, so the write fails with -1 and a log line naming the
    // key.
    ReadOnlyFolder readOnly(dir_.path());  // the folder turns read-only while the program runs
    ASSERT_TRUE(readOnly.ok());
    EXPECT_EQ(settings.SetValue(UPDATE_NVR, QString("/fw/nvr.tgz")), -1);
    EXPECT_TRUE(log.wait_contains("writing UPDATE_NVR"));
}

}  // namespace
