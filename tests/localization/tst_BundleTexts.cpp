/*
 * Checks the two bundled language texts in several ways. English and German must have the same
 * one-line item keys, with no English key repeated. Each group's SHA-256 must still match its
 * kBundleDigests record at an equal file version. Every message key must get an English and a
 * German caption. The count words, the main window's last letter-bar segment and the add window's
 * name placeholder must come out in the loaded language. itemKeys and groupDigests read the texts
 * through the module's own group helpers, and the tests that load languages first build a
 * LangFolder for a fresh program folder and reset module state.
 */
#include "BundleDigests.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmMain.h"
#include "settings/frmAdd.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace langtest;
using modLanguages::detail::findGroup;
using modLanguages::detail::itemsPart;
using modLanguages::detail::splitLines;

namespace {
// Keys of a group's one-line items, in order.
QStringList itemKeys(const QString& file, const QString& language)
{
    QStringList keys;
    const auto g = findGroup(file, language);
    if (!g)
        return keys;
    // The backreference makes the closing tag repeat the opening key, so a line whose tags differ,
    // or an item spread over several lines, adds no key.
    static const QRegularExpression item(QStringLiteral("^<([A-Za-z0-9_]+)>.*</\\1>$"));
    // A help block can span lines: its lines are skipped from the opening line up to and including
    // the one with the closing tag. If both tags are on one line, only that line is skipped.
    bool inHelp = false;
    for (const QString& line : splitLines(itemsPart(g->text))) {
        if (line.startsWith("<APP_HELP_HTML>", Qt::CaseInsensitive))
            inHelp = true;
        if (inHelp) {
            inHelp = !line.contains("</APP_HELP_HTML>", Qt::CaseInsensitive);
            continue;
        }
        const auto m = item.match(line);
        if (m.hasMatch())
            keys << m.captured(1);
    }
    return keys;
}
// Each group's name and the SHA-256 of its text, from "<LANGUAGE_GROUP" up to its closing tag
// (excluded), as refresh_bundle_digests.py computes them.
QList<QPair<QString, QString>> groupDigests(const QString& file)
{
    QList<QPair<QString, QString>> out;
    modLanguages::detail::walkGroups(file, [&](const modLanguages::detail::LangGroup& g) {
        out.append({g.name, QString::fromLatin1(
                                QCryptographicHash::hash(g.text.toUtf8(), QCryptographicHash::Sha256).toHex())});
        return false;
    });
    return out;
}
} // namespace

// The shipped language files: complete, consistent, and the built-in English texts unchanged.
class tst_BundleTexts : public QObject {
    Q_OBJECT
private slots:
    void shippedFilesAreCompleteInBothLanguages()
    {
        for (const char* name : {"Localization1.txt", "LocalizationGlobal.txt"}) {
            const QString text = QString::fromUtf8(modLanguages::detail::bundleText(name));
            QVERIFY2(text.startsWith("<?xml"), name);
            const QStringList en = itemKeys(text, "English - English");
            const QStringList de = itemKeys(text, "German - Deutsch");
            QVERIFY2(!en.isEmpty(), name);
            // Compared as sets, the order may differ between the languages, but every key must
            // appear in both.
            QCOMPARE(QSet<QString>(de.begin(), de.end()), QSet<QString>(en.begin(), en.end()));
            // The set is as large as the list only when no English key repeats; German repeats are
            // not checked here.
            QCOMPARE(QSet<QString>(en.begin(), en.end()).size(), en.size()); // no key twice
        }
    }

