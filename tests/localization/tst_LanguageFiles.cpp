/*
 * Tests how the language files in a temporary folder are seeded, kept, rebuilt or removed from the
 * two bundle texts, and how ListLangs reads names from them. Each test makes a LangFolder and a
 * BundleGuard, writes the files it starts from and sometimes a LangVersion preference. It then
 * calls createLanguageFiles, ListLangs or LoadHelpLocalNew and compares the files and the recorded
 * version afterwards. A save fault set with setSaveFault makes every write fail and is cleared
 * before a second call checks the retry. DialogRecorder collects the messages shown, so a test can
 * count them and read their text.
 */
#include "DialogRecorder.h"
#include "LangFixtures.h"
#include "StoreLock.h"
#include "TestRegistry.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QTest>

using namespace langtest;
using modLanguages::detail::setBundleTextOverride;

namespace {
// Keys under which the bundle text is overridden; the bundle text keyed by kBundleLocal is what
// ends up in Localization.xml on disk, as the comparisons below show.
const QString kBundleLocal = QStringLiteral("Localization1.txt");
const QString kBundleGlobal = QStringLiteral("LocalizationGlobal.txt");
// Major and minor are joined without a separator, so major 2 and minor 5 give "25".
// createLanguageFiles records this in LangVersion only after a seed that fully succeeds.
const QString kVersion = QString::number(CORVANE_VERSION_MAJOR) + QString::number(CORVANE_VERSION_MINOR);

QString bundleLocalText()
{
    // A version "1.00" file with English and German groups and no items; tests compare against it
    // to see that the bundle copy was written.
    return langFile(QStringLiteral("1.00"), {{QStringLiteral("en"), QStringLiteral("English - English"), {}},
                                             {QStringLiteral("de"), QStringLiteral("German - Deutsch"), {}}});
}
QString bundleGlobalText()
{
    return langFile(QStringLiteral("1.00"), {{QStringLiteral("en"), QStringLiteral("English - English"), {}}});
}

// Overrides both bundle texts for one test's scope. An empty QString becomes an empty byte array,
// which is an override and not a missing one; createWritesNothingWhenABundleTextIsEmpty relies on
// this. The destructor passes nullopt, so no override leaks into the next test.
struct BundleGuard {
    BundleGuard(const QString& local, const QString& global)
    {
        setBundleTextOverride(kBundleLocal, local.toUtf8());
        setBundleTextOverride(kBundleGlobal, global.toUtf8());
    }
    ~BundleGuard()
    {
        setBundleTextOverride(kBundleLocal, std::nullopt);
        setBundleTextOverride(kBundleGlobal, std::nullopt);
    }
};
} // namespace

