/*
 * Tests the lookups over loaded language lines, which setLangData places directly without files.
 * It covers getCaption's tag matching, its fallback to built-in messages, capitalising,
 * placeholder replacement and length cut. It also covers the built-in message table behind
 * getMessage, myMsgBox, transCat, and lookups from a worker while the lines are swapped. init
 * resets the module before each test, and BrandGuard holds the branding globals that placeholders
 * are filled from.
 */
#include "DialogRecorder.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"
#include "platform/OutsideText.h"

#include <QTest>
#include <QtConcurrent>
#include <atomic>

using namespace langtest;
using modLanguages::detail::setLangData;

namespace {
// The member initializers save all four branding globals before the constructor changes three.
// getCaption sets the program name itself, and the destructor restores all four.
struct BrandGuard {
    QString prog = modHalvern::hvProgName, comp = modHalvern::hvCompany, cap = modHalvern::hvWebsiteCaption,
            url = modHalvern::hvWebsiteURL;
    BrandGuard()
    {
        modHalvern::hvCompany = QStringLiteral("Acme");
        modHalvern::hvWebsiteCaption = QStringLiteral("Our Site");
        modHalvern::hvWebsiteURL = QStringLiteral("http://site.example");
    }
    ~BrandGuard()
    {
        modHalvern::hvProgName = prog;
        modHalvern::hvCompany = comp;
        modHalvern::hvWebsiteCaption = cap;
        modHalvern::hvWebsiteURL = url;
    }
};
} // namespace

