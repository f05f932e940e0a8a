/*
 * Tests the usage-report sender against a local fake HTTP server. init points
 * modHalvern::hvChannelDBURL at the server before each test, and cleanup restores the old URL and
 * deletes the server, so every test talks only to the fake. The address test checks how
 * usageReportUrl joins channel, feed, action and value into a percent-escaped query. The other
 * tests call SendData and wait for its callback. They check that delivery follows the response
 * status, that a burst goes out in order with one report at a time, and that a call made from
 * another thread still reaches the server.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "channeldb/UsageReports.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <optional>

using namespace channeldb;
using testsupport::FakeHttpServer;

class tst_UsageReports : public QObject {
    Q_OBJECT
    FakeHttpServer* m_server = nullptr;
    QString m_oldUrl;

private slots:
    void init()
    {
        m_server = new FakeHttpServer;
        // Saved so cleanup can put the global back; without it later tests would keep addressing a
        // deleted server.
        m_oldUrl = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = m_server->baseUrl();
    }
    void cleanup()
    {
        modHalvern::hvChannelDBURL = m_oldUrl;
        delete m_server;
    }

    void addresses_data()
    {
        QTest::addColumn<QStringList>("args"); // channel, feed, action, value
        QTest::addColumn<QString>("query");
        QTest::newRow("view") << QStringList{"12", "34", "View", ""} << "channel_id=12&feed_id=34&action=View&value=";
        QTest::newRow("offline") << QStringList{"12", "", "Offline", ""}
                                 << "channel_id=12&feed_id=&action=Offline&value=";
        QTest::newRow("rate") << QStringList{"7", "", "Rate", "3"} << "channel_id=7&feed_id=&action=Rate&value=3";
        // An ampersand or equals sign in a value must not start a new parameter. So "1&x=2"
        // becomes 1%26x%3D2, and the space and # in "a b#" become %20 and %23.
        QTest::newRow("outside text escaped")
            << QStringList{"1&x=2", "", "Rate", "a b#"} << "channel_id=1%26x%3D2&feed_id=&action=Rate&value=a%20b%23";
    }
    void addresses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, query);
        QCOMPARE(usageReportUrl(QStringLiteral("http://svc"), args[0], args[1], args[2], args[3]),
                 QStringLiteral("http://svc/asp/channelupdate.asp?") + query);
    }

    void reportReachesTheServiceAndTellsDelivery()
    {
        m_server->route("/asp/channelupdate.asp", 200, "whatever");
        std::optional<bool> delivered;
        SendData(QStringLiteral("5"), QString(), QStringLiteral("Rate"), QStringLiteral("4"),
                 [&](bool ok) { delivered = ok; });
        // Checked before any event loop runs, so a callback fired from inside SendData would fail
        // here; the QTRY macro below spins events until it arrives.
        QVERIFY(!delivered); // sent in the background: nothing has happened yet
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
        QVERIFY(*delivered);
        QCOMPARE(m_server->requests().last().target,
                 QByteArray("/asp/channelupdate.asp?channel_id=5&feed_id=&action=Rate&value=4"));
    }

    void aFailedReportIsNotCountedAsDelivered()
    {
        // The body reads "Success" but the status is 500, and the report must still count as not
        // delivered, so only the status decides.
        m_server->route("/asp/channelupdate.asp", 500, "Success");
        std::optional<bool> delivered;
        SendData(QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("View"), QString(),
                 [&](bool ok) { delivered = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
        QVERIFY(!*delivered);
    }

    void aBurstOfReportsLeavesOneAfterTheOther()
    {
        // Each answer takes 40 ms. Through one queue a report leaves only once the one before was
        // answered; reports sent side by side would arrive together.
        QMutex mutex;
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        m_server->handler("/asp/channelupdate.asp", [&](const testsupport::FakeRequest&) {
            QMutexLocker lock(&mutex);
            arrivals << clock.elapsed();
            // Six reports answered one after another at 40 ms each take about 240 ms, well inside
            // the 10 s wait.
            return testsupport::FakeResponse::delayed(40, "OK");
        });
        int delivered = 0;
        for (int i = 1; i <= 6; ++i)
            SendData(QString::number(i), QString(), QStringLiteral("View"), QString(),
                     [&](bool ok) { delivered += ok; });
        QTRY_COMPARE_WITH_TIMEOUT(delivered, 6, 10000);
        QStringList ids;
        for (const auto& r : m_server->requests())
            ids << r.url().query();
        QCOMPARE(ids.size(), 6);
        // Arrival order must match sending order: the i-th request carries channel_id=i+1.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(ids[i].startsWith(QStringLiteral("channel_id=%1&").arg(i + 1)), qPrintable(ids[i]));
        QMutexLocker lock(&mutex);
        // The threshold is 35 rather than 40 to leave room for timer jitter; reports sent side by
        // side would show gaps near 0.
        for (int i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= 35, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
    }

    void aReportFromAnotherThreadIsSent()
    {
        m_server->route("/asp/channelupdate.asp", 200, "");
        std::optional<bool> delivered;
        QThread* worker = QThread::create([&] {
            SendData(QStringLiteral("9"), QString(), QStringLiteral("Offline"), QString(),
                     [&](bool ok) { delivered = ok; });
        });
        worker->start();
        // The worker ends right after SendData returns and is deleted before delivery is awaited,
        // so the send must not rely on that thread staying alive.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
        QVERIFY(*delivered);
        // Exactly one request, so the report is neither lost nor repeated.
        QCOMPARE(m_server->requestCount("/asp/channelupdate.asp"), 1);
    }
};

CORVANE_TEST(tst_UsageReports)
#include "tst_UsageReports.moc"
