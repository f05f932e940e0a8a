/*
 * Drives the main window's moderation panel against a local HTTP server, then checks three things:
 * the request targets the server logged, what the window shows afterwards and the dialog texts the
 * recorder caught. Each test gets a fresh program folder and a server whose moderation paths
 * answer with success. The channel-database URL is pointed at that server, and a dialog recorder
 * catches the dialogs; cleanup closes the window, waits until it is gone and restores the URL. The
 * helpers fill the browse list and the source pane directly rather than through a listing, and
 * targets() reads back the logged requests of one path.
 */
#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "channeldb/Moderation.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modMainForm.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>

using testsupport::FakeHandler;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

// Lets FakeResponse be a column of the data-driven tests below.
Q_DECLARE_METATYPE(testsupport::FakeResponse)

namespace {
// Builds a channel with one feed for each label, the label as its Source, followed by one null
// feed pointer; channel(3, {"x", "WB"}) ends with three entries in Feeds, the last of them null.
clsVideoPtr channel(int id, const QStringList& labels = {})
{
    auto v = std::make_shared<clsVideo>();
    v->id = id;
    v->Name = QStringLiteral("Channel %1").arg(id);
    v->Feeds.clear();
    for (const QString& label : labels) {
        auto feed = std::make_shared<clsFeed>();
        feed->Source = label;
        v->Feeds.append(feed);
    }
    v->Feeds.append(clsFeedPtr());
    return v;
}
} // namespace

// The moderation panel of the main window against a local stand-in of the channel-database service.
class tst_AdminPanel : public QObject {
    Q_OBJECT
    testsupport::TempProgramFolder* m_folder = nullptr;
    FakeHttpServer* m_server = nullptr;
    testsupport::DialogRecorder* m_dialogs = nullptr;
    QString m_oldUrl;

    // Unless withMarker is false, writes the marker into the folder's data home, then opens the
    // window and stops its start timer. It then waits up to 10 s for both loaders, and aborts the
    // whole run if they are still busy.
    frmMain* open(bool withMarker = true)
    {
        const QString marker = m_folder->dataHome() + QStringLiteral("/zelbaradmin.txt");
        if (withMarker) {
            QFile f(marker);
            f.open(QIODevice::WriteOnly);
            f.write("pw&1\r\n"); // as an editor saves it: the line end is no part of the password
        }
        frmMain::setAdminMarkerPath(marker);
        frmMain* w = frmMain::instance();
        w->timStart->stop();
        if (!QTest::qWaitFor([w] { return !w->threadLoadLoading.isRunning() && !w->threadLoad.isRunning(); }, 10000))
            qFatal("loaders did not finish");
        return w;
    }
    // Puts channels into the browse list and its rows (tag = index in aCams).
    static void list(frmMain* w, const QList<clsVideoPtr>& cams)
    {
        // Puts the window outside the home view, where aCams rather than aCamsLoading is the list
        // that is checked afterwards (see resetReloadsWhatTheScreenShows).
        w->bHome = false;
        w->aCams = cams;
        w->lstCamsModel->clear();
        QList<mainwindow::ChannelListModel::Row> rows;
        for (int i = 0; i < cams.size(); ++i)
            rows.append({cams[i], i, QStringList(mainwindow::ChannelListModel::kColumns, cams[i]->Name), false});
        w->lstCamsModel->appendRows(rows);
    }
    static void select(frmMain* w, int row)
    {
        // Sets the current row and objCurrentCam directly; the channel is found through the row's
        // tag, because after a removal the row index and the index in aCams differ.
        w->lstCams->setCurrentIndex(w->lstCamsModel->index(row, 0));
        w->objCurrentCam = w->aCams.at(w->lstCamsModel->rowAt(row)->tag);
    }
    static int selectedTag(frmMain* w)
    {
        const QModelIndexList rows = w->lstCams->selectionModel()->selectedRows();
        // -1 when no row is selected; otherwise the tag of the first selected row.
        return rows.isEmpty() ? -1 : w->lstCamsModel->rowAt(rows.first().row())->tag;
    }
    // A channel and its source on screen, as a selection leaves them (no listing runs).
    static clsFeedPtr showChannel(frmMain* w, int feedId)
    {
        // The channel has one source, labelled Site; its id is set so that feed requests carry
        // feedId.
        const clsVideoPtr cam = channel(90, {QStringLiteral("Site")});
        const clsFeedPtr feed = cam->feedAt(0);
        feed->id = feedId;
        w->objCurrentCam = cam;
        w->objCurrentFeed = feed;
        w->toggleChannelControls(true, cam->Name, QString(), false, false, 0);
        w->toggleFeedControls(true, QString(), false, false, QString(), true);
        w->displayFeedSources(cam);
        w->lstSource->setCurrentItem(w->lstSource->topLevelItem(0));
        // Set again after the source row is selected, so the function returns with this feed
        // current whatever the selection did.
        w->objCurrentFeed = feed;
        return feed;
    }
    // The full targets (path and query) that the server logged for one path, in arrival order.
    QList<QByteArray> targets(const char* path) const
    {
        QList<QByteArray> out;
        for (const auto& r : m_server->requests())
            if (r.path() == QLatin1String(path))
                out << r.target;
        return out;
    }

private slots:
    void initTestCase() { modLanguages::setMessages(); } // as the program's start does

