// The program's settings: seven keys of the INI file "VSearchTool.ini" in the Resources
// folder, known by index. A key that is missing when read is written with its default.
#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <QVariant>

class QSettings;

enum eSettingKey {
    BASIC_AUTORUN = 0,
    BASIC_CUSTOMIZATION = 1,
    BASIC_LANGUAGE = 2,
    SEARCH_TYPE = 3,
    UPDATE_IPC = 4,
    UPDATE_NVR = 5,
    TABLE_HEAD = 6,
};

class QSettingManage {
public:
    QSettingManage() = default;
    ~QSettingManage();
    QSettingManage(const QSettingManage &) = delete;
    QSettingManage &operator=(const QSettingManage &) = delete;

    // Opens the file at path and writes every missing key with its default. When the
    // file's folder cannot be written, the settings live in a per-user file instead
    // (seeded from the file at path), so the user's choices are not lost; logged once.
    // Returns 0, or -1 when the defaults could not be written anywhere.
    int Load(const QString &path);
    void InitDefaults();
    // Key text of an index; a null text for an unknown index.
    static QString KeyName(int index);
    // The stored value; a missing key is written with its default, which is returned.
    QVariant GetValue(int index);
    // Stores the value; 0 once it reached the file, -1 (logged) when the write failed.
    int SetValue(int index, const QString &value);
    int SetValue(int index, const QVariant &value);

    // The file in use: the path given to Load, or the per-user file that replaced it.
    QString FileName() const;

    // A fixed wait of the program (the auto-search period, the update dialog's close
    // delay) in ms, shortened to the optional TIMER_PERCENT (1 to 99) of the settings file;
    // without that key, as shipped, ms itself. Tests shorten what they wait for with it.
    int TimerMs(int ms) const;

private:
    // False (logged) before Load: there is no file to use yet.
    bool Loaded(const char *key) const;
    // Writes pending changes; 0, or -1 (logged with what) when the file could not be written.
    int Sync(const char *what);

    QSettings *settings_ = nullptr;
    QMap<QString, QVariant> defaults_;
    std::atomic<int> timerPercent_{100};
};

// The process's one settings object, loaded by main at start-up.
extern QSettingManage g_SettingManage;
