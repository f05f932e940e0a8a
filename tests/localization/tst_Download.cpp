/*
 * Exercises the download of language files against a local fake HTTP server. ServiceAt points the
 * translation URL at the server, routes give each /view.asp request its reply, and LangFolder
 * prepares the file already on disk. Each test then checks three things: the download's result,
 * the file left behind and, where it matters, the exact request lines. Together the cases require
 * that a reply replaces a file only when it is a whole language file that keeps every language and
 * its items. A refused write or an absent service must leave the old file as it was.
 */
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FullDisk.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"

#include <QTest>

using namespace langtest;
using testsupport::FakeHttpServer;
using testsupport::WriteRefusal;

namespace {
// Points the translation URL at the fake server for one scope. The default member initializer runs
// before the constructor body, so old captures the previous URL before it is overwritten. The
// destructor puts it back even when a QCOMPARE returns early.
struct ServiceAt {
    QString old = modHalvern::hvTranslationURL;
    explicit ServiceAt(const FakeHttpServer& s) { modHalvern::hvTranslationURL = s.baseUrl(); }
    ~ServiceAt() { modHalvern::hvTranslationURL = old; }
};
// Builds a valid one-group German file with a newline and two spaces in front and two newlines
// behind. The cases therefore also check that the saved file is the reply with those blanks
// trimmed.
QByteArray goodFile(const QString& version)
{
    return ("\n  " + langFile(version, {{"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>"}}}) + "\n\n").toUtf8();
}
} // namespace

