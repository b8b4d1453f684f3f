/*
 * The constructor fills a temporary folder with translations, pictures and settings, then points
 * the environment variable at it; the destructor puts the variable back and takes out any
 * translator installed meanwhile.
 */
#include "test_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTranslator>

#include "resourcesdir.h"

namespace vs::test {

// The old value of the variable is saved in the initialiser list, before the body overwrites it.
TestResources::TestResources(const QVariantMap &keys)
    : dir_(root_.path() + "/Resources"),
      hadHook_(qEnvironmentVariableIsSet(VEX_RESOURCES_DIR_ENV)),
      savedHook_(qgetenv(VEX_RESOURCES_DIR_ENV)) {
    QDir().mkpath(dir_ + "/Language");
    const QDir built(VS_GUI_PROGRAM_RESOURCES "/Language");
    for (const QString &qm : built.entryList({"*.qm"}, QDir::Files))
        QFile::copy(built.filePath(qm), dir_ + "/Language/" + qm);
    // The pictures that windows load from the folder by file name.
    QDir().mkpath(dir_ + "/Logo");
    const QDir logos(VS_GUI_PROGRAM_RESOURCES "/Logo");
    for (const QString &png : logos.entryList({"*.png"}, QDir::Files))
        QFile::copy(logos.filePath(png), dir_ + "/Logo/" + png);
    {
        // The inner block ends the QSettings object, which writes the file out before the variable
        // leads anyone to it.
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.beginGroup("VSearchTool");
        ini.setValue("BASIC_LANGUAGE", "1");
        // Written after the default, so a key of the same name replaces it.
        for (auto it = keys.begin(); it != keys.end(); ++it)
            ini.setValue(it.key(), it.value());
        ini.endGroup();
    }
    qputenv(VEX_RESOURCES_DIR_ENV, dir_.toUtf8());
}

TestResources::~TestResources() {
    if (translator_ != nullptr) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    // qgetenv gives an empty array for both an unset and an empty variable, so hadHook_ decides
    // which to restore.
    if (hadHook_)
        qputenv(VEX_RESOURCES_DIR_ENV, savedHook_);
    else
        qunsetenv(VEX_RESOURCES_DIR_ENV);
}

bool TestResources::InstallTranslation(const QString &language) {
    auto *translator = new QTranslator;
    // Loaded before the current translator is touched: a failed load leaves that one installed.
    if (!translator->load(dir_ + "/Language/vexseachtool_" + language + ".qm")) {
        delete translator;
        return false;
    }
    if (translator_ != nullptr) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    translator_ = translator;
    QCoreApplication::installTranslator(translator_);
    return true;
}

}  // namespace vs::test
