/*
 * Drives the Add Content window end to end: which buttons come on, the suggestion Send, Test First
 * through modTV's play handler, and Save of a channel into the two local databases. It also covers
 * how each wait for the service or a play reacts when the user presses Escape, closes a window or
 * keeps typing. init points the service address at a FakeHttpServer and installs a play handler
 * that only records the feed, so most tests play nothing; tests that need a real play clear it.
 * cleanup closes and deletes the singleton window, then restores the address and the play
 * time-out.
 */
#include "ChannelDbBuilder.h"
#include "FakeHttpServer.h"
#include "SettingsFixture.h"
#include "StoreLock.h"
#include "TestRegistry.h"

#include "app/modHalvern.h"
#include "channeldb/ChannelRows.h"
#include "mainwindow/frmMain.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"
#include "settings/frmAdd.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTimer>
#include <QUrlQuery>

using namespace settingstest;

namespace {

// The query of a logged request as the service reads it, key by key in order.
QList<QPair<QString, QString>> queryOf(const testsupport::FakeRequest& request)
{
    // FullyDecoded gives each value as the service reads it, so bracket tokens appear literally,
    // and the list keeps the order of the keys in the request.
    return QUrlQuery(request.url()).queryItems(QUrl::FullyDecoded);
}

QString valueOf(const testsupport::FakeRequest& request, const char* key)
{
    // An absent key yields an empty string, so views() counts only requests whose action key is
    // exactly View.
    return QUrlQuery(request.url()).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

void type(QWidget* field, const QString& text)
{
    // Sends real key events rather than setting the text: sendFollowsKeysInBothFields shows that
    // Send reacts to keys, and a text set without a key leaves it unchanged.
    QTest::keyClicks(field, text);
}

void backspaces(QWidget* field, int n)
{
    // One Backspace per character to remove; presses beyond the start of the text change nothing.
    for (int i = 0; i < n; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
}

} // namespace

class tst_frmAdd : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    std::unique_ptr<testsupport::FakeHttpServer> m_server;
    // The service address before init, restored by cleanup so later tests start from it again.
    QString m_oldService;
    // Each feed the recording play handler received, in order; tests compare these with tempFeed
    // and with the URL the window built.
    QList<clsFeedPtr> m_played;

    // Shows the singleton without making it active; tests whose waits are tied to the active
    // window use openActive instead.
    frmAdd* open()
    {
        frmAdd* w = frmAdd::instance();
        w->show();
        return w;
    }
    // Shown and active, as after the viewer's click into it: its requests' waits belong to it.
    frmAdd* openActive()
    {
        frmAdd* w = open();
        w->activateWindow();
        // Only warns, so the test goes on and fails later on whatever the active window should
        // have shown.
        if (!QTest::qWaitForWindowActive(w))
            qWarning("Add Content did not become active");
        return w;
    }

    // Chooses a kind and fills the five required fields by typing.
    static void describe(frmAdd* w, int kind, const QString& name = QStringLiteral("My Show"),
                         const QString& url = QStringLiteral("http://tv.example/live page"))
    {
        QTest::mouseClick(w->rbObject[kind], Qt::LeftButton, {}, QPoint(5, 10));
        type(w->txtName, name);
        // The default address contains a blank, which Test First turns into %20 for most kinds but
        // keeps for the embed tag, as testFirstBuildsTheSourceOfTheKind checks.
        type(w->txtURL, url);
        type(w->txtCats, QStringLiteral("News"));
        type(w->txtDescr, QStringLiteral("All day"));
        type(w->txtLangs, QStringLiteral("English"));
    }

private slots:
    void init()
    {
        m_env = std::make_unique<Environment>();
        m_server = std::make_unique<testsupport::FakeHttpServer>();
        m_oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = m_server->baseUrl();
        m_played.clear();
        // Records the feed instead of playing it, so Test First returns at once and m_played shows
        // exactly what would have played.
        modTV::setPlayHandler([this](const clsFeedPtr& feed) { m_played << feed; });
    }

    void cleanup()
    {
        if (frmAdd::exists())
            frmAdd::instance()->close();
        flushDeletes();
        // Closing must delete the window, so the next test gets a fresh instance from
        // frmAdd::instance().
        QVERIFY(!frmAdd::exists());
        modHalvern::hvChannelDBURL = m_oldService;
        // Puts the play time-out back to 30000 ms after tests that shorten or lengthen it.
        modTV::setPlayTimeout(30000);
        m_server.reset();
        m_env.reset();
    }

    void createdHiddenAndEmpty()
    {
        // instance() builds the window hidden: the three action buttons and the description group
        // start disabled, and -1 means no kind is chosen.
        frmAdd* w = frmAdd::instance();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Add Content"));
        QVERIFY(!w->cmdSend->isEnabled());
        QVERIFY(!w->cmdTest->isEnabled());
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->frmStep[1]->isEnabled());
        QCOMPARE(w->chosenKind(), -1);
    }

    void arraysTranslateUnderTheirIndex()
    {
        // Only some captions are translated. Each array element looks up its own indexed key
        // (FRMADD_RBOBJECT for element 0, FRMADD_RBOBJECT3 for element 3), and elements with no
        // entry, such as element 4 and the first step title, keep their English text.
        modLanguages::detail::setLangData({QStringLiteral("<FRMADD_CAPTION>Inhalt hinzufügen</FRMADD_CAPTION>"),
                                           QStringLiteral("<FRMADD_RBOBJECT>Webseite</FRMADD_RBOBJECT>"),
                                           QStringLiteral("<FRMADD_RBOBJECT3>Embed-Tag</FRMADD_RBOBJECT3>"),
                                           QStringLiteral("<FRMADD_FRMSTEP1>Beschreibung</FRMADD_FRMSTEP1>"),
                                           QStringLiteral("<FRMADD_TXTNAME>never</FRMADD_TXTNAME>")});
        frmAdd* w = frmAdd::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Inhalt hinzufügen"));
        QCOMPARE(w->rbObject[0]->text(), QStringLiteral("Webseite"));
        QCOMPARE(w->rbObject[3]->text(), QStringLiteral("Embed-Tag"));
        QCOMPARE(w->rbObject[4]->text(), QStringLiteral("A video file (WMV, MOV, MP4)"));
        QCOMPARE(w->frmStep[0]->title(), QStringLiteral("Channel Type"));
        QCOMPARE(w->frmStep[1]->title(), QStringLiteral("Beschreibung"));
        // The FRMADD_TXTNAME entry changes neither the placeholder nor the text of the field.
        QCOMPARE(w->txtName->placeholderText(), QStringLiteral("My Channel Name"));
        QVERIFY(w->txtName->text().isEmpty());
    }