class tst_Download : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a reply status, a reply body and whether the local file must end up replaced
    // by that body.
    void replyDecidesWhetherTheFileIsReplaced_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("replaced");
        const QByteArray good = goodFile("1.6");
        QTest::newRow("complete file, blanks trimmed") << 200 << good << true;
        QTest::newRow("declaration in capitals") << 200 << QByteArray(good).replace("<?xml", "<?XML") << true;
        QTest::newRow("cut short inside the first group") << 200 << good.left(good.indexOf("</LANGUAGE_GROUP>")) << false;
        const QByteArray two = langFile("9.0", {{"en", "English - English", {"<MSG_YES>Yes</MSG_YES>"}},
                                                {"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>"}}})
                                   .toUtf8();
        QTest::newRow("two whole groups") << 200 << two << true;
        QTest::newRow("cut inside the second group") << 200 << two.left(two.lastIndexOf("<MSG_YES>Ja")) << false;
        QTest::newRow("cut in the second group's closing tag") << 200 << two.left(two.size() - 5) << false;
        // indexOf finds the start of the German opening tag, and 12 more characters keep only
        // "<LANGUAGE_GR", so the body stops in the middle of the tag.
        QTest::newRow("cut in the second group's opening tag")
            << 200 << two.left(two.indexOf("<LANGUAGE_GROUP xml:lang=\"de\"") + 12) << false;
        // A well-formed body under status 500 is still refused, so the status is checked as well
        // as the content.
        QTest::newRow("error page holding a file") << 500 << good << false;
        // Leading whitespace is trimmed, but any other text before the XML declaration makes the
        // reply unusable.
        QTest::newRow("text before the declaration") << 200 << "Notice\n" + good << false;
        QTest::newRow("not a language file") << 200 << QByteArray("<html>busy</html>") << false;
    }
    void replyDecidesWhetherTheFileIsReplaced()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, replaced);
        LangFolder f;
        FakeHttpServer server;
        ServiceAt at(server);
        server.route("/view.asp", status, body);
        f.local("old file");
        // Fixing the local version makes the query string predictable for the request-line check
        // below.
        modLanguages::langVersion = "1.5";
        QCOMPARE(modLanguages::DownloadLanguageLocal(), replaced);
        // On success the file must hold the body trimmed; on refusal the earlier text stays
        // exactly as it was.
        QCOMPARE(readFile(f.path("Localization.xml")), replaced ? QString::fromUtf8(body).trimmed() : "old file");
        QCOMPARE(server.requestLines(), QList<QByteArray>{"GET /view.asp?doc_id=97&version=1.5 HTTP/1.1"});
    }

    // A reply cut exactly at the end of a group looks whole; it must not cost a language.
    void replyMustKeepEveryLanguageInHand_data()
    {
        // The local file holds English and German. A well-formed reply that lacks either one is
        // refused, while extra languages and a name in other case are accepted.
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("cut after the English group") << QStringList{"English - English"} << false;
        QTest::newRow("German alone") << QStringList{"German - Deutsch"} << false;
        QTest::newRow("both, and one more")
            << QStringList{"French - Français", "German - Deutsch", "English - English"} << true;
        QTest::newRow("name in other case") << QStringList{"English - English", "GERMAN - deutsch"} << true;
    }
    void replyMustKeepEveryLanguageInHand()
    {
        QFETCH(QStringList, offered);
        QFETCH(bool, replaced);
        LangFolder f;
        FakeHttpServer server;
        ServiceAt at(server);
        // Each group's code is its name's first two letters in lower case, so "French - Français"
        // gets "fr" and "GERMAN - deutsch" gets "ge".
        const auto file = [](const QString& version, const QStringList& names) {
            QList<Group> groups;
            for (const QString& name : names)
                groups.append({name.left(2).toLower(), name, {"<MSG_YES>" + name + "</MSG_YES>"}});
            return langFile(version, groups);
        };
        // The reply carries version 9.0 against 1.5 in hand.
        const QString inHand = file("1.5", {"English - English", "German - Deutsch"});
        const QString reply = file("9.0", offered);
        server.route("/view.asp", 200, reply.toUtf8());
        f.local(inHand);
        QCOMPARE(modLanguages::DownloadLanguageLocal(), replaced);
        QCOMPARE(readFile(f.path("Localization.xml")), replaced ? reply.trimmed() : inHand);
    }

    // A group that is still there but lost its items would take the language away for good, as its
    // version keeps the file at every start.
    void aLanguageMustKeepItsItems_data()
    {
        QTest::addColumn<QStringList>("germanInHand");
        QTest::addColumn<QString>("germanOffered"); // the German group's text between its name and end
        QTest::addColumn<bool>("replaced");
        const QStringList ja{"<MSG_YES>Ja</MSG_YES>"};
        // Emptying the German items or dropping the element is refused. Other items are accepted,
        // and so is an empty section where the local group was already empty.
        QTest::newRow("items emptied") << ja << "<TRANSLATION_ITEMS>\n\n</TRANSLATION_ITEMS>\n" << false;
        QTest::newRow("items element gone") << ja << "" << false;
        QTest::newRow("items changed") << ja << "<TRANSLATION_ITEMS>\n<MSG_NO>Nein</MSG_NO>\n</TRANSLATION_ITEMS>\n"
                                       << true;
        QTest::newRow("had none, still none") << QStringList{} << "<TRANSLATION_ITEMS>\n</TRANSLATION_ITEMS>\n" << true;
    }
    void aLanguageMustKeepItsItems()
    {
        QFETCH(QStringList, germanInHand);
        QFETCH(QString, germanOffered);
        QFETCH(bool, replaced);
        LangFolder f;
        FakeHttpServer server;
        ServiceAt at(server);
        const QString inHand = langFile(
            "1.5", {{"en", "English - English", {"<MSG_YES>Yes</MSG_YES>"}}, {"de", "German - Deutsch", germanInHand}});
        // The German group is spelled out by hand after the English-only file text, so its content
        // between the name and the end is exactly the row's germanOffered.
        const QString reply = langFile("9.0", {{"en", "English - English", {"<MSG_YES>Yes!</MSG_YES>"}}}) +
                              "<LANGUAGE_GROUP xml:lang=\"de\">\n<LANGUAGE_NAME>German - Deutsch</LANGUAGE_NAME>\n" +
                              germanOffered + "</LANGUAGE_GROUP>\n";
        server.route("/view.asp", 200, reply.toUtf8());
        // This case works on the shared file: f.global writes LocalizationGlobal.xml, which
        // downloadLanguageShared replaces.
        f.global(inHand);
        QCOMPARE(modLanguages::downloadLanguageShared(), replaced);
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), replaced ? reply.trimmed() : inHand);
    }

    // On a full disk the old file stays whole, the download is not reported as done, and the user
    // learns why.
    void aFullDiskKeepsTheFileAndTells_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("seam") << int(WriteRefusal::Seam);
        QTest::newRow("full disk") << int(WriteRefusal::FullTmpfs);
    }
    void aFullDiskKeepsTheFileAndTells()
    {
        QFETCH(int, way);
        LangFolder f;
        WriteRefusal refusal(WriteRefusal::Way(way), f.folder.programFolder());
        // Skips, with the helper's own reason, where this refusal mode cannot be set up.
        if (!refusal.usable())
            QSKIP(qPrintable(refusal.whyNot()));
        testsupport::DialogRecorder rec;
        FakeHttpServer server;
        ServiceAt at(server);
        server.route("/view.asp", 200, goodFile("2.0"));
        const QString old = langFile("1.0", {{"de", "German - Deutsch", {"<MSG_YES>Ja, gewiss</MSG_YES>"}}});
        f.global(old);
        // Writes are refused only after the old file is in place, so the setup write itself
        // succeeds.
        QVERIFY(refusal.refuse());

        QVERIFY(!modLanguages::downloadLanguageShared());
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), old);
        // Exactly one dialog is expected, naming the full path and the full disk as the cause.
        QCOMPARE(rec.texts(), QStringList{"The file " + f.path("LocalizationGlobal.xml") +
                                          " could not be written because the disk is full. Please make room on the "
                                          "disk and try again."});
        // Once there is room again, the same download goes through.
        refusal.allow();
        QVERIFY(modLanguages::downloadLanguageShared());
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), QString::fromUtf8(goodFile("2.0")).trimmed());
    }

    void allFilesInOrderAndVersionsEncoded()
    {
        LangFolder f;
        FakeHttpServer server;
        ServiceAt at(server);
        server.route("/view.asp?doc_id=98&version=1", 404, "not here");
        // The exact-query route answers 404 for that one request; every other /view.asp request
        // falls through to the generic 200 route.
        server.route("/view.asp", 200, goodFile("2.0"));
        // Spaces, & and = must be percent-encoded in the query: "1.5 beta&x=1" is sent as
        // 1.5%20beta%26x%3D1.
        modLanguages::langVersion = "1.5 beta&x=1";
        modLanguages::langVersionGlobal = "1.0";

        // Help.xml missing: three requests; the failed help makes the whole run false.
        QVERIFY(!modLanguages::downloadLanguageFiles());
        // The three requests must come in this order, each with its own document id and version.
        QCOMPARE(server.requestLines(), (QList<QByteArray>{"GET /view.asp?doc_id=98&version=1 HTTP/1.1",
                                                           "GET /view.asp?doc_id=97&version=1.5%20beta%26x%3D1 HTTP/1.1",
                                                           "GET /view.asp?doc_id=100&version=1.0 HTTP/1.1"}));
        QVERIFY(!QFile::exists(f.path("Help.xml")));
        QVERIFY(readFile(f.path("Localization.xml")).startsWith("<?xml"));
        QVERIFY(readFile(f.path("LocalizationGlobal.xml")).startsWith("<?xml"));

        // With Help.xml present it is neither requested nor changed.
        writeFile(f.path("Help.xml"), "mine");
        server.clearLog();
        QVERIFY(modLanguages::downloadLanguageFiles());
        // Only two requests go out on this run, because the Help.xml already present is not
        // fetched again.
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(readFile(f.path("Help.xml")), QStringLiteral("mine"));
    }

    void documentIdZeroMakesNoRequest()
    {
        LangFolder f;
        FakeHttpServer server;
        ServiceAt at(server);
        const int old = modProgramSpecific::hvLanguageHelpID;
        modProgramSpecific::hvLanguageHelpID = 0;
        QVERIFY(modLanguages::DownloadLanguageHelp());
        // Restored before the QCOMPAREs below, so their failure cannot leave the id at zero for
        // later tests.
        modProgramSpecific::hvLanguageHelpID = old;
        // With id zero no request goes out, yet the call reports success and Help.xml is written
        // holding a single space.
        QCOMPARE(readFile(f.path("Help.xml")), QStringLiteral(" "));
        QCOMPARE(server.requestCount(), 0);
    }

    void noServiceKeepsTheFiles()
    {
        LangFolder f;
        quint16 port;
        {
            // The server is destroyed at the end of this block, so the URL set below points at a
            // port whose server is gone.
            FakeHttpServer gone;
            port = gone.port();
        }
        const QString old = modHalvern::hvTranslationURL;
        modHalvern::hvTranslationURL = QStringLiteral("http://127.0.0.1:%1").arg(port);
        f.global("old global");
        QVERIFY(!modLanguages::downloadLanguageShared());
        modHalvern::hvTranslationURL = old;
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), QStringLiteral("old global"));
    }
};

CORVANE_TEST(tst_Download)
#include "tst_Download.moc"