    // Installed copies take a bundle text only with a higher file version, so a changed text must
    // come with a raised version; the record is refreshed by refresh_bundle_digests.py.
    void changedTextsComeWithARaisedVersion()
    {
        const QString refresh = QStringLiteral("; raise its <LOCALIZATION_FILE_VERSION> if a text changed, then run "
                                               "python3 tests/localization/refresh_bundle_digests.py");
        for (const char* name : {"Localization1.txt", "LocalizationGlobal.txt"}) {
            const QString text = QString::fromUtf8(modLanguages::detail::bundleText(name));
            // A missing version becomes an empty string, which the parse check below then rejects.
            const QString version = modLanguages::detail::elementValue(text, "LOCALIZATION_FILE_VERSION").value_or("");
            QList<QPair<QString, QString>> recorded;
            QString recordedVersion;
            // recordedVersion is set from every record of this file, so it ends as the version of
            // the last such record.
            for (const BundleDigest& d : kBundleDigests) {
                if (QLatin1String(d.file) != QLatin1String(name))
                    continue;
                recordedVersion = QString::fromUtf8(d.version);
                recorded.append({QString::fromUtf8(d.group), QString::fromLatin1(d.sha256)});
            }
            QVERIFY2(!recorded.isEmpty(), qPrintable(QStringLiteral("%1 has no record%2").arg(name, refresh)));
            const auto have = modLanguages::detail::parseVersion(version);
            const auto had = modLanguages::detail::parseVersion(recordedVersion);
            QVERIFY2(have && had, name);
            QVERIFY2(
                *have == *had,
                qPrintable(
                    QStringLiteral("%1 is version %2, the record %3%4").arg(name, version, recordedVersion, refresh)));
            // List equality needs the same groups in the same order with the same digests, so a
            // text changed without a raised version fails here.
            QVERIFY2(groupDigests(text) == recorded,
                     qPrintable(QStringLiteral("%1 changed at version %2%3").arg(name, version, refresh)));
        }
    }

    void everyMessageInEnglishAndGerman()
    {
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::aLangList = modLanguages::ListLangs();
        QCOMPARE(modLanguages::aLangList, (QStringList{"English - English", "German - Deutsch"}));

        QStringList keys;
        // Each non-empty entry holds its key before the first '|'.
        for (const QString& e : modLanguages::aMessages())
            if (!e.isEmpty())
                keys << e.section('|', 0, 0);
        QCOMPARE(keys.size(), 114);

        modLanguages::LoadLang("English - English");
        for (const QString& k : keys) {
            // The English caption must equal the message with its first letter upper-cased, so a
            // message "my rating" must caption as "My rating".
            QString expected = modLanguages::getMessage(k);
            expected[0] = expected[0].toUpper();
            QCOMPARE(modLanguages::getCaption(k), expected);
        }

        modLanguages::LoadLang("German - Deutsch");
        // The short language code is expected to stay "en" after German is loaded.
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("en"));
        QCOMPARE(modLanguages::getCaption("MSG_COL07"), QStringLiteral("Meine Bewertung"));
        QCOMPARE(modLanguages::getCaption("FRMPROXY_RBPROXY1"),
                 QStringLiteral("Einstellungen für dieses Netzwerk automatisch erkennen"));
        for (const QString& k : keys)
            QVERIFY2(!modLanguages::getCaption(k).isEmpty(), qPrintable(k));
    }

    // Words that used to stay English or plural in German: counts of one, the letter bar's "All".
    void germanWindowsAndCounts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("words"); // 0, 1 and 2 videos, 1 channel, 1 skipped feed
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("cue"); // the example in the add-content window's name field
        QTest::newRow("English") << "English - English"
                                 << QStringList{"Videos", "Video", "Videos", "Channel",
                                                "Feed not available in your region"}
                                 << "All"
                                 << "My Channel Name";
        QTest::newRow("German") << "German - Deutsch"
                                << QStringList{"Videos", "Video", "Videos", "Sender",
                                               "Quelle in Ihrer Region nicht verfügbar"}
                                << "Alle"
                                << "Mein Sendername";
    }
    void germanWindowsAndCounts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, words);
        QFETCH(QString, all);
        QFETCH(QString, cue);
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(language);
        // For MSG_LOAD06, the counts 0 and 2 give the plural and 1 the singular.
        QCOMPARE((QStringList{modLanguages::countCaption(0, "MSG_LOAD06"), modLanguages::countCaption(1, "MSG_LOAD06"),
                              modLanguages::countCaption(2, "MSG_LOAD06"), modLanguages::countCaption(1, "MSG_LOAD02"),
                              modLanguages::countCaption(1, "MSG_LOAD05")}),
                 words);
        // The main window is built after the language is loaded, so its letter bar's last segment
        // shows that language's "All".
        frmMain* main = frmMain::instance();
        QAbstractButton* last = main->SC1->segment(main->SC1->segmentCount() - 1);
        QCOMPARE(last->text(), all);
        delete main;
        frmAdd* add = frmAdd::instance();
        QCOMPARE(add->txtName->placeholderText(), cue);
        delete add;
    }
};

CORVANE_TEST(tst_BundleTexts)
#include "tst_BundleTexts.moc"
