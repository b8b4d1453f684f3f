// A Resources folder of the test's own: a temporary folder holding the program's
// translations, the pictures it loads by file name, and a settings file with BASIC_LANGUAGE=1 (English) plus the keys the test
// sets. While the object lives, the program finds its Resources folder there (through the
// program's one test hook, the environment variable of resourcesdir.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class QTranslator;

namespace vs::test {

class TestResources {
public:
    // keys: settings of the "VSearchTool" group; a BASIC_LANGUAGE given here wins.
    explicit TestResources(const QVariantMap &keys = {});
    ~TestResources();
    TestResources(const TestResources &) = delete;
    TestResources &operator=(const TestResources &) = delete;

    QString dir() const { return dir_; }
    QString iniPath() const { return dir_ + "/VSearchTool.ini"; }
    // Installs the program's translation "zh" or "en" from the folder; false when missing.
    bool InstallTranslation(const QString &language);

private:
    QTemporaryDir root_;
    QString dir_;
    bool hadHook_;
    QByteArray savedHook_;
    QTranslator *translator_ = nullptr;
};

}  // namespace vs::test
