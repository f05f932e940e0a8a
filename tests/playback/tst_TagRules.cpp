/*
 * Checks modTV's helpers for embedded media tags. guessFlashVideo reorders a tag list in place
 * against a comma-separated list of unwanted words, and valFlashVideo tells whether one tag passes
 * that list. correctFlashVideo prefixes a site address onto relative movie URLs, while
 * absoluteMediaAddresses resolves media attributes against the page they came from. Each check
 * pairs a _data table with a slot that fetches a row and compares.
 */
#include "TestRegistry.h"
#include "playback/modTV_play.h"

#include <QTest>

class tst_TagRules : public QObject {
    Q_OBJECT
private slots:
    void guessMovesFirstAcceptableTag_data()
    {
        QTest::addColumn<QString>("badList");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("expected");
        // Only a holds the unwanted word "ads"; b and c pass.
        const QString a = "<embed src='ads.swf'>", b = "<embed src='b.swf'>", c = "<embed src='c.swf'>";
        QTest::newRow("no list") << "" << QStringList{a, b} << QStringList{a, b};
        // A single tag is kept even when unwanted, as there is nothing to put before it.
        QTest::newRow("one tag kept though unwanted") << "ads" << QStringList{a} << QStringList{a};
        // The first acceptable tag is copied over index 0, not swapped: {a, b, c} becomes {b, b,
        // c} and a is gone.
        QTest::newRow("second copied to front") << "ads" << QStringList{a, b, c} << QStringList{b, b, c};
        // "swf" matches every tag, so none is acceptable and the list stays as it is.
        QTest::newRow("all unwanted: unchanged") << "ads,swf" << QStringList{a, b} << QStringList{a, b};
        QTest::newRow("first acceptable: unchanged") << "ads" << QStringList{b, a} << QStringList{b, a};
        // With no usable entries the blank first tag is still replaced by the first non-blank one,
        // although valFlashVideo accepts a blank tag.
        QTest::newRow("only separators: first non-blank") << " , ," << QStringList{"  ", b} << QStringList{b, b};
        // Entries match regardless of case.
        QTest::newRow("case ignored") << "ADS" << QStringList{a, b} << QStringList{b, b};
    }
    void guessMovesFirstAcceptableTag()
    {
        QFETCH(QString, badList);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, expected);
        // The list is changed in place, so the comparison reads tags itself.
        modTV::guessFlashVideo(tags, badList);
        QCOMPARE(tags, expected);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("badList");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("no list") << ""
                                 << "<embed src='ads'>" << true;
        QTest::newRow("blank tag") << "ads"
                                   << "   " << true;
        // Entries are split on commas and matched as substrings: "ads" is found inside "/ads/x".
        QTest::newRow("holds entry") << "ads, tracker"
                                     << "<embed src='/ads/x'>" << false;
        // The entry " tracker" keeps its leading blank, so "/tracker/x" does not hold it, while
        // "a=1 tracker" below does.
        QTest::newRow("entry keeps its blank") << "ads, tracker"
                                               << "<embed src='/tracker/x'>" << true;
        QTest::newRow("entry with blank found") << "ads, tracker"
                                                << "<embed a=1 tracker>" << false;
        // Case is ignored on both sides.
        QTest::newRow("capitals") << "ads"
                                  << "<EMBED SRC='ADS.SWF'>" << false;
        // A list of only separators has no entries, so any tag passes.
        QTest::newRow("separators only") << " , "
                                         << "<embed>" << true;
    }
    void validation()
    {
        QFETCH(QString, badList);
        QFETCH(QString, tag);
        QFETCH(bool, acceptable);
        QCOMPARE(modTV::valFlashVideo(tag, badList), acceptable);
    }

    void relativeMovieUrlsMadeAbsolute_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        const QString base = "http://site.example";
        QTest::newRow("movie param") << "<object><param name=\"movie\" value=\"player.swf\"></object>"
                                     << "<object><param name=\"movie\" value=\"http://site.example/player.swf\">"
                                        "</object>";
        // A value as short as "a.swf" is left as it is.
        QTest::newRow("short value kept") << "<param name=\"movie\" value=\"a.swf\">"
                                          << "<param name=\"movie\" value=\"a.swf\">";
        QTest::newRow("HTTP in capitals kept") << "<param name=\"movie\" value=\"HTTP://x.example/p.swf\">"
                                               << "<param name=\"movie\" value=\"HTTP://x.example/p.swf\">";
        QTest::newRow("https kept") << "<param name=\"movie\" value=\"https://x.example/p.swf\">"
                                    << "<param name=\"movie\" value=\"https://x.example/p.swf\">";
        QTest::newRow("every occurrence")
            << "<param name=\"movie\" value=\"/v/p.swf\"><param name=\"movie\" value=\"/v/p.swf\">"
            << "<param name=\"movie\" value=\"http://site.example/v/p.swf\">"
               "<param name=\"movie\" value=\"http://site.example/v/p.swf\">";
        QTest::newRow("object data") << "<object data=\"media/clip.swf\"></object>"
                                     << "<object data=\"http://site.example/media/clip.swf\"></object>";
        // Only double-quoted object data is rewritten; the single-quoted form is kept.
        QTest::newRow("single-quoted data kept") << "<object data='media/clip.swf'></object>"
                                                 << "<object data='media/clip.swf'></object>";
        QTest::newRow("nothing to repair") << "<embed src=\"x.swf\">"
                                           << "<embed src=\"x.swf\">";
    }
    void relativeMovieUrlsMadeAbsolute()
    {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        // The base is passed without a trailing slash.
        QCOMPARE(modTV::correctFlashVideo(tag, "http://site.example"), expected);
    }

    void mediaAddressesResolvedAgainstThePage_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        const QString page = "http://site.example/shows/a/page.html?id=1";
        // "../m.wmv" against /shows/a/page.html climbs to /shows/m.wmv; the unrelated quality
        // param is untouched.
        QTest::newRow("param address in single quotes, other params kept")
            << "<object><param name='FileName' value='../m.wmv'><param name=quality value=high></object>" << page
            << "<object><param name='FileName' value='http://site.example/shows/m.wmv'><param name=quality "
               "value=high></object>";
        // An unquoted value ends at the blank, so width=4 survives and "/v/x.mp4" goes to the
        // host's root.
        QTest::newRow("unquoted src, root-relative")
            << "<embed src=/v/x.mp4 width=4>" << page << "<embed src=http://site.example/v/x.mp4 width=4>";
        QTest::newRow("other schemes untouched") << "<iframe src=\"javascript:void(0)\"></iframe>" << page
                                                 << "<iframe src=\"javascript:void(0)\"></iframe>";
        // The apostrophe in the page path is encoded as %27 so the inserted address cannot close
        // the single-quoted attribute; the &quot; entity stays as it is.
        QTest::newRow("a quote cannot end the attribute")
            << "<video src='it&quot;s.mp4'>" << "http://site.example/o'k/p.html"
            << "<video src='http://site.example/o%27k/it&quot;s.mp4'>";
        // With a page of only "https:" a protocol-relative address takes that scheme, while
        // "rel.mp4" has no page to resolve against and stays relative.
        QTest::newRow("embed HTML of its own: protocol-relative gets https")
            << "<iframe src=\"//player.example/e/1\"></iframe><embed src=\"rel.mp4\">" << "https:"
            << "<iframe src=\"https://player.example/e/1\"></iframe><embed src=\"rel.mp4\">";
    }
    void mediaAddressesResolvedAgainstThePage()
    {
        QFETCH(QString, tag);
        QFETCH(QString, page);
        QFETCH(QString, expected);
        QCOMPARE(modTV::absoluteMediaAddresses(tag, page), expected);
    }
};

CORVANE_TEST(tst_TagRules)
#include "tst_TagRules.moc"
