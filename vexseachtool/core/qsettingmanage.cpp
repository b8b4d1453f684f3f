/*
 * Keeps the settings in one group of an INI file, through a single QSettings object that Load
 * creates and later reads and writes share. Load picks the file, fills in missing keys from
 * defaults_ and reads the timer percentage. GetValue and SetValue open the group, handle one key,
 * close the group and bring changes to the file with Sync. Called before Load, they log and return
 * an invalid value or -1.
 */
#include "qsettingmanage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "vexlog.h"

QSettingManage g_SettingManage;

namespace {

const char kGroup[] = "VSearchTool";
const int kKeyCount = 7;

// Column header text -> 1 shown / 0 hidden; the empty text is the check-box column.
QVariantMap DefaultTableHead() {
    QVariantMap head;
    for (const char *shown : {"", "IP", "Preview", "ID", "MAC", "Platform", "Status", "P2P", "P2PID", "Name",
                              "Channel", "WIfiIP", "Online", "Human", "IPAdaptive", "DHCP"})
        head.insert(shown, 1);
    for (const char *hidden : {"Sensor", "CPU", "Audio", "RTSP", "WEB", "Kernel", "WebVer", "PTZ", "MaxHeight"})
        head.insert(hidden, 0);
    return head;
}

// True when QSettings can write path: its folder takes new files (the lock file and the
// atomic replacement) and an existing file is writable.
bool CanWrite(const QString &path) {
    const QFileInfo file(path);
    if (!QFileInfo(file.absolutePath()).isWritable())
        return false;
    return !file.exists() || file.isWritable();
}

// The per-user stand-in for an unwritable settings file, seeded once from that file.
QString PerUserCopy(const QString &path) {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vexseachtool";
    const QString copy = dir + "/" + QFileInfo(path).fileName();
    // An existing copy is not overwritten, so choices saved there outlast later changes to the
    // file at path.
    if (!QFile::exists(copy)) {
        QDir().mkpath(dir);
        if (QFile::exists(path))
            QFile::copy(path, copy);
        // QFile::copy hands on the source's permissions, so a copy of a read-only file would be
        // read-only as well.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    return copy;
}

}  // namespace

QSettingManage::~QSettingManage() { delete settings_; }

// SEARCH_TYPE, UPDATE_IPC and UPDATE_NVR get no entry, so a lookup of them in defaults_ yields an
// invalid QVariant.
void QSettingManage::InitDefaults() {
    defaults_.insert(KeyName(BASIC_AUTORUN), QString("0"));
    defaults_.insert(KeyName(BASIC_CUSTOMIZATION), QString("0"));
    defaults_.insert(KeyName(BASIC_LANGUAGE), QString("0"));
    defaults_.insert(KeyName(TABLE_HEAD), DefaultTableHead());
}

QString QSettingManage::KeyName(int index) {
    // The order has to match eSettingKey, whose values index this table.
    static const char *const names[kKeyCount] = {"BASIC_AUTORUN", "BASIC_CUSTOMIZATION", "BASIC_LANGUAGE",
                                                 "SEARCH_TYPE",   "UPDATE_IPC",          "UPDATE_NVR",
                                                 "TABLE_HEAD"};
    if (index < 0 || index >= kKeyCount)
        return QString();
    return QString(names[index]);
}

int QSettingManage::Load(const QString &path) {
    InitDefaults();
    QDir().mkpath(QFileInfo(path).absolutePath());  // a fresh copy of the program may lack the folder
    QString file = path;
    // Tested after mkpath, because a folder that does not exist counts as unwritable and would
    // send the settings to the per-user file.
    if (!CanWrite(path)) {
        file = PerUserCopy(path);
        VEX_LOG_ERR("settings folder of %s is not writable, settings go to %s\n", qUtf8Printable(path),
                    qUtf8Printable(file));
    }
    // On a second Load the old object goes first; its destructor writes out pending changes.
    delete settings_;
    settings_ = new QSettings(file, QSettings::IniFormat);
    settings_->beginGroup(kGroup);
    for (int index = 0; index < kKeyCount; ++index) {
        const QString key = KeyName(index);
        if (!settings_->contains(key))
            settings_->setValue(key, defaults_.value(key));  // a key without default: invalid
    }
    bool number = false;
    const int percent = settings_->value("TIMER_PERCENT").toInt(&number);
    // 1 to 99 are taken as they are; 0, 100 or text that is no number gives 100, which leaves
    // waits unshortened.
    timerPercent_ = number && percent >= 1 && percent < 100 ? percent : 100;
    settings_->endGroup();
    return Sync("defaults");
}

// The product is formed in 64 bits: 30000000 ms at 80 percent passes through 2400000000, beyond an
// int. The division rounds down, so 50 ms at 1 percent becomes 0.
int QSettingManage::TimerMs(int ms) const { return static_cast<int>(static_cast<qint64>(ms) * timerPercent_ / 100); }

QVariant QSettingManage::GetValue(int index) {
    const QString key = KeyName(index);
    if (!Loaded(qUtf8Printable(key)))
        return QVariant();
    settings_->beginGroup(kGroup);
    QVariant value;
    const bool stored = settings_->contains(key);
    if (stored) {
        value = settings_->value(key);
    } else {
        value = defaults_.value(key);
        settings_->setValue(key, value);
    }
    settings_->endGroup();
    // Only a default just written needs the file brought up to date; reading a stored key skips
    // the sync.
    if (!stored)
        Sync(qUtf8Printable(key));
    return value;
}

// The explicit QVariant selects the other overload; passing value on as text would call this one
// again without end.
int QSettingManage::SetValue(int index, const QString &value) { return SetValue(index, QVariant(value)); }

int QSettingManage::SetValue(int index, const QVariant &value) {
    const QString key = KeyName(index);
    if (!Loaded(qUtf8Printable(key)))
        return -1;
    settings_->beginGroup(kGroup);
    settings_->setValue(key, value);
    settings_->endGroup();
    return Sync(qUtf8Printable(key));
}

QString QSettingManage::FileName() const { return settings_ ? settings_->fileName() : QString(); }

bool QSettingManage::Loaded(const char *key) const {
    if (settings_ != nullptr)
        return true;
    VEX_LOG_ERR("settings: %s used before the file was loaded\n", key);
    return false;
}

int QSettingManage::Sync(const char *what) {
    // setValue may only change memory, so the status tells whether the file was written only after
    // this call.
    settings_->sync();
    if (settings_->status() == QSettings::NoError)
        return 0;
    VEX_LOG_ERR("settings: writing %s to %s failed (status %d)\n", what, qUtf8Printable(settings_->fileName()),
                static_cast<int>(settings_->status()));
    return -1;
}
