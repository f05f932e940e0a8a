/*
 * Checks the playlist helpers in playback: playlistKind picks a list kind from the address path's
 * extension, firstPlaylistEntry reads one entry out of a list's text and resolves it against the
 * list's own address, and playableAddress rewrites Windows Media addresses. resolvePlaylist
 * fetches lists from a fake HTTP server, following a nested list down to a media address or
 * returning an error code with detail. Each data-driven check pairs a _data table of rows with a
 * slot that fetches a row and compares.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"
#include "playback/Playlist.h"

#include <QTest>

using playback::PlaylistKind;
// QTest columns and QFETCH need PlaylistKind registered as a metatype, or the table rows would not
// compile.
Q_DECLARE_METATYPE(playback::PlaylistKind)

// Playlist files are read to their first entry before the movie player gets an address.
class tst_Playlist : public QObject {
    Q_OBJECT
private slots:
    void kindFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<PlaylistKind>("kind");
        // The extension matches without regard to case: ".PLS" counts as a pls list.
        QTest::newRow("pls") << "http://h/radio.PLS" << PlaylistKind::Pls;
        QTest::newRow("pls with query") << "http://h/listen.pls?sid=1" << PlaylistKind::Pls;
        QTest::newRow("m3u") << "http://h/a.m3u" << PlaylistKind::M3u;
        QTest::newRow("m3u8") << "http://h/a.m3u8" << PlaylistKind::M3u;
        QTest::newRow("asx") << "http://h/a.asx" << PlaylistKind::Asx;
        // Only the path is looked at: a query ending in ".pls" does not make a playlist, while row
        // "pls with query" shows a query after a .pls path leaves it one.
        QTest::newRow("marker only in the query") << "http://h/play?f=a.pls" << PlaylistKind::None;
        QTest::newRow("movie") << "http://h/a.mp4" << PlaylistKind::None;
    }
    void kindFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(PlaylistKind, kind);
        QCOMPARE(playback::playlistKind(QUrl(address)), kind);
    }

    void firstEntry_data()
    {
        QTest::addColumn<PlaylistKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        // The entry with the lowest File number wins wherever it stands, and the key matches in
        // lower case too ("file1").
        QTest::newRow("pls: lowest number, wherever it stands")
            << PlaylistKind::Pls
            << "[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b.example/2\r\nfile1=http://a.example:8000/1\r\n"
            << "http://a.example:8000/1";
        QTest::newRow("pls: relative entry") << PlaylistKind::Pls << "[playlist]\nFile1=stream/live\n"
                                             << "http://h.example/radio/stream/live";
        // An empty result means the list has no entry.
        QTest::newRow("pls: empty") << PlaylistKind::Pls << "[playlist]\nNumberOfEntries=0\n"
                                    << "";
        QTest::newRow("m3u: comments skipped")
            << PlaylistKind::M3u << "#EXTM3U\n#EXTINF:-1,Radio\n\nhttp://s.example/live.mp3\n"
            << "http://s.example/live.mp3";
        // An HLS list is not read for entries: the expected result is the list's own address, so
        // the list itself is played.
        QTest::newRow("m3u8: HLS plays as it is") << PlaylistKind::M3u << "#EXTM3U\n#EXT-X-TARGETDURATION:10\nseg1.ts\n"
                                                  << "http://h.example/radio/list.pls";
        QTest::newRow("asx: first ref") << PlaylistKind::Asx
                                        << "<ASX version=\"3.0\"><Entry><REF HREF=\"mms://w.example/live\" />"
                                           "</Entry><Entry><Ref href='http://x/2'/></Entry></ASX>"
                                        << "mms://w.example/live";
        QTest::newRow("asx: reference form") << PlaylistKind::Asx << "[Reference]\r\nRef1=http://w.example/a.asf\r\n"
                                             << "http://w.example/a.asf";
        // An entry with the file scheme gives no entry at all.
        QTest::newRow("local files are not opened") << PlaylistKind::M3u << "file:///etc/passwd\n"
                                                    << "";
        QTest::newRow("a path counts from the list's host") << PlaylistKind::Pls << "[playlist]\nFile1=/etc/passwd\n"
                                                            << "http://h.example/etc/passwd";
    }
    void firstEntry()
    {
        QFETCH(PlaylistKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, entry);
        // Every row resolves against this same list address.
        QCOMPARE(playback::firstPlaylistEntry(kind, text, QUrl("http://h.example/radio/list.pls")), entry);
    }

    void windowsMediaAddressGoesOverHttp()
    {
        // The scheme matches in any case: "MMS" becomes "mmsh", while an http address comes back
        // unchanged.
        QCOMPARE(playback::playableAddress(QUrl("MMS://w.example/live")), QUrl("mmsh://w.example/live"));
        QCOMPARE(playback::playableAddress(QUrl("http://w.example/a.asf")), QUrl("http://w.example/a.asf"));
    }

    void resolveFollowsNestedListsAndTellsFailures()
    {
        testsupport::FakeHttpServer server;
        // outer.pls names inner.m3u relatively, which names the root path /stream.mp3, so the
        // resolved address is the server's /stream.mp3 and no error is set.
        server.route("/outer.pls", 200, "[playlist]\nFile1=inner.m3u\n");
        server.route("/inner.m3u", 200, "#EXTM3U\n/stream.mp3\n");
        server.route("/empty.pls", 200, "[playlist]\n");
        const playback::PlaylistResult ok = playback::resolvePlaylist(QUrl(server.url("/outer.pls")));
        QCOMPARE(ok.address, QUrl(server.url("/stream.mp3")));
        QVERIFY(ok.error.isEmpty());

        // An unrouted path is expected to answer 404: no address, error code MSG_PLAY02, and the
        // status in the detail.
        const playback::PlaylistResult missing = playback::resolvePlaylist(QUrl(server.url("/missing.pls")));
        QVERIFY(missing.address.isEmpty());
        QCOMPARE(missing.error, QString("MSG_PLAY02"));
        QVERIFY(missing.detail.contains("404"));

        // A list that reaches no entry gives MSG_PLAY03.
        const playback::PlaylistResult empty = playback::resolvePlaylist(QUrl(server.url("/empty.pls")));
        QCOMPARE(empty.error, QString("MSG_PLAY03"));
    }
};

CORVANE_TEST(tst_Playlist)
#include "tst_Playlist.moc"