class tst_Lookup : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModule(); }

    void getCaption_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // The key is matched without regard to case, and the value is cut out between the tags.
        QTest::newRow("key in other case, value still cut out")
            << QStringList{"<FRMUPDATE_CAPTION>Aktualisierung</FRMUPDATE_CAPTION>"} << "frmUpdate_CAPTION"
            << "Aktualisierung";
        QTest::newRow("first line wins") << QStringList{"<K9>one</K9>", "<K9>two</K9>"} << "K9" << "One";
        // An empty first item hides the later "Ja", so the built-in text is returned instead.
        QTest::newRow("empty item hides a later one, falls back to built-in")
            << QStringList{"<MSG_YES></MSG_YES>", "<MSG_YES>Ja</MSG_YES>"} << "MSG_YES" << "Yes";
        QTest::newRow("empty item without built-in gives empty")
            << QStringList{"<FRMX_lbl></FRMX_lbl>", "<FRMX_lbl>x</FRMX_lbl>"} << "FRMX_lbl" << "";
        QTest::newRow("head of two characters is never matched") << QStringList{"<A>x</A>"} << "A" << "";
        // A one-letter key is expected to be found only when the line starts with a blank.
        QTest::newRow("indented by one blank it is") << QStringList{" <A>x</A>"} << "A" << "X";
        QTest::newRow("blank before > breaks the match") << QStringList{"<KEY >x</KEY>"} << "KEY" << "";
        // The value is trimmed and its first letter upper-cased; the other letters are left as
        // they are.
        QTest::newRow("trimmed, first letter upper") << QStringList{"<K1>  größe  </K1>"} << "K1" << "Größe";
        QTest::newRow("blanks only fall to nothing") << QStringList{"<MSG_NO>   </MSG_NO>"} << "MSG_NO" << "";
        QTest::newRow("built-in text capitalised") << QStringList{} << "MSG_LOAD04" << "Channels with no feeds";
        // Placeholders match without regard to case, but only the first occurrence of each is
        // replaced.
        QTest::newRow("placeholders, first occurrence only")
            << QStringList{"<K2>[programname] and [ProgramName] by [CompanyName]</K2>"} << "K2"
            << "Corvane and [ProgramName] by Acme";
        QTest::newRow("Website and WebsiteURL each their own")
            << QStringList{"<K3>[Website]: [WebsiteURL]</K3>"} << "K3" << "Our Site: http://site.example";
        // A closing tag ahead of the opening one does not form an item, so the built-in text is
        // returned.
        QTest::newRow("closing tag first: not an item of that key")
            << QStringList{"</MSG_YES><MSG_YES>Ja"} << "MSG_YES" << "Yes";
        QTest::newRow("unknown key") << QStringList{"<K1>x</K1>"} << "NOPE" << "";
        QTest::newRow("control key without language text") << QStringList{} << "FRMMAIN_tiHome" << "";
        // A downloaded file's text is cut where no message of the program reaches, so no place that
        // shows it lays out megabytes.
        const QString word = QString(2 * 1024 * 1024, QLatin1Char('w'));
        // The text is cut to kBoxChars characters, the first one upper-cased, and then an ellipsis
        // (U+2026) is added.
        QTest::newRow("a 2 MB text") << QStringList{"<K4>" + word + "</K4>"} << "K4"
                                     << "W" + word.left(platform::kBoxChars - 1) + QChar(0x2026);
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        // The surrogate pair sits at UTF-16 positions kBoxChars-1 and kBoxChars, so a cut at
        // kBoxChars would split it. The cut falls back to kBoxChars-1 units: "X", kBoxChars-2 x's,
        // then the ellipsis.
        QTest::newRow("cut never halves a character")
            << QStringList{"<K5>" + QString("x").repeated(platform::kBoxChars - 1) + pair + "tail</K5>"} << "K5"
            << "X" + QString("x").repeated(platform::kBoxChars - 2) + QChar(0x2026);
        // Exactly kBoxChars characters are kept whole, with no ellipsis.
        QTest::newRow("the longest text whole")
            << QStringList{"<K6>" + QString("y").repeated(platform::kBoxChars) + "</K6>"} << "K6"
            << "Y" + QString("y").repeated(platform::kBoxChars - 1);
    }
    void getCaption()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        BrandGuard brand;
        modHalvern::hvProgName = QStringLiteral("Corvane");
        setLangData(lines);
        QCOMPARE(modLanguages::getCaption(key), expected);
    }

    void builtInTableHoldsEveryMessageExactly()
    {
        const QString local = modProgramSpecific::setMessagesLocal();
        const QStringList pieces = local.split('\n');
        // 95 pieces with an empty last one means 94 lines, each ending in a newline.
        QCOMPARE(pieces.size(), 95);
        QCOMPARE(pieces.last(), QString());
        QCOMPARE(pieces.first(), QStringLiteral("<MSG_TY01>Thank you.  We received your suggestion and will try to add it.</MSG_TY01>"));
        QCOMPARE(pieces[76], QStringLiteral("<MSG_EPISODES02>No videos found</MSG_EPISODES02>"));
        QVERIFY(pieces[77].startsWith(QStringLiteral("<MSG_EPISODES03>")));

        const QStringList table = modLanguages::aMessages();
        // 115 entries with 114 distinct keys and no duplicates leave exactly one empty entry, the
        // last one. Each other entry is "key|text" with a single bar.
        QCOMPARE(table.size(), 20 + 95);
        QVERIFY(table.last().isEmpty());
        QSet<QString> keys;
        for (const QString& e : table) {
            if (e.isEmpty())
                continue;
            const QString k = e.section('|', 0, 0);
            QVERIFY2(!keys.contains(k), qPrintable(k));
            keys.insert(k);
            QVERIFY(!e.section('|', 1).contains('|'));
        }
        QCOMPARE(keys.size(), 114);

        // getMessage matches keys without regard to case and, unlike getCaption (compare
        // MSG_LOAD04), does not capitalise.
        QCOMPARE(modLanguages::getMessage("msg_tessaly04"),
                 QStringLiteral("Unable to create a preferences database.  Your preferences will not be saved."));
        QCOMPARE(modLanguages::getMessage("MSG_TOC"), QStringLiteral("Table of Contents"));
        QCOMPARE(modLanguages::getMessage("MSG_COL07"), QStringLiteral("My Rating"));
        QCOMPARE(modLanguages::getMessage("MSG_TY04"),
                 QStringLiteral("Thank you.  The channel has been added to your Favorites."));
        QCOMPARE(modLanguages::getMessage("MSG_LOAD04"), QStringLiteral("channels with no feeds"));
        // Only keys in the built-in table are found; loaded file lines are not searched, as the
        // MSG_ONLYFILE check shows.
        QCOMPARE(modLanguages::getMessage("TOC"), QString());
        QCOMPARE(modLanguages::getMessage("FRMMAIN_CAPTION"), QString());
        setLangData({"<MSG_ONLYFILE>x</MSG_ONLYFILE>"});
        QCOMPARE(modLanguages::getMessage("MSG_ONLYFILE"), QString());

        modLanguages::setMessages(); // a second build gives the same table
        QCOMPARE(modLanguages::aMessages(), table);
    }

    void myMsgBoxTexts()
    {
        testsupport::DialogRecorder rec;
        setLangData({"<MSG_HUMAN>  </MSG_HUMAN>", "<MSG_YES>ja</MSG_YES>"});
        // myMsgBox looks up the given name with the MSG_ prefix and shows it capitalised. A name
        // not found gives "Message not found".
        modLanguages::myMsgBox("YES");
        modLanguages::myMsgBox("HUMAN"); // blank translation: built-in text
        modLanguages::myMsgBox("NOSUCHTHING");
        QCOMPARE(rec.texts(), (QStringList{"Ja", "Human", "Message not found"}));
    }

    // transCat returns English text unchanged. For another language, the test expects "comedy" to
    // be matched without regard to case and replaced by the MSG_CAT05 text.
    void transCatReplacesTranslatedCategories()
    {
        setLangData({"<MSG_CAT05>Komödie</MSG_CAT05>"});
        modLanguages::strLang = QStringLiteral("English - English");
        QCOMPARE(modLanguages::transCat("Comedy, Drama"), QStringLiteral("Comedy, Drama"));
        modLanguages::strLang = QStringLiteral("German - Deutsch");
        QCOMPARE(modLanguages::transCat("comedy, Drama"), QStringLiteral("Komödie, Drama"));
    }

    void lookupsFromWorkersWhileLanguagesSwap()
    {
        const QStringList en{"<K1>one</K1>", "<K2>two</K2>"};
        const QStringList de{"<K1>eins</K1>", "<K2>zwei</K2>"};
        setLangData(en);
        // Both atomics are shared with the worker by reference; the worker is waited on before
        // they leave scope.
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        auto reader = QtConcurrent::run([&] {
            while (!stop) {
                const QString a = modLanguages::getCaption("K1");
                if (a != "One" && a != "Eins")
                    ++bad;
            }
        });
        for (int i = 0; i < 2000; ++i)
            setLangData(i % 2 ? en : de);
        stop = true;
        reader.waitForFinished();
        QCOMPARE(bad.load(), 0);
    }
};

CORVANE_TEST(tst_Lookup)
#include "tst_Lookup.moc"