class tst_LanguageFiles : public QObject {
    Q_OBJECT
private slots:
    void createSeedsOnFirstStartAndAfterNewVersion()
    {
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        writeFile(f.path("Help.xml"), "old help");
        f.local("old local");
        // Any recorded version differs from kVersion, which has at least two digits, so this call
        // runs as the first one after an update.
        modTessaly::savePrefsData("LangVersion", "9");

        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path("Localization.xml")), bundleLocalText());
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), bundleGlobalText());
        // On a seeding call the help file is deleted and not replaced, so it is downloaded again
        // later.
        QVERIFY(!QFile::exists(f.path("Help.xml"))); // deleted, never seeded
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), kVersion);
    }

    // Preferences another program holds say nothing about the version: the downloaded help stays.
    void unreadablePreferencesKeepTheHelp()
    {
        testsupport::DialogRecorder dialogs;
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        modTessaly::savePrefsData("LangVersion", kVersion);
        const QString mine = langFile("1.00", {{"fr", "French - Français", {"<MSG_YES>Oui</MSG_YES>"}}});
        writeFile(f.path("Help.xml"), mine);
        // An exclusive lock on the preference store makes the saved LangVersion unreadable. The
        // test expects the help file to be left alone rather than treated as belonging to another
        // version.
        testsupport::StoreLock lock(modTessaly::DBPrefs, testsupport::StoreLock::Exclusive);
        QVERIFY(lock.held());
        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path("Help.xml")), mine);
        QCoreApplication::processEvents(); // the lock's notice, for this test's recorder
    }

    // Same recorded version and all three files whole: nothing is rewritten, even though the files
    // hold French at "1.00" and differ from the bundle.
    void createSameVersionWithAllFilesTouchesNothing()
    {
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        modTessaly::savePrefsData("LangVersion", kVersion);
        const QString mine = langFile("1.00", {{"fr", "French - Français", {"<MSG_YES>Oui</MSG_YES>"}}});
        f.local(mine);
        f.global(mine);
        writeFile(f.path("Help.xml"), mine);
        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path("Localization.xml")), mine);
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), mine);
        QCOMPARE(readFile(f.path("Help.xml")), mine);
    }

    // A file that a failed write left empty or cut is not kept for good: the language files are
    // made anew from the bundle, a help file goes (it is downloaded again).
    void damagedFilesAreRebuiltAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("after"); // "-": gone; "bundle": the bundle's copy
        const QString whole = langFile("1.00", {{"fr", "French - Français", {"<MSG_YES>Oui</MSG_YES>"}}});
        QTest::newRow("empty shared file") << "LocalizationGlobal.xml" << QString() << "bundle";
        QTest::newRow("empty own file") << "Localization.xml" << QString() << "bundle";
        // Half of a valid file leaves an unclosed group, which counts as damaged.
        QTest::newRow("cut own file") << "Localization.xml" << whole.left(whole.size() / 2) << "bundle";
        // Help files are not rebuilt from the bundle; a damaged one is only removed.
        QTest::newRow("empty help") << "Help.xml" << QString() << "-";
        QTest::newRow("cut help") << "Help.xml" << whole.left(whole.size() - 3) << "-";
        // A single blank is neither empty nor cut, so the file stays as written.
        QTest::newRow("blank help of a missing document stays") << "Help.xml" << QString(" ") << " ";
    }
    void damagedFilesAreRebuiltAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, after);
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        modTessaly::savePrefsData("LangVersion", kVersion);
        const QString mine = langFile("1.00", {{"fr", "French - Français", {"<MSG_YES>Oui</MSG_YES>"}}});
        // Every file gets the whole French text except the one named by the row, which gets the
        // row's content.
        for (const char* name : {"Localization.xml", "LocalizationGlobal.xml", "Help.xml"})
            writeFile(f.path(name), name == file ? content : mine);
        modLanguages::createLanguageFiles();
        if (after == "-")
            QVERIFY(!QFile::exists(f.path(file)));
        else if (after == "bundle")
            QCOMPARE(readFile(f.path(file)), file == "Localization.xml" ? bundleLocalText() : bundleGlobalText());
        else
            QCOMPARE(readFile(f.path(file)), after);
        // Rebuilding one language file must not touch the other one.
        for (const char* name : {"Localization.xml", "LocalizationGlobal.xml"})
            if (name != file)
                QCOMPARE(readFile(f.path(name)), mine);
    }

    // A seed that cannot be written keeps the old file, is told, and is tried again at the next
    // call (the version is not recorded as seeded).
    void aSeedThatCannotBeWrittenIsTold()
    {
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        testsupport::DialogRecorder rec;
        // With no LangVersion saved, the default "0.0" differs from kVersion, so the cut global
        // file must be seeded.
        f.global("cut <LANGUAGE_GROUP");
        // The fault predicate returns true for every path, so each save fails.
        platform::setSaveFault([](const QString&) { return true; });
        modLanguages::createLanguageFiles();
        platform::setSaveFault({});
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), QStringLiteral("cut <LANGUAGE_GROUP"));
        // Exactly one message is expected, and it must name the global file's path.
        QCOMPARE(rec.texts().size(), 1);
        QVERIFY(rec.texts().first().contains(f.path("LocalizationGlobal.xml")));
        // The version stays unrecorded, so the next call tries the seed again.
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), QStringLiteral("0.0"));

        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), bundleGlobalText());
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), kVersion);
    }

    // Refreshing the language files from the bundle (at start, at every pick in the chooser) on a
    // full disk: an older whole file still serves and nothing is told, as the user asked for
    // nothing to be written; a file the language cannot be read without (missing or broken) is
    // named. Either way the refresh is tried again at the next call.
    void aRefreshThatCannotBeWrittenIsToldOnlyWhereItIsNeeded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("state"); // "older", "missing", "broken"
        QTest::addColumn<bool>("told");
        // Six rows: each of the two files in each of three states.
        for (const char* file : {"Localization.xml", "LocalizationGlobal.xml"}) {
            QTest::newRow(qPrintable(QString(file) + ", older")) << file << "older" << false;
            QTest::newRow(qPrintable(QString(file) + ", missing")) << file << "missing" << true;
            QTest::newRow(qPrintable(QString(file) + ", broken")) << file << "broken" << true;
        }
    }
    void aRefreshThatCannotBeWrittenIsToldOnlyWhereItIsNeeded()
    {
        QFETCH(QString, file);
        QFETCH(QString, state);
        QFETCH(bool, told);
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        testsupport::DialogRecorder rec;
        // Both files start as bundle copies, so only the row's file needs a refresh.
        writeFile(f.path("Localization.xml"), bundleLocalText());
        writeFile(f.path("LocalizationGlobal.xml"), bundleGlobalText());
        // Version "0.50" is below the bundle's "1.00", so this whole file is due for a refresh but
        // still readable.
        const QString older = langFile("0.50", {{"en", "English - English", {"<MSG_YES>Yes</MSG_YES>"}}});
        if (state == QLatin1String("older"))
            writeFile(f.path(file), older);
        else if (state == QLatin1String("missing"))
            QFile::remove(f.path(file));
        else
            writeFile(f.path(file), QStringLiteral("cut <LANGUAGE_GROUP"));
        platform::setSaveFault([](const QString&) { return true; });
        modLanguages::createLanguageFiles();
        platform::setSaveFault({});
        // A message is expected only for "missing" and "broken"; for "older" the old file must
        // still be there unchanged.
        QCOMPARE(rec.texts().size(), told ? 1 : 0);
        if (told)
            QVERIFY(rec.texts().first().contains(f.path(file)));
        else
            QCOMPARE(readFile(f.path(file)), older);
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), QStringLiteral("0.0"));

        // The fault is gone, so the retry writes the bundle copy and records the version.
        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path(file)), file == "Localization.xml" ? bundleLocalText() : bundleGlobalText());
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), kVersion);
    }

    // An empty global bundle text makes the call write nothing: the old local file stays and no
    // version is recorded.
    void createWritesNothingWhenABundleTextIsEmpty()
    {
        LangFolder f;
        BundleGuard b(bundleLocalText(), QString());
        f.local("old");
        modLanguages::createLanguageFiles();
        QCOMPARE(readFile(f.path("Localization.xml")), QStringLiteral("old"));
        QCOMPARE(modTessaly::getPrefsData("LangVersion", "0.0"), QStringLiteral("0.0"));
    }

    void listLangs_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("onDisk"); // "-": no file
        QTest::addColumn<QStringList>("expected");

        // Builds a group with code "xx", the given name and no items.
        const auto g = [](const QString& name) { return Group{QStringLiteral("xx"), name, {}}; };
        QTest::newRow("bundle copy replaces an older file")
            << bundleLocalText() << langFile("0.9", {g("French - Français")})
            << QStringList{"English - English", "German - Deutsch"};
        QTest::newRow("bundle copy replaces a broken file")
            << bundleLocalText() << "<?xml?>\n<LANGUAGE_GROUP>" << QStringList{"English - English", "German - Deutsch"};
        const QString cut = langFile("9.0", {g("English - English"), g("German - Deutsch")});
        // Cutting at the last "<TRANSLATION_ITEMS>" ends the file inside the second group.
        // Although its version "9.0" is above the bundle's, the broken file is replaced.
        QTest::newRow("bundle copy replaces a newer file cut in its second group")
            << bundleLocalText() << cut.left(cut.lastIndexOf("<TRANSLATION_ITEMS>"))
            << QStringList{"English - English", "German - Deutsch"};
        // With neither a bundle text nor a file, ListLangs falls back to builtInLanguageNames.
        QTest::newRow("no bundle, no file: built-in list") << QString() << "-" << modLanguages::builtInLanguageNames();
        QTest::newRow("file without groups") << QString() << "<?xml?>\n" << QStringList{};
        // Empty names are dropped, duplicates are kept, and file order is kept.
        QTest::newRow("duplicates and an empty name between two")
            << QString() << langFile("1.0", {g("A - A"), g(""), g("A - A"), g("B - B")})
            << QStringList{"A - A", "A - A", "B - B"};
        QTest::newRow("no empty or blank name anywhere")
            << QString() << langFile("1.0", {g(""), g("A - A"), g(""), g(""), g("  "), g("B - B"), g("")})
            << QStringList{"A - A", "B - B"};
        // A name the chooser could not show on one line is what a broken or hostile file holds.
        const QString longest = QStringLiteral("L").repeated(platform::kTitleChars);
        QTest::newRow("no name longer than a title or on two lines")
            << QString()
            << langFile("1.0", {g("A - A"), g(QString(20 * 1024, 'x')), g(longest), g(longest + "x"),
                                g(QString(2 * 1024 * 1024, 'y')), g("Two\nlines"), g(QString::fromUtf8("Par\u2029a")),
                                g(QString::fromUtf8("Arabic - العربية"))})
            << QStringList{"A - A", longest, QString::fromUtf8("Arabic - العربية")};
        QTest::newRow("tags in lower case")
            << QString()
            << "<language_group xml:lang=\"x\">\n<language_name>Low - Low</language_name>\n</language_group>\n"
            << QStringList{"Low - Low"};
        // The second group has no closing tag, yet its name is still listed.
        QTest::newRow("unclosed last group ends the walk")
            << QString()
            << "<LANGUAGE_GROUP><LANGUAGE_NAME>One</LANGUAGE_NAME></LANGUAGE_GROUP>\n"
               "<LANGUAGE_GROUP><LANGUAGE_NAME>Two</LANGUAGE_NAME>\n<TRANSLATION_ITEMS>\n"
            << QStringList{"One", "Two"};
    }
    void listLangs()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, onDisk);
        QFETCH(QStringList, expected);
        LangFolder f;
        BundleGuard b(bundle, bundleGlobalText());
        if (onDisk != "-")
            f.local(onDisk);
        // ListLangs also refreshes Localization.xml from a non-empty bundle text, which the next
        // check confirms.
        QCOMPARE(modLanguages::ListLangs(), expected);
        if (!bundle.isEmpty())
            QCOMPARE(readFile(f.path("Localization.xml")), bundle);
    }

    // Files downloaded at the bundle's version or newer outlive a version change.
    void downloadedFileIsKeptUnlessTheBundleIsNewer()
    {
        LangFolder f;
        BundleGuard b(bundleLocalText(), bundleGlobalText());
        const QString downloaded = langFile("1.00", {{"fr", "French - Français", {}}});
        const QString newer = langFile("1.10", {{"fr", "French - Français", {}}});
        f.local(downloaded);
        f.global(newer);
        // "0" differs from kVersion, so the call runs in its after-update mode.
        modTessaly::savePrefsData("LangVersion", "0"); // even after a program update
        modLanguages::createLanguageFiles();
        // Names come from the kept file on disk, not from the bundle.
        QCOMPARE(modLanguages::ListLangs(), QStringList{"French - Français"});
        QCOMPARE(readFile(f.path("Localization.xml")), downloaded);  // same version: kept
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), newer); // newer: kept
        // Loading help for a language must not rewrite the kept local file.
        modLanguages::LoadHelpLocalNew("French - Français");
        QCOMPARE(readFile(f.path("Localization.xml")), downloaded);
    }

    void builtInListHasItsFixedOrder()
    {
        const QStringList names = modLanguages::builtInLanguageNames();
        // The built-in list has 56 names in a fixed order, checked at its ends and at one adjacent
        // pair.
        QCOMPARE(names.size(), 56);
        QCOMPARE(names.first(), QStringLiteral("English - English"));
        QCOMPARE(names.indexOf("Croatian - Hrvatski") + 1, names.indexOf("Chinese (Traditional) - 中文（繁體）"));
        QCOMPARE(names.last(), QStringLiteral("Yiddish - ייִדיש"));
    }
};

CORVANE_TEST(tst_LanguageFiles)
#include "tst_LanguageFiles.moc"