    void sendFollowsKeysInBothFields()
    {
        frmAdd* w = open();
        // A blank counts as text, but Send needs both fields filled, so one field alone leaves it
        // off.
        type(w->txtURLSend, QStringLiteral(" "));
        QVERIFY(!w->cmdSend->isEnabled());
        type(w->taDesc, QStringLiteral(" "));
        QVERIFY(w->cmdSend->isEnabled()); // blanks count as text
        backspaces(w->taDesc, 1);
        QVERIFY(!w->cmdSend->isEnabled());

        w->taDesc->setPlainText(QStringLiteral("pasted")); // no key: no change
        QVERIFY(!w->cmdSend->isEnabled());
        // Any key in either field makes the window read both again, so Key_End with no change to
        // the text still picks up the pasted description.
        QTest::keyClick(w->txtURLSend, Qt::Key_End);
        QVERIFY(w->cmdSend->isEnabled());
    }

    void testAndSaveFollowTheLowerHalf()
    {
        frmAdd* w = open();
        // Choosing a kind enables the description group; Test still needs all five required
        // fields.
        QTest::mouseClick(w->rbObject[0], Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(w->frmStep[1]->isEnabled());
        type(w->txtName, QStringLiteral("N"));
        type(w->txtURL, QStringLiteral("U"));
        type(w->txtCats, QStringLiteral("C"));
        type(w->txtDescr, QStringLiteral("D"));
        // Four of the five required fields are filled, so Test stays off until the languages field
        // has text.
        QVERIFY(!w->cmdTest->isEnabled());
        type(w->txtLangs, QStringLiteral(" "));
        QVERIFY(w->cmdTest->isEnabled()); // the picture address is not needed

        // A test turns Save on. A key in any field afterwards turns it off again, even in the
        // optional picture field, while Test stays on for a new test.
        click(w->cmdTest);
        QVERIFY(w->cmdSave->isEnabled());
        type(w->txtImage, QStringLiteral("x"));
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(w->cmdTest->isEnabled());

        click(w->cmdTest);
        backspaces(w->txtName, 1); // emptied: Test stays, Save goes
        QVERIFY(w->cmdTest->isEnabled());
        QVERIFY(!w->cmdSave->isEnabled());

        click(w->cmdTest);
        // Changing the kind after a test also drops Save, since the tested source was built for
        // the old kind.
        QTest::mouseClick(w->rbObject[2], Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(w->cmdTest->isEnabled());
    }

    void addressChangedAfterTestIsNotSaved()
    {
        frmAdd* w = open();
        describe(w, 0);
        click(w->cmdTest);
        QVERIFY(w->cmdSave->isEnabled());
        // Pasted from the context menu: no key is released in the field.
        QGuiApplication::clipboard()->setText(QStringLiteral("http://untested.example/"));
        w->txtURL->selectAll();
        // paste() changes the address with no key, yet Save still goes off: Save reacts to a
        // change of content, not only to keys.
        w->txtURL->paste();
        QVERIFY(!w->cmdSave->isEnabled());
        // Save is disabled, so the click sends nothing, as the zero request count confirms.
        click(w->cmdSave);
        QCOMPARE(m_server->requestCount(), 0); // nothing untested goes out
        click(w->cmdTest);
        // The new test plays the pasted address, and that test brings Save back.
        QCOMPARE(m_played.last()->URL, QStringLiteral("http://untested.example/"));
        QVERIFY(w->cmdSave->isEnabled());
    }

    void revertEmptiesBothHalves()
    {
        frmAdd* w = open();
        type(w->txtURLSend, QStringLiteral("http://a"));
        type(w->taDesc, QStringLiteral("b"));
        describe(w, 3);
        click(w->cmdTest);
        // Revert clears both halves and the kind choice and turns all three buttons off, but the
        // window stays open.
        click(w->cmdRevert);
        QCOMPARE(w->chosenKind(), -1);
        for (QRadioButton* rb : w->rbObject)
            QVERIFY(!rb->isChecked());
        QVERIFY(!w->frmStep[1]->isEnabled());
        QVERIFY(!w->cmdTest->isEnabled());
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->cmdSend->isEnabled());
        QVERIFY(w->txtName->text().isEmpty() && w->txtURL->text().isEmpty() && w->txtURLSend->text().isEmpty());
        QVERIFY(w->taDesc->toPlainText().isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(w->tempFeed); // the last test source stays with the window
    }

    void cancelClosesAndTheNextOpeningStartsEmpty()
    {
        frmAdd* w = open();
        describe(w, 1);
        // Return and Escape in a field neither run Test First nor close the window: nothing is
        // played and the window stays visible.
        QTest::keyClick(w->txtName, Qt::Key_Return);
        QTest::keyClick(w->txtName, Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QVERIFY(m_played.isEmpty());
        // Cancel closes the window and the flushed deferred delete destroys it, so the next open()
        // builds a new, empty instance.
        click(w->cmdCancel);
        flushDeletes();
        QVERIFY(!frmAdd::exists());
        w = open();
        QVERIFY(w->txtName->text().isEmpty());
        QCOMPARE(w->chosenKind(), -1);
        QVERIFY(!w->cmdTest->isEnabled());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // ---- suggestion ----

    void acceptedSuggestion()
    {
        // The reply starts with Success followed by a bar; acceptance ignores letter case.
        m_server->route(QStringLiteral("/asp/sendSuggestion.asp"), 200, "Success|thanks");
        frmAdd* w = open();
        // The address and description hold characters the escaping replaces, a line break typed
        // with Return, a literal '%' and a '+'.
        type(w->txtURLSend, QStringLiteral("http://a.example/v?id=3&t=1#x"));
        type(w->taDesc, QStringLiteral("It's \"great\" 100%"));
        QTest::keyClick(w->taDesc, Qt::Key_Return);
        type(w->taDesc, QStringLiteral("a+b"));
        click(w->cmdSend);

        QCOMPARE(m_server->requestCount(), 1);
        const testsupport::FakeRequest request = m_server->requests().first();
        QCOMPARE(request.path(), QStringLiteral("/asp/sendSuggestion.asp"));
        QCOMPARE(queryOf(request).size(), 2);
        QCOMPARE(valueOf(request, "url"), QStringLiteral("http[C][S][S]a.example[S]v[Q]id[E]3[A]t[E]1[LB]x"));
        // The Return became <BR>, while '%' and '+' reached the service unchanged.
        QCOMPARE(valueOf(request, "descr"), QStringLiteral("It[AP]s [AP]great[AP] 100%<BR>a+b"));
        // In the raw target the token brackets are percent-encoded and the blank is %20, never
        // '+'.
        QVERIFY(request.target.contains("It%5BAP%5Ds%20"));

        QCOMPARE(m_env->dialogs.texts(),
                 QStringList{QStringLiteral("Thank you.  We received your suggestion and will try to add it.")});
        // After the thanks both fields are cleared, which in turn turns Send off.
        QVERIFY(w->txtURLSend->text().isEmpty());
        QVERIFY(w->taDesc->toPlainText().isEmpty());
        QVERIFY(!w->cmdSend->isEnabled());
    }

    // What follows the failure line: the service's own answer (cut when long), or what the reply was
    // when it was not the service's answer at all.
    void refusedSuggestion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // With status 200, a reply that is not accepted is quoted after "Returned: " exactly as it
        // came, even when empty.
        QTest::newRow("word without bar") << 200 << QByteArray("success") << "Returned: success";
        QTest::newRow("other word") << 200 << QByteArray("error|bad url") << "Returned: error|bad url";
        QTest::newRow("empty") << 200 << QByteArray() << "Returned: ";
        // Bodies longer than 200 characters are cut to 200 and end with an ellipsis, U+2026; the
        // 20 KB and 2 MB rows check that large bodies are cut the same way.
        QTest::newRow("long answer") << 200 << QByteArray(500, 'x')
                                     << QStringLiteral("Returned: ") + QString(200, QLatin1Char('x')) + QChar(0x2026);
        QTest::newRow("20 KB answer") << 200 << QByteArray(20 * 1024, 'x')
                                      << QStringLiteral("Returned: ") + QString(200, QLatin1Char('x')) + QChar(0x2026);
        QTest::newRow("2 MB answer") << 200 << QByteArray(2 * 1024 * 1024, 'x')
                                     << QStringLiteral("Returned: ") + QString(200, QLatin1Char('x')) + QChar(0x2026);
        // A body that is an HTML document is not quoted at all; a fixed sentence replaces it.
        QTest::newRow("web page") << 200
                                  << QByteArray("<!DOCTYPE html><html><body><h1>Welcome</h1>" + QByteArray(9000, 'p') +
                                                "</body></html>")
                                  << "The server sent a web page instead of its answer.";
        // Error statuses name the code; here the markup body "<h1>oops</h1>" is left out, while
        // the plain "busy" is added after Returned.
        QTest::newRow("error page") << 500 << QByteArray("<h1>oops</h1>") << "The server answered with error 500.";
        QTest::newRow("error with words")
            << 503 << QByteArray("busy") << "The server answered with error 503.\nReturned: busy";
        // Status 414 gets its own advice to shorten the entry instead of the error-code sentence.
        QTest::newRow("entry too long") << 414 << QByteArray("<html><body>Request-URI Too Long</body></html>")
                                        << "The entry is too long for the server. Please shorten it and try again.";
    }

    void refusedSuggestion()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_server->route(QStringLiteral("/asp/sendSuggestion.asp"), status, body);
        frmAdd* w = open();
        type(w->txtURLSend, QStringLiteral("u"));
        type(w->taDesc, QStringLiteral("d"));
        click(w->cmdSend);
        QCOMPARE(m_env->dialogs.texts(),
                 QStringList{QStringLiteral("There was a problem communicating with our server.  Please check your "
                                            "internet connection and try again, or wait a few minutes.\n\n") +
                             shown});
        // On failure both fields keep their text and Send stays on, so the user can try again as
        // it is.
        QCOMPARE(w->txtURLSend->text(), QStringLiteral("u"));
        QCOMPARE(w->taDesc->toPlainText(), QStringLiteral("d"));
        QVERIFY(w->cmdSend->isEnabled());
    }

    void unreachableServiceShowsTheFetchError()
    {
        // An address where the connection fails, so the text after Returned is the fetch's own
        // error rather than a server reply.
        modHalvern::hvChannelDBURL = QStringLiteral("http://127.0.0.1:1");
        frmAdd* w = open();
        type(w->txtURLSend, QStringLiteral("u"));
        type(w->taDesc, QStringLiteral("d"));
        click(w->cmdSend);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY(m_env->dialogs.messages.first().text.endsWith(QLatin1String("Returned: Connection Error")));
    }

    // ---- channel submission ----

    void testFirstBuildsTheSourceOfTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("embed");
        QTest::addColumn<QString>("url");
        // Each row gives the feed flags the kind should produce and the URL played; all kinds
        // except the embed tag turn the blank in the address into %20.
        QTest::newRow("page") << 0 << false << true << false << "http://tv.example/live%20page";
        QTest::newRow("stream") << 1 << true << false << false << "http://tv.example/live%20page";
        QTest::newRow("audio") << 2 << true << false << false << "http://tv.example/live%20page";
        QTest::newRow("embed tag keeps its blanks") << 3 << false << true << true << "http://tv.example/live page";
        QTest::newRow("file") << 4 << true << false << false << "http://tv.example/live%20page";
    }

    void testFirstBuildsTheSourceOfTheKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, video);
        QFETCH(bool, web);
        QFETCH(bool, embed);
        QFETCH(QString, url);
        frmAdd* w = open();
        describe(w, kind);
        click(w->cmdTest);
        QCOMPARE(m_played.size(), 1);
        const clsFeedPtr feed = m_played.first();
        // The played feed is the window's tempFeed itself, with id 0 because it does not come from
        // the channel database.
        QCOMPARE(feed, w->tempFeed);
        QCOMPARE(feed->Video, video);
        QCOMPARE(feed->Web, web);
        QCOMPARE(feed->Embed, embed);
        QCOMPARE(feed->Name, QStringLiteral("My Show"));
        QCOMPARE(feed->URL, url);
        QCOMPARE(feed->id, 0);
        QVERIFY(w->cmdSave->isEnabled());
    }

    void acceptedChannelIsStoredAsAFavourite()
    {
        testsupport::ChannelDbBuilder db;
        // A channel with id 17 already exists under another name; after Save only the submitted
        // name remains, so the accepted id takes over that row.
        db.addChannel(17, QStringLiteral("old name"));
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        // The reply carries channel id 17 and feed id 42, which the local rows must use.
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), 200, "success|17|42");

        frmAdd* w = open();
        describe(w, 2, QStringLiteral("Radio \"One\" & Two"), QStringLiteral("http://r.example/a?b=c#d"));
        type(w->txtImage, QStringLiteral("http://r.example/p.png"));
        click(w->cmdTest);
        click(w->cmdSave);

        QCOMPARE(m_server->requestCount(), 1);
        const testsupport::FakeRequest request = m_server->requests().first();
        QStringList keys, values;
        for (const auto& [k, v] : queryOf(request)) {
            keys << k;
            values << v;
        }
        QCOMPARE(keys, (QStringList{"name", "type", "language", "video", "web", "embed", "list", "ident", "category",
                                    "description", "image", "source", "url"}));
        // Values in wire order: the name with tokens, the kind's type and flags (video -1, web 0,
        // embed 0), list 0, an empty ident, the typed category, description and image, source
        // User, and the escaped address.
        QCOMPARE(values, (QStringList{"Radio [AP]One[AP] [A] Two", "Radio", "English", "-1", "0", "0", "0", "", "News",
                                      "All day", "http[C][S][S]r.example[S]p.png", "User",
                                      "http[C][S][S]r.example[S]a[Q]b[E]c[LB]d"}));
        // The raw target starts with the name key, so the key order holds on the wire and not only
        // after parsing.
        QVERIFY(request.target.startsWith("/asp/sendChannelsUser.asp?name=Radio%20%5BAP%5DOne"));

        QCOMPARE(m_env->dialogs.texts(),
                 QStringList{QStringLiteral("Thank you.  The channel has been added to your Favorites.")});
        QCOMPARE(db.column(db.dbTV(), QStringLiteral("select channel_name from tblChannels")),
                 QVariantList{QStringLiteral("Radio \"One\" & Two")});
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select channel_type from tblChannels")).toString(),
                 QStringLiteral("Radio"));
        QVERIFY(channeldb::sqlBool(db.value(db.dbTV(), QStringLiteral("select channel_favorite from tblChannels"))));
        // The feed row takes feed id 42 from the reply and links to channel 17, and it stores the
        // address unescaped.
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select channel_id from tblFeeds where feed_id = 42")).toInt(), 17);
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select feed_url from tblFeeds")).toString(),
                 QStringLiteral("http://r.example/a?b=c#d"));
        QVERIFY(channeldb::sqlBool(db.value(db.dbTV(), QStringLiteral("select feed_video from tblFeeds"))));
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select feed_locale from tblFeeds")).toString(),
                 QStringLiteral("All"));
        // The user database also marks channel 17 as a favourite, which the thanks message
        // promises.
        QVERIFY(channeldb::sqlBool(
            db.value(db.dbTVUSER(), QStringLiteral("select channel_favorite from tblChannels where channel_id = 17"))));
        // The window stays as it was: a second press submits again.
        QVERIFY(w->cmdSave->isEnabled());
        QCOMPARE(w->txtName->text(), QStringLiteral("Radio \"One\" & Two"));
    }

    void refusedChannelStoresNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Each reply lacks something Save needs: acceptance, the bar, two numeric ids, or a
        // success status; a 500 with a correct body still counts as refused.
        QTest::newRow("refused") << 200 << QByteArray("failed|duplicate");
        QTest::newRow("no bar") << 200 << QByteArray("success");
        QTest::newRow("accepted without ids") << 200 << QByteArray("success|");
        QTest::newRow("ids not numbers") << 200 << QByteArray("success|x|y");
        QTest::newRow("yes with an error status") << 500 << QByteArray("success|17|42");
    }

    void refusedChannelStoresNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        testsupport::ChannelDbBuilder db;
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), status, body);
        frmAdd* w = open();
        // The embed tag's quotes, '=' and '/' are escaped like any other value, so the url key
        // carries the tag in token form.
        describe(w, 3, QStringLiteral("Embed"), QStringLiteral("<video src=\"x.mp4\"></video>"));
        click(w->cmdTest);
        click(w->cmdSave);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        // The message ends with the raw body after "Returned: ", whatever the refusal was.
        QVERIFY(m_env->dialogs.messages.first().text.endsWith(QLatin1String("Returned: ") + QString::fromUtf8(body)));
        QCOMPARE(valueOf(m_server->requests().first(), "url"), QStringLiteral("<video src[E][AP]x.mp4[AP]><[S]video>"));
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QCOMPARE(db.value(db.dbTVUSER(), QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        // Save stays on so the user can submit again after a refusal.
        QVERIFY(w->cmdSave->isEnabled());
    }

    // The service took the channel, but another program holds the store it goes into (the save is
    // the first to meet that lock): one message, the window's own, says what was and was not stored.
    void acceptedChannelAStoreRefusesIsToldOnce_data()
    {
        QTest::addColumn<bool>("channelList"); // else the user's store is held
        QTest::addColumn<QString>("told");
        QTest::newRow("channel list held") << true
                                           << "The server accepted the channel, but your channel database refused "
                                              "it, so it is not in your channel list.";
        QTest::newRow("user's store held") << false
                                           << "The channel has been added to your channel list, but it could not "
                                              "be added to your Favorites.";
    }
    void acceptedChannelAStoreRefusesIsToldOnce()
    {
        QFETCH(bool, channelList);
        QFETCH(QString, told);
        testsupport::ChannelDbBuilder db;
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), 200, "success|17|42");
        frmAdd* w = open();
        describe(w, 2);
        click(w->cmdTest);
        // The lock is taken only after Test First, so Save is the first step to meet it.
        testsupport::StoreLock held(channelList ? db.dbTV() : db.dbTVUSER(), testsupport::StoreLock::Exclusive);
        QVERIFY(held.held());
        click(w->cmdSave);
        QCoreApplication::processEvents(); // a notice told from the event loop would come now
        QCoreApplication::processEvents();
        // Released before the checks below, which read the same databases.
        held.release();
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY2(m_env->dialogs.texts().first().startsWith(told), qPrintable(m_env->dialogs.texts().first()));
        // The message ends with the database's error code in parentheses.
        QVERIFY2(m_env->dialogs.texts().first().endsWith("(Error 5)"), qPrintable(m_env->dialogs.texts().first()));
        // Holding the channel database leaves tblChannels empty; holding only the user database
        // still stores the channel, giving one row.
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), channelList ? 0 : 1);
    }

    // The viewer closes the window while a button waits. The play's search is the play's own wait:
    // it ends normally and what it started is finished. The service's reply is waited for here: the
    // close ends that wait, nothing is told or stored, and the window is left alone.
    void closingDuringAWaitLeavesNothingDangling_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("test first") << "cmdTest";
        QTest::newRow("send") << "cmdSend";
        QTest::newRow("save") << "cmdSave";
    }
    void closingDuringAWaitLeavesNothingDangling()
    {
        QFETCH(QString, button);
        testsupport::ChannelDbBuilder db;
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        frmAdd* w = openActive();
        type(w->txtURLSend, QStringLiteral("http://a.example/"));
        type(w->taDesc, QStringLiteral("d"));
        describe(w, 0);
        click(w->cmdTest);
        QVERIFY(w->cmdSave->isEnabled());
        // The QPointer becomes null once the window is deleted, so closeWindow does nothing if it
        // runs after that.
        const QPointer<frmAdd> window(w);
        const auto closeWindow = [window] {
            if (window)
                window->close();
        };
        // The service would say yes, but only once the window has gone.
        QSemaphore closed;
        // Released when the window is destroyed, which lets the server handler answer only once
        // the window has gone.
        connect(w, &QObject::destroyed, this, [&closed] { closed.release(); });
        const auto answerWhenClosed = [&closed, closeWindow](QByteArray body) {
            return [&closed, closeWindow, body](const testsupport::FakeRequest&) {
                // Queues the close on the application's event loop, then holds the answer for up
                // to 10 s until the window's destruction releases the semaphore.
                QMetaObject::invokeMethod(qApp, closeWindow, Qt::QueuedConnection);
                closed.tryAcquire(1, 10000);
                return testsupport::FakeResponse(200, body);
            };
        };
        m_server->handler(QStringLiteral("/asp/sendSuggestion.asp"), answerWhenClosed("success|"));
        m_server->handler(QStringLiteral("/asp/sendChannelsUser.asp"), answerWhenClosed("success|17|42"));
        // The play waits as the finder does, in a loop of its own, and the window is closed meanwhile.
        QString played;
        // Replaces the recording handler with one that runs its own event loop, closes the window
        // from inside it, and leaves that loop on the window's destruction or after 10 s.
        modTV::setPlayHandler([&](const clsFeedPtr& feed) {
            QEventLoop search;
            QTimer::singleShot(10000, &search, &QEventLoop::quit);
            connect(window, &QObject::destroyed, &search, &QEventLoop::quit);
            QTimer::singleShot(0, &search, closeWindow);
            search.exec();
            // The play still completes after the window has gone, and records the URL it was
            // given.
            played = feed->URL;
        });
        click(w->findChild<QPushButton*>(button));
        // Runs the deletion scheduled by the close before the pointer is checked.
        flushDeletes();

        QVERIFY(window.isNull());
        QVERIFY(m_env->dialogs.messages.isEmpty());
        if (button == QLatin1String("cmdTest"))
            QCOMPARE(played, QStringLiteral("http://tv.example/live%20page"));
        // Even in the Save row, whose reply accepts the channel, nothing reaches either database,
        // because the reply came after the close.
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QCOMPARE(db.value(db.dbTVUSER(), QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
    }

    // While Send or Save waits for the service the window says so and takes no clicks; Escape ends
    // the wait, nothing is told or stored, and the window is as it was.
    void waitingForTheServiceShowsAndEscapeEndsIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("send") << "cmdSend";
        QTest::newRow("save") << "cmdSave";
    }
    void waitingForTheServiceShowsAndEscapeEndsIt()
    {
        QFETCH(QString, button);
        testsupport::ChannelDbBuilder db;
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        // Both routes stay silent, so only Escape can end the wait.
        m_server->route(QStringLiteral("/asp/sendSuggestion.asp"), testsupport::FakeResponse::silent());
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), testsupport::FakeResponse::silent());
        frmAdd* w = openActive();
        type(w->txtURLSend, QStringLiteral("http://a.example/"));
        type(w->taDesc, QStringLiteral("d"));
        describe(w, 1);
        click(w->cmdTest);
        QPushButton* pressed = w->findChild<QPushButton*>(button);
        QVERIFY(pressed->isEnabled());

        bool busy = false, disabled = false;
        QString status;
        int extraPresses = 0;
        bool waiting = false;
        // Counts clicks that reach the button while the flag is set, that is during the wait; the
        // check expects none.
        connect(pressed, &QPushButton::clicked, this, [&] { extraPresses += waiting ? 1 : 0; });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_server->requestCount() < 1)
                return;
            poll.stop();
            // overrideCursor() is null when no cursor is set, so the shape is read only when one
            // exists.
            busy = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            // During the wait both the pressed button and Cancel are disabled.
            disabled = !pressed->isEnabled() && !w->cmdCancel->isEnabled();
            status = w->txtStatus->text();
            waiting = true;
            QTest::mouseClick(pressed, Qt::LeftButton);
            // Escape in a field of the waiting window ends the wait; the flag is cleared right
            // after, so later clicks do not count.
            QTest::keyClick(w->txtName, Qt::Key_Escape);
            waiting = false;
        });
        poll.start(10);
        click(pressed);

        QVERIFY(busy);
        QVERIFY(disabled);
        // The status names the host of the service address, here the fake server's 127.0.0.1.
        QCOMPARE(status, QStringLiteral("Waiting for 127.0.0.1... Press Esc to stop."));
        QCOMPARE(extraPresses, 0);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_env->dialogs.messages.isEmpty());
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        // Afterwards the cursor, the button and the status line are as before, and the fields keep
        // what was typed.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(pressed->isEnabled());
        QVERIFY(w->txtStatus->text().isEmpty());
        QCOMPARE(w->txtURLSend->text(), QStringLiteral("http://a.example/"));
        QCOMPARE(w->taDesc->toPlainText(), QStringLiteral("d"));
        QCOMPARE(w->txtName->text(), QStringLiteral("My Show"));
    }

    // Closing the main window while Send waits ends the program then, not at the request's time-out.
    void closingTheMainWindowDuringSendEndsTheProgram()
    {
        // The program's end runs once per process: a process of its own quits.
        if (!qEnvironmentVariableIsSet("CORVANE_QUIT_DURING_SEND")) {
            // Runs this one test again in a child process of the same binary; the environment
            // variable sends that run down the other branch.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CORVANE_QUIT_DURING_SEND", "1");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"tst_frmAdd", "--", "closingTheMainWindowDuringSendEndsTheProgram"});
            // 120 s leaves room for the child's own 90 s stuck timer and start-up.
            QVERIFY(child.waitForFinished(120000));
            // A normal exit with code 0 means the child's checks passed; its merged output is
            // printed when they did not.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
            return;
        }
        m_server->route(QStringLiteral("/asp/sendSuggestion.asp"), testsupport::FakeResponse::silent());
        QPointer<frmMain> main = frmMain::instance();
        main->show();
        frmAdd* w = openActive();
        type(w->txtURLSend, QStringLiteral("http://a.example/"));
        type(w->taDesc, QStringLiteral("d"));
        // Clicked from the event loop, so the wait starts inside QCoreApplication::exec below.
        QTimer::singleShot(0, w->cmdSend, [w] { w->cmdSend->click(); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_server->requestCount() < 1)
                return;
            poll.stop();
            // Closing the main window during the wait must end the program, making exec return 0.
            main->close();
        });
        poll.start(10);
        QTimer stuck; // the wait did not end
        stuck.setSingleShot(true);
        // Exit code 2 makes the comparison with 0 fail if the wait never ends.
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        stuck.start(90000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // Ended by the close: a time-out would have told "Connection Error".
        QVERIFY(m_env->dialogs.messages.isEmpty());
        // The main window was deleted by the close.
        QVERIFY(!main);
    }

    // Test First of a page whose host never answers, played for real: one time for the whole play,
    // from the click to the message, the page asked for at most twice, and no window left behind
    // the message, nor opened at all once Add Content was closed during the wait.
    void testFirstOfASilentPage_data()
    {
        QTest::addColumn<bool>("closeDuringTheWait");
        QTest::newRow("told within the play's time") << false;
        QTest::newRow("Add Content closed meanwhile: nothing opens") << true;
    }
    void testFirstOfASilentPage()
    {
        QFETCH(bool, closeDuringTheWait);
        // An empty handler lets Test First play the feed for real.
        modTV::setPlayHandler({});
        // A 3 s bound keeps the wait for the silent page short.
        modTV::setPlayTimeout(3000);
        m_server->route(QStringLiteral("/show"), testsupport::FakeResponse::silent());
        frmAdd* w = open();
        // The page address points at the silent route on the fake server.
        describe(w, 0, QStringLiteral("My Show"), m_server->url(QStringLiteral("/show")));
        const QPointer<frmAdd> window(w);
        QTimer closer; // closes Add Content once the play's search has asked for the page
        // Polls every 20 ms and closes Add Content only once the play has asked for the page.
        connect(&closer, &QTimer::timeout, this, [this, &closer, window] {
            if (m_server->requestCount(QStringLiteral("/show")) < 1)
                return;
            closer.stop();
            if (window)
                window->close();
        });
        if (closeDuringTheWait)
            closer.start(20);
        click(w->cmdTest);

        if (closeDuringTheWait) {
            // The closer stops itself when it fires, so it already closed the window before the
            // click returned.
            QVERIFY(!closer.isActive());
            // Past the play's own time nothing has come of it.
            QTest::qWait(modTV::playTimeout() + 1000);
            QVERIFY(m_env->dialogs.messages.isEmpty());
        } else {
            // Up to 20 s for the message, well past the 3 s play bound.
            QTRY_COMPARE_WITH_TIMEOUT(m_env->dialogs.messages.size(), 1, 20000);
            const QString told = m_env->dialogs.messages.first().text;
            QVERIFY2(told.startsWith(modLanguages::getCaption(QStringLiteral("MSG_PLAY04"))), qPrintable(told));
            // The message is titled with the channel name.
            QCOMPARE(m_env->dialogs.messages.first().title, QStringLiteral("My Show"));
        }
        QVERIFY(!frmPlayerWeb::exists());
        QVERIFY(!frmHTMLViewer::exists());
        // At most two requests for the page during the whole play.
        QVERIFY(m_server->requestCount(QStringLiteral("/show")) <= 2);
    }

    // Test First tries a source that is not in the catalogue: its play is reported to nobody,
    // whichever channel the main window shows. While it runs, Add Content (which covers the main
    // window's status line) says that it waits and takes no second test; Test First comes on again
    // however the play ends.
    void testFirstWaitsVisiblyAndReportsNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("route");  // what the play waits for
        QTest::addColumn<QString>("ending"); // "opened", "failed" or "escape"
        QTest::newRow("embed tag that opens") << 3 << "/good/player.html"
                                              << "opened";
        QTest::newRow("embed tag whose host never answers") << 3 << "/silent/player.html"
                                                            << "failed";
        QTest::newRow("embed tag stopped by Escape") << 3 << "/silent/player.html"
                                                     << "escape";
        QTest::newRow("search of the page stopped by Escape") << 0 << "/silent/show"
                                                              << "escape";
        QTest::newRow("stream stopped by Escape") << 1 << "/silent/live.mp4"
                                                  << "escape";
    }
    void testFirstWaitsVisiblyAndReportsNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, route);
        QFETCH(QString, ending);
        modTV::setPlayHandler({});
        // Deletes the player windows and the main window at the end of the test, since this test
        // creates them and cleanup handles only Add Content.
        struct MainWindow {
            ~MainWindow()
            {
                for (QWidget* w :
                     {static_cast<QWidget*>(frmPlayerWeb::exists() ? frmPlayerWeb::instance() : nullptr),
                      static_cast<QWidget*>(frmPlayerVideoQT::exists() ? frmPlayerVideoQT::instance() : nullptr),
                      static_cast<QWidget*>(frmMain::exists() ? frmMain::instance() : nullptr)})
                    delete w;
            }
        } mainWindow;
        frmMain* main = frmMain::instance();
        // The main window's own loads would unselect the channel: they are stopped.
        main->timStart->stop();
        // Each job is killed and then waited for, so none of them runs during the test.
        for (platform::Job* job : {&main->threadLoad, &main->threadLoadLoading, &main->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        // A selected channel with id 7; it must still be selected at the end.
        main->objCurrentCam = std::make_shared<clsVideo>();
        main->objCurrentCam->id = 7;
        m_server->route(QStringLiteral("/good/player.html"), 200, "<html><body>the player</body></html>");
        m_server->route(QStringLiteral("/silent/player.html"), testsupport::FakeResponse::silent());
        m_server->route(QStringLiteral("/silent/show"), testsupport::FakeResponse::silent());
        m_server->route(QStringLiteral("/silent/live.mp4"), testsupport::FakeResponse::silent());
        // Only the row whose play never opens waits for the full bound, here 10 s.
        if (ending == QLatin1String("failed"))
            modTV::setPlayTimeout(10000); // only a play that never comes waits for its bound
        const QString address = m_server->url(route);
        frmAdd* w = openActive();
        // The embed kind wraps the address in an iframe tag; the other kinds use it directly.
        describe(w, kind, QStringLiteral("My Show"),
                 kind == 3 ? QStringLiteral("<iframe src='%1'></iframe>").arg(address) : address);
        // The caption the status line must show while a play waits.
        const QString waiting = modLanguages::getCaption(QStringLiteral("MSG_FIND01"));

        // Seen while the play waits for what it asked for; Escape is pressed then where asked.
        bool seen = false, testOff = false;
        QString status;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // The first request for the route means the play is now waiting for it.
            if (m_server->requestCount(route) < 1)
                return;
            poll.stop();
            seen = true;
            testOff = !w->cmdTest->isEnabled();
            status = w->txtStatus->text();
            if (ending == QLatin1String("escape"))
                QTest::keyClick(w->txtName, Qt::Key_Escape);
        });
        poll.start(10);
        click(w->cmdTest);
        // For the embed tag, click returns while the play still goes on.
        if (kind == 3) {
            // The embed page's play goes on after the click: its wait is still shown.
            QVERIFY(!w->cmdTest->isEnabled());
            // The status still shows the waiting caption after the click.
            QCOMPARE(w->txtStatus->text(), waiting);
        }
        // A play whose host never answers may reach its bound before its page has asked the host,
        // on a busy machine: its wait was seen right after the click.
        if (ending != QLatin1String("failed")) {
            QTRY_VERIFY_WITH_TIMEOUT(seen, 20000);
            QVERIFY(testOff);
            QCOMPARE(status, waiting);
        }
        // Test First comes back on whichever way the play ended, and the status line is cleared.
        QTRY_VERIFY_WITH_TIMEOUT(w->cmdTest->isEnabled(), 30000);
        QVERIFY(w->txtStatus->text().isEmpty());
        if (ending == QLatin1String("opened")) {
            QVERIFY(frmPlayerWeb::exists());
            QVERIFY(m_env->dialogs.messages.isEmpty());
        } else if (ending == QLatin1String("failed")) {
            // Told once the player's own handler has returned.
            QTRY_COMPARE(m_env->dialogs.messages.size(), 1);
            // The failure message starts with the MSG_PLAY01 caption.
            const QString told = m_env->dialogs.messages.first().text;
            QVERIFY2(told.startsWith(modLanguages::getCaption(QStringLiteral("MSG_PLAY01"))), qPrintable(told));
        } else {
            QTRY_VERIFY(!frmPlayerWeb::exists() && !frmPlayerVideoQT::exists());
            QVERIFY(m_env->dialogs.messages.isEmpty());
        }
        // Counts requests whose action key is View, that is play reports.
        const auto views = [this] {
            int n = 0;
            for (const testsupport::FakeRequest& r : m_server->requests())
                n += valueOf(r, "action") == QLatin1String("View") ? 1 : 0;
            return n;
        };
        QTest::qWait(300); // a report would have gone out at once
        // No report went out for the tested source.
        QCOMPARE(views(), 0);
        // The channel selected before the test is still selected.
        QVERIFY(main->objCurrentCam); // selected all along
        if (ending != QLatin1String("opened"))
            return;
        // The same source played from the main window is reported: the service would have heard one.
        auto played = std::make_shared<clsFeed>(*w->tempFeed);
        // A copy of the tested feed is launched as from the main window, showing that the same
        // source is reported there.
        modTV::launchFeed(played);
        QTRY_COMPARE_WITH_TIMEOUT(views(), 1, 20000);
    }

    // The user's input goes on while Test First looks for the page's video: Save comes on for the
    // form that was tested, not for one reverted or changed meanwhile (Save would submit that).
    void saveIsForTheFormThatWasTested_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("saveOn");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("Revert") << "revert" << false;
        QTest::newRow("address typed") << "address" << false;
        QTest::newRow("name typed") << "name" << false;
        QTest::newRow("another kind") << "kind" << false;
    }
    void saveIsForTheFormThatWasTested()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, saveOn);
        modTV::setPlayHandler({});
        m_server->route(QStringLiteral("/silent/show"), testsupport::FakeResponse::silent());
        frmAdd* w = openActive();
        // The page address points at the silent route, so the play waits until Escape.
        describe(w, 0, QStringLiteral("My Show"), m_server->url(QStringLiteral("/silent/show")));
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_server->requestCount(QStringLiteral("/silent/show")) < 1)
                return;
            poll.stop();
            // Acts on the form during the play's wait; Escape then ends the wait.
            if (meanwhile == QLatin1String("revert"))
                click(w->cmdRevert);
            else if (meanwhile == QLatin1String("address"))
                type(w->txtURL, QStringLiteral("x"));
            else if (meanwhile == QLatin1String("name"))
                type(w->txtName, QStringLiteral("x"));
            else if (meanwhile == QLatin1String("kind"))
                QTest::mouseClick(w->rbObject[1], Qt::LeftButton, {}, QPoint(5, 10));
            // Escape ends the play's wait in every row.
            QTest::keyClick(w->txtName, Qt::Key_Escape);
        });
        poll.start(10);
        click(w->cmdTest);
        // After Revert, Test stays off with the form empty, so the condition is already true for
        // that row.
        QTRY_VERIFY_WITH_TIMEOUT(w->cmdTest->isEnabled() || meanwhile == QLatin1String("revert"), 30000);
        // The poll has fired, so the change during the wait did happen.
        QVERIFY(!poll.isActive());
        // Save comes on only when nothing changed during the wait.
        QCOMPARE(w->cmdSave->isEnabled(), saveOn);
        QVERIFY(!frmPlayerWeb::exists());
    }

    // What the local databases refuse is named; the thanks come only when everything was stored.
    void refusedByTheLocalDatabases_data()
    {
        QTest::addColumn<QString>("refusal"); // how a database is made to refuse
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("channels");   // rows in the channel database afterwards
        QTest::addColumn<int>("favourites"); // rows in the user database afterwards
        const QString channel = QStringLiteral("The server accepted the channel, but your channel database refused "
                                               "it, so it is not in your channel list.");
        const QString source = QStringLiteral("The server accepted the channel, but your channel database refused "
                                              "its source, so it is not in your channel list.");
        const QString favourite = QStringLiteral("The channel has been added to your channel list, but it could not "
                                                 "be added to your Favorites.");
        // A count of -1 skips the check for a database that is missing.
        QTest::newRow("no channel database") << "tv:missing" << channel << -1 << 0;
        QTest::newRow("channel refused") << "tv:tblChannels" << channel << 0 << 0;
        QTest::newRow("source refused") << "tv:tblFeeds" << source << 0 << 0;
        QTest::newRow("favourite refused") << "user:tblChannels" << favourite << 1 << 0;
        QTest::newRow("no user database") << "user:missing" << favourite << 1 << -1;
    }
    void refusedByTheLocalDatabases()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        QFETCH(int, channels);
        QFETCH(int, favourites);
        testsupport::ChannelDbBuilder db;
        // refusal is "database:table"; the table part "missing" moves the database file away
        // instead of adding a trigger.
        const QString where = refusal.section(':', 0, 0);
        const QString table = refusal.section(':', 1);
        const QString target = where == QLatin1String("tv") ? db.dbTV() : db.dbTVUSER();
        QString gone;
        if (table == QLatin1String("missing")) {
            // The database file is renamed away and restored after the message has been checked.
            gone = target + QStringLiteral(".gone");
            QVERIFY(QFile::rename(target, gone));
        } else {
            // The trigger aborts each insert into the table with a fixed text, which the message
            // must contain.
            QVERIFY(db.exec(target, QStringLiteral("create trigger refuse before insert on %1 begin "
                                                   "select raise(abort, 'disk says no'); end")
                                        .arg(table)));
        }
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), 200, "success|17|42");
        frmAdd* w = open();
        describe(w, 0);
        click(w->cmdTest);
        click(w->cmdSave);

        QCOMPARE(m_env->dialogs.messages.size(), 1);
        const QString shown = m_env->dialogs.messages.first().text;
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        // The message names the missing file's path, or else the trigger's text.
        QVERIFY2(shown.contains(table == QLatin1String("missing") ? target : QStringLiteral("disk says no")),
                 qPrintable(shown));
        // Renamed back before counting, so the counts can read the database.
        if (!gone.isEmpty())
            QFile::rename(gone, target);
        if (channels >= 0) {
            QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), channels);
            // Channel and source rows are stored together: when the source is refused, no channel
            // row is left either.
            QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), channels);
        }
        // The user database is counted only when it exists.
        if (favourites >= 0)
            QCOMPARE(db.value(db.dbTVUSER(), QStringLiteral("select count(*) from tblChannels")).toInt(), favourites);
    }
};

CORVANE_TEST(tst_frmAdd)
#include "tst_frmAdd.moc"
