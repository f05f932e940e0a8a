// Texts the program composes from outside words (a failed request, the brand's web-site caption) read
// in the user's language, also inside the sentences that tell them.
#include "FakeHttpServer.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "channeldb/Moderation.h"
#include "channeldb/UpdateRunner.h"
#include "net/modUsefulFunctions.h"
#include "platform/OutsideText.h"
#include "settings/modSubmit.h"

#include <QTest>

using namespace langtest;
using modUsefulFunctions::FetchResult;

namespace {
// An address where nothing answers.
QString deadAddress()
{
    testsupport::FakeHttpServer gone;
    return gone.baseUrl();
}
} // namespace

class tst_UsersLanguage : public QObject {
    Q_OBJECT
private slots:
    void fetchOutcomesInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        const QString en = QStringLiteral("English - English");
        const QString de = QStringLiteral("German - Deutsch");
        QTest::newRow("no reply") << en << int(FetchResult::Failed) << "Connection Error";
        QTest::newRow("no reply, German") << de << int(FetchResult::Failed) << "Verbindungsfehler";
        QTest::newRow("cut short, German") << de << int(FetchResult::Cut) << "Verbindungsfehler";
        QTest::newRow("too many redirects, German")
            << de << int(FetchResult::TooDeep) << "Verbindungsfehler - Zu viele Weiterleitungen";
        QTest::newRow("endless redirect, German")
            << de << int(FetchResult::SelfRedirect) << "Verbindungsfehler - Endlose Weiterleitung";
        QTest::newRow("proxy, German") << de << int(FetchResult::ProxyAuth) << "Anmeldung erforderlich";
        QTest::newRow("a reply is its own text") << de << int(FetchResult::Body) << "Connection Error";
    }
    void fetchOutcomesInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(language);
        FetchResult r;
        r.kind = FetchResult::Kind(kind);
        r.text = QStringLiteral("Connection Error"); // as the fetch words it, whatever the language
        QCOMPARE(modLanguages::fetchErrorText(r), shown);
    }

    // The submission, the moderation panel and the update each tell a request that reached no one.
    void failedRequestsAreToldInGerman()
    {
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        const QString dead = deadAddress();

        const QString refusal = modSubmit::refusalText(modUsefulFunctions::fetch(dead + "/asp/sendSuggestion.asp"));
        QVERIFY2(refusal.endsWith(QStringLiteral("Antwort: Verbindungsfehler")), qPrintable(refusal));

        QCOMPARE(channeldb::moderationRequest(dead + "/asp/validatechannel.asp").text,
                 QStringLiteral("Verbindungsfehler"));

        const channeldb::FetchReply reply =
            channeldb::fetchUpdateReply(dead + "/asp/getupdate2.asp", f.folder.programFolder());
        QVERIFY(!reply.ok);
        channeldb::UpdateResult result;
        result.status = channeldb::UpdateResult::DownloadFailed;
        result.error = reply.error;
        QCOMPARE(channeldb::updateOutcomeText(result),
                 QStringLiteral("Die Aktualisierung konnte nicht heruntergeladen werden (Verbindungsfehler). Es "
                                "wurde nichts geändert; bitte versuchen Sie es später erneut."));
    }

    void websiteCaptionInTheUsersLanguage()
    {
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        QCOMPARE(modLanguages::websiteCaption(), QStringLiteral("Besuchen Sie uns!"));
        // "[Website]" in a text stands for the caption in the same language.
        modLanguages::detail::setLangData({QStringLiteral("<MSG_YES>Siehe [Website]</MSG_YES>"),
                                           QStringLiteral("<MSG_WEBSITE01>Zu uns: [Website]</MSG_WEBSITE01>")});
        QCOMPARE(modLanguages::getCaption(QStringLiteral("MSG_YES")), QStringLiteral("Siehe Zu uns: [Website]"));
        // It names a toolbar button: a downloaded file's caption shows on one line, a title long.
        modLanguages::detail::setLangData({"<MSG_WEBSITE01>Uns " + QString(20 * 1024, 'x') + "</MSG_WEBSITE01>"});
        QCOMPARE(modLanguages::websiteCaption(), "Uns " + QString(platform::kTitleChars - 4, 'x') + QChar(0x2026));
        // A brand's own caption is its own word.
        const QString brand = modHalvern::hvWebsiteCaption;
        modHalvern::hvWebsiteCaption = QStringLiteral("Visit Probe TV");
        QCOMPARE(modLanguages::websiteCaption(), QStringLiteral("Visit Probe TV"));
        modHalvern::hvWebsiteCaption = brand;
    }
};

CORVANE_TEST(tst_UsersLanguage)
#include "tst_UsersLanguage.moc"