    // Every moderation path answers success by default; a test changes a route before or after
    // opening the window.
    void init()
    {
        m_folder = new testsupport::TempProgramFolder;
        m_server = new FakeHttpServer;
        m_server->route("/asp/validatechannel.asp", 200, "Success");
        m_server->route("/asp/validatefeed.asp", 200, "success|1");
        m_server->route("/asp/featurechannel.asp", 200, "Success");
        m_server->route("/asp/changeregion.asp", 200, "Success");
        // Saved so that cleanup can point the program back at its usual service.
        m_oldUrl = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = m_server->baseUrl();
        m_dialogs = new testsupport::DialogRecorder;
    }
    void cleanup()
    {
        // QTRY_VERIFY waits until the closed window no longer exists, so no window outlasts the
        // test.
        if (frmMain::exists()) {
            frmMain::instance()->close();
            QTRY_VERIFY(!frmMain::exists());
        }
        // Cleared before the folder that held the marker is deleted below.
        frmMain::setAdminMarkerPath(QString());
        modHalvern::hvChannelDBURL = m_oldUrl;
        delete m_dialogs;
        delete m_server;
        delete m_folder;
    }

    void hiddenWithoutTheMarker()
    {
        frmMain* w = open(false);
        QVERIFY(w->adminPanel->isHidden());
        QVERIFY(w->adminpass.isEmpty());
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("All-All countries"));
    }

    // The rows hold channels 10, 11 and 12. Verifying row 1 (id 11) removes that row and selects
    // the row that followed it, tag 2, while aCams keeps all three channels. The password pw&1
    // appears URL-encoded as pw%261.
    void verdictMovesOnToTheNextChannel()
    {
        frmMain* w = open();
        QVERIFY(!w->adminPanel->isHidden());
        list(w, {channel(10), channel(11), channel(12)});
        select(w, 1);
        w->cmdAdminVC->click();
        QCOMPARE(targets("/asp/validatechannel.asp"),
                 QList<QByteArray>{"/asp/validatechannel.asp?channel_id=11&valid=True&pw=pw%261"});
        QCOMPARE(w->lstCamsModel->rowCount(), 2);
        QCOMPARE(selectedTag(w), 2); // the channel after the removed one
        QCOMPARE(w->aCams.size(), 3);

        // The last row: removed, and nothing is selected afterwards; a refusal is shown whole.
        m_server->route("/asp/validatechannel.asp", 200, "Denied|not yours");
        // Row 1 is now the channel with tag 2 (id 12), the last row.
        select(w, 1);
        w->cmdAdminDC->click();
        QCOMPARE(targets("/asp/validatechannel.asp").last(),
                 QByteArray("/asp/validatechannel.asp?channel_id=12&valid=False&pw=pw%261"));
        QCOMPARE(w->lstCamsModel->rowCount(), 1);
        QCOMPARE(selectedTag(w), -1);
        QCOMPARE(m_dialogs->texts(), QStringList{"Denied|not yours"});
    }

    // Whatever the service sends back, its box shows only a short part: a long reply neither holds
    // the window while it is laid out nor pushes the box's button off the screen, and an error page
    // is named rather than shown as markup.
    void everyReplyBoxShowsABoundedPart_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeResponse>("reply");
        QTest::addColumn<bool>("page");
        // An HTML error page of just over 20000 bytes, sent with status 500.
        QByteArray page = "<!DOCTYPE html><html><body><h1>Server Error</h1>";
        while (page.size() < 20000)
            page += "<p>Stack frame at line " + QByteArray::number(page.size()) + "</p>\n";
        page += "</body></html>";
        QByteArray text; // 2 MB of the service's words, line after line
        while (text.size() < 2 * 1024 * 1024)
            text += "Denied: record " + QByteArray::number(text.size()) + " is not yours\n";
        // Seven buttons, each paired with the path it calls; each gets both replies, which makes
        // fourteen rows.
        const QList<QPair<const char*, const char*>> boxes = {
            {"cmdAdminVC", "/asp/validatechannel.asp"}, {"cmdAdminDC", "/asp/validatechannel.asp"},
            {"cmdAdminVC1", "/asp/featurechannel.asp"}, {"cmdAdminVC11", "/asp/featurechannel.asp"},
            {"cmdAdminVF", "/asp/validatefeed.asp"},    {"cmdAdminDF", "/asp/validatefeed.asp"},
            {"cmdAdminVF1", "/asp/changeregion.asp"},
        };
        for (const auto& [button, path] : boxes) {
            QTest::addRow("%s, 20 KB error page", button)
                << QString::fromLatin1(button) << QString::fromLatin1(path) << FakeResponse(500, page) << true;
            QTest::addRow("%s, 2 MB reply", button)
                << QString::fromLatin1(button) << QString::fromLatin1(path) << FakeResponse(200, text) << false;
        }
    }
    void everyReplyBoxShowsABoundedPart()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(FakeResponse, reply);
        QFETCH(bool, page);
        // The route is set before the window opens, so this button's reply replaces the default
        // success.
        m_server->route(path, reply);
        frmMain* w = open();
        list(w, {channel(10), channel(11)});
        // A selected channel, feed 44 and a country are all set up, so whichever button the row
        // names has what it needs to send its request.
        select(w, 0);
        showChannel(w, 44);
        w->cmbCountry->setCurrentIndex(w->cmbCountry->findText(QStringLiteral("GW-Guinea-Bissau")));
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b);
        b->click();
        QCOMPARE(m_dialogs->texts().size(), 1);
        const QString shown = m_dialogs->texts().first();
        if (page) {
            QCOMPARE(shown, QStringLiteral("The server sent a web page instead of its answer."));
        } else {
            QVERIFY(shown.startsWith(QStringLiteral("Denied: record 0 is not yours\nDenied: record")));
            // At most 201 characters, ending in the ellipsis U+2026 checked below, with fewer than
            // eight line breaks out of the 2 MB reply.
            QVERIFY2(shown.size() <= 201, qPrintable(QString::number(shown.size())));
            QVERIFY2(shown.count(QLatin1Char('\n')) < 8, qPrintable(shown));
            QVERIFY(shown.endsWith(QChar(0x2026)));
        }
    }

    // VC1 and then VC11 send feature=True and feature=False for channel 7. VF1, with feed 44 and
    // Guinea-Bissau chosen, sends two requests: a validation of the feed and then a region change
    // with reg=GW, the part of the entry before the dash.
    void featuredAndRegion()
    {
        frmMain* w = open();
        list(w, {channel(7)});
        select(w, 0);
        w->cmdAdminVC1->click();
        w->cmdAdminVC11->click();
        QCOMPARE(targets("/asp/featurechannel.asp"),
                 (QList<QByteArray>{"/asp/featurechannel.asp?channel_id=7&feature=True&pw=pw%261",
                                    "/asp/featurechannel.asp?channel_id=7&feature=False&pw=pw%261"}));

        auto feed = std::make_shared<clsFeed>();
        feed->id = 44;
        w->objCurrentFeed = feed;
        w->cmbCountry->setCurrentIndex(w->cmbCountry->findText(QStringLiteral("GW-Guinea-Bissau")));
        // Above 0: the entry was found and is not the first entry of the box.
        QVERIFY(w->cmbCountry->currentIndex() > 0);
        w->cmdAdminVF1->click();
        QCOMPARE(targets("/asp/validatefeed.asp"),
                 QList<QByteArray>{"/asp/validatefeed.asp?feed_id=44&valid=True&pw=pw%261"});
        QCOMPARE(targets("/asp/changeregion.asp"),
                 QList<QByteArray>{"/asp/changeregion.asp?feed_id=44&reg=GW&pw=pw%261"});
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Both clicks send the decline for feed 5. Only the second click, made with row One selected,
    // removes a row; after it no row is selected and objCurrentFeed is still the same feed.
    void declineFeedRemovesOnlyASelectedRow()
    {
        frmMain* w = open();
        auto feed = std::make_shared<clsFeed>();
        feed->id = 5;
        w->objCurrentFeed = feed;
        w->lstSource->clear();
        for (const char* label : {"One", "Two"})
            w->lstSource->addTopLevelItem(new QTreeWidgetItem(QStringList{QLatin1String(label)}));
        w->lstSource->clearSelection();

        w->cmdAdminDF->click(); // nothing selected: the request, no removal
        QCOMPARE(w->lstSource->topLevelItemCount(), 2);

        w->lstSource->setCurrentItem(w->lstSource->topLevelItem(0));
        // Set again after the selection, so the click acts on feed 5.
        w->objCurrentFeed = feed;
        w->cmdAdminDF->click();
        QCOMPARE(targets("/asp/validatefeed.asp"),
                 (QList<QByteArray>{"/asp/validatefeed.asp?feed_id=5&valid=False&pw=pw%261",
                                    "/asp/validatefeed.asp?feed_id=5&valid=False&pw=pw%261"}));
        QCOMPARE(w->lstSource->topLevelItemCount(), 1);
        QCOMPARE(w->lstSource->topLevelItem(0)->text(0), QStringLiteral("Two"));
        QVERIFY(w->lstSource->selectedItems().isEmpty());
        QCOMPARE(w->objCurrentFeed, feed);
    }

    void autoVerifiesTrustedSingleSourceChannels()
    {
        frmMain* w = open();
        // Channels 1 and 4 have one labelled source each; channel 2 has three and channel 3 has
        // two, so neither of those gets a request. All four rows stay in the list.
        list(w, {channel(1, {"hulu"}), channel(2, {"Hulu", "x", "y"}), channel(3, {"x", "WB"}), channel(4, {"PLUS7"})});
        w->cmdAuto->click();
        QCOMPARE(targets("/asp/validatechannel.asp"),
                 (QList<QByteArray>{"/asp/validatechannel.asp?channel_id=1&valid=True&pw=pw%261",
                                    "/asp/validatechannel.asp?channel_id=4&valid=True&pw=pw%261"}));
        QCOMPARE(w->lstCamsModel->rowCount(), 4);
    }

    // Escape while a moderation request waits: the moderator stopped it. Nothing is told, the list
    // stays as it was, and the automatic verification asks for no further channel.
    void escapeStopsModerationRequests()
    {
        // The service does not answer validatechannel here, so each such request waits until
        // Escape ends it.
        m_server->route("/asp/validatechannel.asp", FakeResponse::silent());
        frmMain* w = open();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        list(w, {channel(1, {"hulu"}), channel(4, {"PLUS7"})});
        // seen holds the request count that has already been answered with Escape. Every 10 ms the
        // timer checks for a new request and, when there is one, presses Escape once in the
        // channel list.
        int seen = 0;
        QTimer escape;
        connect(&escape, &QTimer::timeout, this, [&] {
            if (m_server->requestCount() <= seen)
                return;
            seen = m_server->requestCount();
            QTest::keyClick(w->lstCams, Qt::Key_Escape);
        });
        escape.start(10);

        w->cmdAuto->click();
        // Only channel 1's request went out: Escape stopped the automatic run before channel 4.
        QCOMPARE(targets("/asp/validatechannel.asp"),
                 QList<QByteArray>{"/asp/validatechannel.asp?channel_id=1&valid=True&pw=pw%261"});
        select(w, 1);
        w->cmdAdminVC->click();
        // The manual verification sent its request too. Escape stopped it before the row was
        // removed, so both rows and the selection of tag 1 remain.
        QCOMPARE(targets("/asp/validatechannel.asp").size(), 2);
        QCOMPARE(w->lstCamsModel->rowCount(), 2);
        QCOMPARE(selectedTag(w), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(w->isEnabled());
    }

    // Handlers that send two requests: the moderator turns to another window during the first and
    // types there. The main window stays the asker for the handler's whole run: what was typed
    // arrives once the handler has returned, and a click on the handler's own button during the
    // second request sends nothing after Escape.
    void twoRequestHandlersKeepTheMainWindowAsTheAsker_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("firstPath");
        QTest::addColumn<QString>("secondPath");
        QTest::newRow("Change Region") << "cmdAdminVF1"
                                       << "/asp/validatefeed.asp"
                                       << "/asp/changeregion.asp";
        QTest::newRow("Au") << "cmdAuto"
                            << "/asp/validatechannel.asp"
                            << "/asp/validatechannel.asp";
    }
    void twoRequestHandlersKeepTheMainWindowAsTheAsker()
    {
        QFETCH(QString, handler);
        QFETCH(QString, firstPath);
        QFETCH(QString, secondPath);
        // The first request is answered once the moderator has typed; the second never.
        std::atomic_bool answer = false;
        std::atomic_int asked = 0;
        // The first call holds its answer for up to 30 s, until the timer below sets answer; every
        // later call gets the silent reply. The counters are atomic because this handler and the
        // timer both use them.
        const FakeHandler reply = [&](const testsupport::FakeRequest&) {
            if (asked++ > 0)
                return FakeResponse::silent();
            const QDeadlineTimer bound(30000);
            while (!answer && !bound.hasExpired())
                QThread::msleep(5);
            // A feed path answers success|1, as validatefeed's default route does; the channel
            // path answers Success.
            return FakeResponse(200, firstPath.contains("feed") ? "success|1" : "Success");
        };
        m_server->handler(firstPath, reply);
        m_server->handler(secondPath, reply);
        frmMain* w = open();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The region first: its change loads the list anew.
        w->cmbCountry->setCurrentIndex(w->cmbCountry->findText(QStringLiteral("GW-Guinea-Bissau")));
        QTRY_VERIFY(!w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning());
        // Runs the events that the finished load posted, so they cannot reach the list filled on
        // the next line.
        QCoreApplication::processEvents();
        list(w, {channel(1, {"hulu"}), channel(4, {"PLUS7"})});
        auto feed = std::make_shared<clsFeed>();
        feed->id = 44;
        w->objCurrentFeed = feed;
        auto* button = w->findChild<QPushButton*>(handler);
        QVERIFY(button);

        // A second top-level window with a text field, where the moderator turns during the first
        // request.
        QWidget other;
        other.setGeometry(700, 0, 300, 80);
        auto* field = new QLineEdit(&other);
        other.show();
        bool turned = false, mainDisabled = false;
        QTimer poll;
        // During the first request: activate the other window, type ab, then let the first answer
        // go. During the second request: note whether the main window is disabled, type c, click
        // the handler's button and press Escape in the field.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (asked == 1 && !answer) {
                other.activateWindow();
                turned = QTest::qWaitForWindowActive(&other);
                QTest::keyClicks(field, QStringLiteral("ab"));
                answer = true;
            } else if (asked == 2) {
                poll.stop();
                mainDisabled = !w->isEnabled();
                QTest::keyClicks(field, QStringLiteral("c"));
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::keyClick(field, Qt::Key_Escape);
            }
        });
        poll.start(10);
        // click runs the handler in full; the second request ends only through the Escape sent by
        // the timer.
        button->click();

        QVERIFY(turned);
        QVERIFY(mainDisabled);
        // What was typed during the handler reaches the field in order, as abc.
        QTRY_COMPARE(field->text(), QStringLiteral("abc"));
        QTest::qWait(100);
        // Only the handler's two requests: the click made during the second request sent nothing.
        QCOMPARE(m_server->requestCount(), 2);
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(w->isEnabled() && other.isEnabled());
    }

    // Export writes tblData as key|value lines to adminExportPath and asks for that file to be
    // opened; with the single row ('UpdateDate', 'x') the file is exactly UpdateDate|x and a
    // newline. Reset DB then empties tblChannels and tblData.
    void exportAndReset()
    {
        frmMain* w = open();
        testsupport::ChannelDbBuilder sql; // for its SQL helpers only
        QVERIFY(sql.exec(w->dbTV, QStringLiteral("delete from tblData")));
        QVERIFY(sql.exec(w->dbTV, QStringLiteral("insert into tblData values ('UpdateDate', 'x')")));
        w->PushButton1->click();
        QCOMPARE(m_dialogs->opened, QList<QUrl>{QUrl::fromLocalFile(channeldb::adminExportPath())});
        QFile out(channeldb::adminExportPath());
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("UpdateDate|x\n"));

        QVERIFY(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt() > 0); // the seed
        w->cmdAdminDB->click();
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblData")).toInt(), 0);
    }

    void exportOfAnUnreadableDatabaseSaysSo_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: the file is gone
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a database") << QByteArray("not a database at all, just text");
    }
    void exportOfAnUnreadableDatabaseSaysSo()
    {
        QFETCH(QByteArray, content);
        frmMain* w = open();
        // Both rows remove the database; the second then writes a text file in its place.
        QVERIFY(QFile::remove(w->dbTV));
        if (!content.isEmpty()) {
            QFile f(w->dbTV);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        w->PushButton1->click();
        QCOMPARE(m_dialogs->texts().size(), 1);
        QVERIFY(m_dialogs->texts().first().contains(QStringLiteral("could not be read")));
        QVERIFY(m_dialogs->texts().first().contains(w->dbTV));
        QVERIFY(m_dialogs->opened.isEmpty());
        // No export file is left behind when the database cannot be read.
        QVERIFY(!QFile::exists(channeldb::adminExportPath()));
    }

    // Reset DB reads the screen's list again from the new, empty file, in the view the screen is in.
    void resetReloadsWhatTheScreenShows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("home view") << "tiHome" << true;
        QTest::newRow("radio view") << "tiRadio" << true;
        QTest::newRow("radio view, file missing") << "tiRadio" << false;
    }
    void resetReloadsWhatTheScreenShows()
    {
        QFETCH(QString, item);
        QFETCH(bool, fileThere);
        frmMain* w = open();
        const auto idle = [w] { return !w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning(); };
        // Switches the screen to the row's view and waits for its list to load from the seed.
        modMainForm::handleTbMainClickGlobal(item);
        QVERIFY(QTest::qWaitFor(idle, 10000));
        QVERIFY(w->lstCamsModel->rowCount() > 0); // channels of the seed
        if (!fileThere)
            QVERIFY(QFile::remove(w->dbTV));

        w->cmdAdminDB->click();
        QVERIFY(QTest::qWaitFor(idle, 10000));
        testsupport::ChannelDbBuilder sql;
        QVERIFY(QFile::exists(w->dbTV));
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(w->lstCamsModel->rowCount(), 0);
        // Reset keeps the view: bHome is true only for tiHome, and the list that view uses is
        // empty afterwards.
        QCOMPARE(w->bHome, item == QLatin1String("tiHome"));
        QVERIFY((w->bHome ? w->aCamsLoading : w->aCams).isEmpty());
        if (!w->bHome)
            QCOMPARE(w->sCat, QStringLiteral("Radio"));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Once the panes no longer show a channel, the moderation buttons have no channel or source to
    // act on: nothing of the one shown before reaches the service.
    void moderationLeavesWhatIsNoLongerShownAlone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Reset DB") << "reset";
        QTest::newRow("to a browse view") << "tiRadio";
        QTest::newRow("to the home view") << "tiHome";
    }
    void moderationLeavesWhatIsNoLongerShownAlone()
    {
        QFETCH(QString, how);
        frmMain* w = open();
        const auto idle = [w] { return !w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning(); };
        showChannel(w, 44);
        // The first click proves that the channel on screen is acted on; the log is then cleared
        // so that only later requests count.
        w->cmdAdminVF->click(); // shown: it acts
        QCOMPARE(targets("/asp/validatefeed.asp").size(), 1);
        m_server->clearLog();

        if (how == QLatin1String("reset")) {
            w->cmdAdminDB->click();
            QVERIFY(!w->objCurrentFeed); // at once, not only once the list has loaded again
        } else {
            modMainForm::handleTbMainClickGlobal(how);
        }
        QVERIFY(QTest::qWaitFor(idle, 10000));
        QVERIFY(w->picMain->isHidden());
        QVERIFY(!w->objCurrentCam);
        QVERIFY(!w->objCurrentFeed);
        // Each button is clicked in turn, and none of the clicks may reach the server.
        for (QPushButton* b : {w->cmdAdminVF, w->cmdAdminDF, w->cmdAdminVF1, w->cmdAdminVC1, w->cmdAdminVC11})
            b->click();
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // A database file that cannot be deleted is not reset: the moderator is told, the old database
    // stays whole and in use, and the screen keeps what it showed.
    void resetThatCannotDeleteTheFileSaysSo()
    {
        frmMain* w = open();
        testsupport::ChannelDbBuilder sql;
        const int seeded = sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt();
        QVERIFY(seeded > 0);
        const QString dbTV = w->dbTV;
        const clsFeedPtr feed = showChannel(w, 44);
        {
            // The database's folder is read-only only inside this block, so the checks after it
            // read the database normally; where the folder cannot be made read-only, the test is
            // skipped.
            testsupport::ReadOnlyFolder readOnly(QFileInfo(dbTV).absolutePath());
            if (!readOnly.active())
                QSKIP(qPrintable(readOnly.whyInactive()));
            w->cmdAdminDB->click();
        }
        QCOMPARE(m_dialogs->texts().size(), 1);
        QVERIFY(m_dialogs->texts().first().contains(QStringLiteral("nothing was reset")));
        QVERIFY(m_dialogs->texts().first().contains(QDir::toNativeSeparators(dbTV)));
        QCOMPARE(w->dbTV, dbTV);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), seeded);
        QVERIFY(!w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning());
        QCOMPARE(w->objCurrentFeed, feed);
        QVERIFY(!w->picMain->isHidden());
    }

    // On a full disk a reset cannot be made: the moderator is told so (not that the list was set
    // up again), the old database stays whole and in use, and the screen keeps what it showed.
    void resetOnAFullDiskChangesNothing()
    {
        // The disk is set up on the program folder before the window opens, but filled only
        // afterwards, so the window opens and loads normally.
        testsupport::FullDisk disk(m_folder->programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        frmMain* w = open();
        testsupport::ChannelDbBuilder sql;
        const int seeded = sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt();
        QVERIFY(seeded > 0);
        const int rows = w->lstCamsModel->rowCount();
        const QString status = w->txtStatus->text();
        QVERIFY(disk.fill());
        // Messages from opening are dropped, so only the reset's text is compared.
        m_dialogs->messages.clear();

        w->cmdAdminDB->click();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{"The channel database " + QDir::toNativeSeparators(w->dbTV) +
                             " could not be reset because the disk is full, so nothing was changed.  Please make "
                             "room on the disk and try again."});
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), seeded);
        QVERIFY(!w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning());
        QCOMPARE(w->lstCamsModel->rowCount(), rows);
        QCOMPARE(w->txtStatus->text(), status);
    }

    // In German the panel keeps its design: no button lies over the channel picture or the pane's
    // own buttons, and each caption either fits or is cut with the whole text as its tooltip.
    void germanPanelNeitherOverlapsNorCutsUnseen()
    {
        frmMain* w = open();
        // The language loaded here must not outlast the test.
        struct LanguageBack {
            QString lang = modLanguages::strLang;
            QStringList list = modLanguages::aLangList;
            ~LanguageBack()
            {
                // Drops the loaded German data before restoring the names, then rebuilds the
                // messages as initTestCase did.
                modLanguages::detail::setLangData({});
                modLanguages::strLang = lang;
                modLanguages::aLangList = list;
                modLanguages::setMessages();
            }
        } languageBack;
        modLanguages::createLanguageFiles();
        modLanguages::aLangList = modLanguages::ListLangs();
        // Loads German and applies it to the main window; the two header tooltips checked next
        // show that it took effect.
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
        QCOMPARE(w->lstCamsModel->headerData(6, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Meine Bewertung"));
        QCOMPARE(w->lstCamShowsModel->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Abspielen"));
        QCOMPARE(w->lstCams->header()->textElideMode(), Qt::ElideRight);
        showChannel(w, 1);

        // A control's rectangle in the main window's coordinates, so that controls with different
        // parents can be compared.
        const auto inWindow = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
        const auto check = [&](const char* when) {
            const QRect picture = inWindow(w->imgShow);
            QVERIFY2(picture.height() > 0, when);
            const QRect panel = inWindow(w->adminPanel);
            for (QWidget* paneControl :
                 std::initializer_list<QWidget*>{w->imgShow, w->cmdFav, w->cmdFav1, w->cmdInactive, w->WindowSplitter2})
                QVERIFY2(!panel.intersects(inWindow(paneControl)),
                         qPrintable(QStringLiteral("%1: the panel covers %2").arg(when, paneControl->objectName())));
            const QList<QPushButton*> buttons = w->adminPanel->findChildren<QPushButton*>();
            // Thirteen buttons in the panel, each a FittingButton. The caption as drawn must fit
            // its rectangle; a cut caption ends in an ellipsis and has the full text as its
            // tooltip, and an uncut one has no tooltip.
            QCOMPARE(buttons.size(), 13);
            for (QPushButton* b : buttons) {
                QVERIFY2(!inWindow(b).intersects(picture), qPrintable(b->objectName()));
                auto* fitting = qobject_cast<mainwindow::FittingButton*>(b);
                QVERIFY(fitting);
                const QString shown = fitting->shownCaption();
                QVERIFY2(QFontMetrics(fitting->captionFont()).horizontalAdvance(shown) <=
                             fitting->captionRect().width(),
                         qPrintable(b->objectName()));
                if (shown != b->text()) {
                    QVERIFY2(fitting->captionElided() && shown.endsWith(QChar(0x2026)), qPrintable(b->objectName()));
                    QCOMPARE(b->toolTip(), b->text());
                } else {
                    QVERIFY(b->toolTip().isEmpty());
                }
            }
        };
        check("as opened");
        // Checked again at the design size of 1108 by 700, then with the lower panes at their
        // smallest, then with the channel pane 150 pixels narrower.
        w->showNormal();
        w->resize(1108, 700);
        QCoreApplication::processEvents();
        check("design size");
        w->WindowSplitter1->moveBy(1000); // the lower panes as small as they go
        check("lower panes smallest");
        w->WindowSplitter2->moveBy(-150); // a narrow channel pane
        check("narrow channel pane");
    }

    void resetIsRefusedWhileTheDatabaseIsInUse_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("update") << "update";
        QTest::newRow("list load") << "load";
    }
    void resetIsRefusedWhileTheDatabaseIsInUse()
    {
        QFETCH(QString, busy);
        frmMain* w = open();
        testsupport::ChannelDbBuilder sql;
        const int seeded = sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt();
        QVERIFY(seeded > 0);
        // The blocking fetcher or job holds the database busy until release is set.
        std::atomic_bool release{false};
        platform::Job load;
        if (busy == QLatin1String("update")) {
            channeldb::UpdateRunner::instance().setFetcher([&release](const QString&) {
                while (!release)
                    QThread::msleep(5);
                return channeldb::FetchReply{true, QStringLiteral("DATE^x"), {}};
            });
            w->cmdAdminBE->click();
            QVERIFY(channeldb::UpdateRunner::instance().isRunning());
        } else {
            // A job that only waits for release keeps threadLoad running.
            w->threadLoad.start([&release](platform::JobContext&) {
                while (!release)
                    QThread::msleep(5);
            });
        }
        // Refused while busy: one message that says the database cannot be reset, and the seeded
        // channels stay.
        w->cmdAdminDB->click();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_dialogs->texts().first().contains(QStringLiteral("cannot be reset")));
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), seeded);

        release = true;
        QVERIFY(channeldb::UpdateRunner::instance().waitForFinished());
        channeldb::UpdateRunner::instance().setFetcher({});
        // The update's end reloads the list on screen (the home list in the home view).
        QVERIFY(
            QTest::qWaitFor([w] { return !w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning(); }, 10000));
        if (frmUpdate::exists())
            frmUpdate::instance()->close();
        // With the update and the load finished and the update window closed, the same click
        // empties tblChannels.
        w->cmdAdminDB->click(); // free again
        QCOMPARE(sql.value(w->dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
    }

    void windowStateFollowsTheRunningUpdate()
    {
        frmMain* w = open();
        std::atomic_bool release{false};
        channeldb::UpdateRunner::instance().setFetcher([&release](const QString&) {
            while (!release)
                QThread::msleep(5);
            return channeldb::FetchReply{true, QStringLiteral("DATE^x"), {}};
        });
        // Starting an update clears a cancel flag left set; the forced report at the start leaves
        // iUpdate at 0.
        w->bCancelUpdate = true; // left over from an earlier cancelled run
        w->cmdAdminER->click();
        QVERIFY(!w->bCancelUpdate);
        QCOMPARE(w->iUpdate, 0); // the forced report at the start
        // Closing the update window sets the cancel flag, and it stays set after the update has
        // ended.
        QTest::mouseClick(frmUpdate::instance()->cmdClose, Qt::LeftButton);
        QVERIFY(w->bCancelUpdate);
        release = true;
        QVERIFY(channeldb::UpdateRunner::instance().waitForFinished());
        channeldb::UpdateRunner::instance().setFetcher({});
        QVERIFY(w->bCancelUpdate); // until the next run starts
    }

    // iUpdate counts reports between screen updates. Reports 1 to 9 leave the window at 0 and
    // iUpdate at 9; report 10 writes all four fields and sets iUpdate back to 0. A report whose
    // last argument is true is shown at once, as report 11 shows.
    void progressReachesTheWindowEveryTenthReport()
    {
        frmMain* w = open();
        frmUpdate* window = frmUpdate::instance();
        w->iUpdate = 0;
        for (int i = 1; i <= 9; ++i)
            w->updateDLStatus(i, 0, 0, 0, false);
        QCOMPARE(window->txtChannels->text(), QStringLiteral("0"));
        QCOMPARE(w->iUpdate, 9);
        w->updateDLStatus(10, 20, 3, 400, false);
        QCOMPARE(window->txtChannels->text(), QStringLiteral("10"));
        QCOMPARE(window->txtFeeds->text(), QStringLiteral("20"));
        QCOMPARE(window->txtOther->text(), QStringLiteral("3"));
        QCOMPARE(window->txtDL->text(), QStringLiteral("400"));
        QCOMPARE(w->iUpdate, 0);
        w->updateDLStatus(11, 0, 0, 0, true);
        QCOMPARE(window->txtChannels->text(), QStringLiteral("11"));
        window->close();
    }

    void encodeShiftsAndDecodeShiftsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("pw&1 Hello");
        QTest::newRow("edges of the byte range") << QString::fromLatin1("\x00\x01\xb2\xfe\xff", 5);
        QTest::newRow("beyond Latin-1 stays") << QStringLiteral("\u20ac\u4e2d");
    }
    // Encode keeps the length, and decode reverses it. Characters above 0xff stay as they are.
    // Each Latin-1 character changes and moves by the same amount modulo 256, the amount read from
    // the encoding of character 0. If character 0 becomes k, then 0xff becomes k - 1 modulo 256.
    void encodeShiftsAndDecodeShiftsBack()
    {
        QFETCH(QString, text);
        const QString encoded = frmMain::Encode(text);
        QCOMPARE(encoded.size(), text.size());
        QCOMPARE(frmMain::decode(encoded), text);
        for (int i = 0; i < text.size(); ++i) {
            const ushort c = text.at(i).unicode();
            if (c > 0xff) {
                QCOMPARE(encoded.at(i), text.at(i));
                continue;
            }
            QVERIFY(encoded.at(i).unicode() <= 0xff);
            QVERIFY(encoded.at(i) != text.at(i));
            // One fixed shift for every character, wrapping within 0-255.
            QCOMPARE((encoded.at(i).unicode() - c + 256) % 256, (frmMain::Encode(QString(QChar(0))).at(0).unicode()));
        }
    }
};

CORVANE_TEST(tst_AdminPanel)
#include "tst_AdminPanel.moc"
