/*
 * Table-driven check of modTV::choosePlayer. Each row sets Video, Web, Embed, NoEmbed and URL on a
 * default clsFeed and names the expected player. The rows fix an order of precedence. Video is
 * looked at before Web. Under Video, movie markers such as .mov, .pls, .mp4, .m3u8, .avi or rtsp
 * lead to Movie ahead of the Windows Media markers (mms, .asf, asx, .wmv), and anything else is a
 * WebAddress. Under Web, Embed beats NoEmbed, NoEmbed gives WebAddress, and neither gives
 * FindObject. With neither flag, the result is None.
 */
#include "TestRegistry.h"
#include "playback/modTV_play.h"

#include <QTest>

using modTV::Player;
// Needed so QTest can hold Player values in a data column and QFETCH them back.
Q_DECLARE_METATYPE(modTV::Player)

class tst_PlayerChoice : public QObject {
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("embed");
        QTest::addColumn<bool>("noEmbed");
        QTest::addColumn<QString>("url");
        QTest::addColumn<Player>("expected");
        QTest::newRow("rtsp stream") << true << false << false << false << "rtsp://h/live" << Player::Movie;
        QTest::newRow("MP4 in capitals") << true << false << false << false << "http://h/CLIP.MP4" << Player::Movie;
        // A marker counts anywhere in the path, not only at its end.
        QTest::newRow(".mov anywhere") << true << false << false << false << "http://h/a.mov/x" << Player::Movie;
        QTest::newRow(".pls") << true << false << false << false << "http://h/radio.pls" << Player::Movie;
        // A movie marker outranks the mms scheme.
        QTest::newRow("movie marker wins over mms")
            << true << false << false << false << "mms://h/a.mov" << Player::Movie;
        QTest::newRow("mms") << true << false << false << false << "mms://h/live" << Player::WindowsMedia;
        QTest::newRow(".asf") << true << false << false << false << "http://h/a.ASF" << Player::WindowsMedia;
        // asx matches as a bare part of the path, without a dot.
        QTest::newRow("asx without dot") << true << false << false << false << "http://h/asxlist/1"
                                         << Player::WindowsMedia;
        QTest::newRow("m3u8 list") << true << false << false << false << "http://h/live.M3U8" << Player::Movie;
        QTest::newRow(".wmv") << true << false << false << false << "http://h/a.wmv" << Player::WindowsMedia;
        // Capitals and a query after the path do not hide the .AVI ending.
        QTest::newRow("media file the web engine cannot play")
            << true << false << false << false << "http://h/clips/a.AVI?x=1" << Player::Movie;
        // Only the path is matched: an .avi that appears only in the query does not count.
        QTest::newRow("media ending only in the query")
            << true << false << false << false << "http://h/watch?f=a.avi" << Player::WebAddress;
        // .webm is played by the web engine, so it is not a Movie.
        QTest::newRow("web media stays in the web window")
            << true << false << false << false << "http://h/a.webm" << Player::WebAddress;
        QTest::newRow("video without marker")
            << true << false << false << false << "http://h/watch" << Player::WebAddress;
        QTest::newRow("video wins over web flags")
            << true << true << true << true << "http://h/watch" << Player::WebAddress;
        // In the embed rows, the URL field holds markup, not an address.
        QTest::newRow("embed") << false << true << true << false << "<embed src='x'>" << Player::EmbedPage;
        QTest::newRow("embed wins over noembed") << false << true << true << true << "<embed>" << Player::EmbedPage;
        // With NoEmbed and no Video, the address is loaded as a page even though it carries a
        // movie marker.
        QTest::newRow("noembed") << false << true << false << true << "http://h/a.mov" << Player::WebAddress;
        QTest::newRow("web page") << false << true << false << false << "http://h/page" << Player::FindObject;
        // Embed and NoEmbed count for nothing without Web or Video.
        QTest::newRow("no flag") << false << false << true << true << "rtsp://h/x" << Player::None;
    }
    void choice()
    {
        QFETCH(bool, video);
        QFETCH(bool, web);
        QFETCH(bool, embed);
        QFETCH(bool, noEmbed);
        QFETCH(QString, url);
        QFETCH(Player, expected);
        // A fresh default feed, so any field not set here keeps its default.
        clsFeed feed;
        feed.Video = video;
        feed.Web = web;
        feed.Embed = embed;
        feed.NoEmbed = noEmbed;
        feed.URL = url;
        QCOMPARE(modTV::choosePlayer(feed), expected);
    }
};

CORVANE_TEST(tst_PlayerChoice)
#include "tst_PlayerChoice.moc"
