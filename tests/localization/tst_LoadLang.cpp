/*
 * Tests LoadLang, which reads Localization.xml and LocalizationGlobal.xml from a LangFolder, and
 * the module state it leaves: the loaded lines that getCaption searches, the two file versions,
 * the translation source and the language code. Each load row writes the files it names, loads a
 * language name and looks up one key. The other tests check which state survives unknown names and
 * a missing local file.
 */
#include "LangFixtures.h"
#include "TestRegistry.h"

#include <QTest>

using namespace langtest;

class tst_LoadLang : public QObject {
    Q_OBJECT
private slots:
    void load_data()
    {
        QTest::addColumn<QString>("local");   // "-": no file
        QTest::addColumn<QString>("global");  // "-": no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QString de = QStringLiteral("German - Deutsch");
        // The German group in each file shares FRMX_CAPTION, and each has one key of its own.
        const Group deLocal{"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>", "<FRMX_CAPTION>Lokal</FRMX_CAPTION>"}};
        const Group deGlobal{"de", "German - Deutsch", {"<FRMX_CAPTION>Global</FRMX_CAPTION>", "<ONLYG>Nur global</ONLYG>"}};
        const QString local = langFile("1.5", {{"en", "English - English", {"<MSG_YES>Yes</MSG_YES>"}}, deLocal});
        const QString global = langFile("2.0", {deGlobal});

        // The language name is matched without regard to case.
        QTest::newRow("name in other case") << local << "-" << "german - DEUTSCH" << "MSG_YES" << "Ja";
        QTest::newRow("untranslated key falls back to English") << local << "-" << de << "MSG_NO" << "No";
        // A leading star is stripped before the name is matched.
        QTest::newRow("first star removed") << local << "-" << "*German - Deutsch" << "MSG_YES" << "Ja";
        // For a key found in both files, the local line comes first.
        QTest::newRow("local line wins over global") << local << global << de << "FRMX_CAPTION" << "Lokal";
        QTest::newRow("global line behind local") << local << global << de << "ONLYG" << "Nur global";
        QTest::newRow("group only in global") << langFile("1.0", {}) << global << de << "ONLYG" << "Nur global";
        // Only the first group of a repeated name is read; "First" shows getCaption's capital
        // letter.
        QTest::newRow("first of two same-named groups")
            << langFile("1.0", {{"de", de, {"<K1>first</K1>"}}, {"de", de, {"<K1>second</K1>"}}}) << "-" << de
            << "K1" << "First";
        // An opening tag with no closing tag makes the key read as missing, even though a whole
        // item follows, so the built-in "Yes" is returned.
        QTest::newRow("item without closing tag reads as missing")
            << langFile("1.0", {{"de", de, {"<MSG_YES>Ja", "<MSG_YES>Doch</MSG_YES>"}}}) << "-" << de << "MSG_YES"
            << "Yes";
        // A group with no closing tag is read up to the end of the file.
        QTest::newRow("unclosed group is still read")
            << QString("<LANGUAGE_GROUP xml:lang=\"de\">\n<LANGUAGE_NAME>%1</LANGUAGE_NAME>\n<TRANSLATION_ITEMS>\n"
                       "<K2>drin</K2>\n</TRANSLATION_ITEMS>\n")
                   .arg(de)
            << "-" << de << "K2" << "Drin";
    }
    void load()
    {
        QFETCH(QString, local);
        QFETCH(QString, global);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LangFolder f;
        if (local != "-")
            f.local(local);
        if (global != "-")
            f.global(global);
        modLanguages::LoadLang(name);
        QCOMPARE(modLanguages::getCaption(key), expected);
    }

    void versionsCodeAndSource()
    {
        LangFolder f;
        // The fourth Group field "Computer" is the English group's translation source.
        f.local(langFile("1.5", {{"en", "English - English", {"<A1>a</A1>"}, "Computer"},
                                 {"de", "German - Deutsch", {"<A1>b</A1>"}}}));
        f.global(langFile("3.25", {}));
        modLanguages::LoadLang("English - English");
        QCOMPARE(modLanguages::langVersion, QStringLiteral("1.5"));
        QCOMPARE(modLanguages::langVersionGlobal, QStringLiteral("3.25"));
        QCOMPARE(modLanguages::langTransSource, QStringLiteral("Computer"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("en"));

        // The German group has no source line: the last one stays; the code is the first group's.
        modLanguages::LoadLang("German - Deutsch");
        QCOMPARE(modLanguages::langTransSource, QStringLiteral("Computer"));
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("en"));
        QCOMPARE(modLanguages::getCaption("A1"), QStringLiteral("B"));

        // An unknown language updates the versions but keeps the loaded lines.
        f.local(langFile("1.6", {{"en", "English - English", {}}}).replace("xml:lang=\"en\"", ""));
        modLanguages::LoadLang("Klingon - tlhIngan");
        QCOMPARE(modLanguages::langVersion, QStringLiteral("1.6"));
        QCOMPARE(modLanguages::strLangShort, QString());
        QCOMPARE(modLanguages::getCaption("A1"), QStringLiteral("B"));
    }

    // The global file exists but the local one does not: LoadLang leaves the global version at "0"
    // and loads no lines.
    void missingLocalFileChangesNothing()
    {
        LangFolder f;
        f.global(langFile("2.0", {{"de", "German - Deutsch", {"<A1>b</A1>"}}}));
        modLanguages::LoadLang("German - Deutsch");
        QCOMPARE(modLanguages::langVersionGlobal, QStringLiteral("0"));
        QCOMPARE(modLanguages::getCaption("A1"), QString());
        QVERIFY(modLanguages::aLangData().isEmpty());
    }
};

CORVANE_TEST(tst_LoadLang)
#include "tst_LoadLang.moc"
