// Every text the program shows through Qt's translation is in our .ts files, and every
// text there is still found by lupdate: running lupdate (as `ninja vex_lupdate` does) on a
// copy of each file adds no text, marks none vanished and changes no translation. A text
// that reaches QCoreApplication::translate through a variable without QT_TRANSLATE_NOOP,
// or a style sheet in a form without notr, fails here instead of losing its Chinese the
// next time someone runs lupdate.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>

#include <string>

#include "run_command.h"
#include "temp_dir.h"

namespace {

struct Entry {
    QString translation;
    QString type;  // "", "unfinished", "vanished", "obsolete"
};

// context, source and comment of a message, one string for reporting
using Key = QString;

// The messages of a .ts file; false when it does not parse.
bool ReadTs(const QString &path, QMap<Key, Entry> *out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            source.clear();
            comment.clear();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            entry.type = xml.attributes().value("type").toString();
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            out->insert(context + " | " + source + (comment.isEmpty() ? "" : " | " + comment), entry);
        }
    }
    return !xml.hasError();
}

std::string Lines(const QStringList &keys) { return keys.join("\n  ").toStdString(); }

struct TsFile : ::testing::TestWithParam<const char *> {
    TempDir temp{"vs-lupdate"};
    const std::string &dir = temp.path();

    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    QString committed() const { return QString(VS_TS_DIR "/vexseachtool_%1.ts").arg(GetParam()); }
};

TEST_P(TsFile, LupdateAddsDropsAndChangesNothing) {
    QMap<Key, Entry> before;
    ASSERT_TRUE(ReadTs(committed(), &before)) << committed().toStdString();
    const std::string copy = dir + "/copy.ts";
    ASSERT_EQ(run_command("cp '" + committed().toStdString() + "' '" + copy + "' && echo ok"), "ok\n");
    const std::string out = run_command(std::string(VS_LUPDATE_COMMAND) + " -ts '" + copy + "' 2>&1; echo exit=$?");
    ASSERT_NE(out.find("exit=0"), std::string::npos) << out;
    QMap<Key, Entry> after;
    ASSERT_TRUE(ReadTs(QString::fromStdString(copy), &after)) << out;

    QStringList added, dropped, changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (it->type == "vanished" || it->type == "obsolete")
            dropped << it.key();
        else if (old == before.cend())
            added << it.key();
        else if (old->translation != it->translation || old->type != it->type)
            changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            dropped << it.key();
    EXPECT_TRUE(added.isEmpty()) << "texts in the sources that the .ts lacks:\n  " << Lines(added);
    EXPECT_TRUE(dropped.isEmpty()) << "texts of the .ts that lupdate no longer finds:\n  " << Lines(dropped);
    EXPECT_TRUE(changed.isEmpty()) << "translations lupdate would change:\n  " << Lines(changed);
}

INSTANTIATE_TEST_SUITE_P(Languages, TsFile, ::testing::Values("zh", "en"),
                         [](const ::testing::TestParamInfo<const char *> &language) {
                             return std::string(language.param);
                         });

// The Chinese file translates every text, so an added text cannot ship in English unseen.
TEST(ChineseTs, EveryTextHasAFinishedTranslation) {
    QMap<Key, Entry> entries;
    ASSERT_TRUE(ReadTs(VS_TS_DIR "/vexseachtool_zh.ts", &entries));
    QStringList missing;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (!it->type.isEmpty() || it->translation.isEmpty())
            missing << it.key();
    EXPECT_GT(entries.size(), 400);
    EXPECT_TRUE(missing.isEmpty()) << "without a finished Chinese translation:\n  " << Lines(missing);
}

}  // namespace
