/*
 * Qt Test cases for modScrape::returnHTMLRSSData, which runs a '|'-separated string of
 * keyword=value commands over page text, a count and a base URL, and returns a list of strings.
 * Most cases are rows of one data table, each pinning one grammar or command behavior to an exact
 * output list. Other tests compare the element commands with the modUsefulFunctions HTML helpers,
 * bound the output size of rules built to grow without end, check that a run inside a killed
 * platform::Job yields an empty list, and call matchItem directly.
 */
#include "TestRegistry.h"
#include "feeds/modScrape.h"
#include "net/modUsefulFunctions_html.h"
#include "platform/Job.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <climits>

using modScrape::returnHTMLRSSData;

namespace {
// Two <b> elements and one <i>, so rules that pick by element name give two entries or one.
const QString BXY = QStringLiteral("<b>x</b><b>y</b><i>z</i>");
// The middle paragraph has no <a>, so commands that skip a missing element and commands that keep
// an empty entry for it give different lengths.
const QString PAS = QStringLiteral("<p><a>1</a></p><p>x</p><p><a>3</a></p>");
} // namespace

class tst_Scrape : public QObject {
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("expected");
        // count and base default to 0 and empty; only the reuse and urlbefore rows pass them.
        auto row = [](const char* name, const QString& page, const QString& rules, const QStringList& expected,
                      int count = 0, const QString& base = QString()) {
            // Values are streamed in the order the columns were added: page, rules, count, base,
            // expected.
            QTest::newRow(name) << page << rules << count << base << expected;
        };

        // Grammar
        row("empty rule string", BXY, "", {});
        row("commands without =", BXY, "item|url", {});
        row("unknown keywords", BXY, "foo=b|items=b", {});
        // The leading space makes " item" an unknown keyword, so nothing is collected.
        row("keyword is not trimmed", BXY, " item=b", {});
        row("keyword letter case ignored", BXY, "ITEM=i", {"<i>z</i>"});
        // Only the text between the first and second '=' becomes the value.
        row("text after a second = dropped", "", "url=a=b", {"a"});
        row("///equals", "", "url=a///equalsb", {"a=b"});
        row("empty commands", "", "||url=x||", {"x"});
        row("value not trimmed", "", "url= x ", {" x "});

        // item, itemfirst, itemsplit
        row("item over lines", "<li>a</li>\r\n<li>b</li>", "item=li", {"<li>a</li>", "<li>b</li>"});
        // img has no closing tag, so item returns the opening tags instead.
        row("item falls back to opening tags", "<img src=x.jpg><img src=x.jpg>", "item=img",
            {"<img src=x.jpg>", "<img src=x.jpg>"});
        row("item decodes &#34;", "<a title=&#34;x&#34;>t</a>", "item=a", {"<a title=\"x\">t</a>"});
        row("item finds nothing", BXY, "item=li", {});
        // One entry per item, empty when the item lacks the element: two paragraphs give two
        // entries.
        row("itemfirst keeps one entry per item", "<p><a>1</a></p><p>none</p>", "item=p|itemfirst=a", {"<a>1</a>", ""});
        // The second itemfirst reads the item texts again rather than the first one's output, so
        // the pair repeats.
        row("itemfirst twice goes over its own texts once", "<p><a>1</a></p><p><a>2</a></p>",
            "item=p|itemfirst=a|itemfirst=a", {"<a>1</a>", "<a>2</a>", "<a>1</a>", "<a>2</a>"});
        row("collected list is never emptied", "<p><a>1</a><b>x</b></p><p><a>2</a><b>y</b></p>",
            "item=p|itemfirst=a|item=p|itemfirst=b", {"<a>1</a>", "<a>2</a>", "<b>x</b>", "<b>y</b>"});
        // The expected list is z followed by two empty entries, whose number matches the two
        // paragraphs found earlier.
        row("collecting after an in-place change restores the count's length", "<p><a>1</a></p><p><a>2</a></p>",
            "item=p|itemfirst=a|url=z|itemfirst=a", {"z", "", ""});
        // "a,b,,c" splits into four pieces, the empty third one included.
        row("itemsplit keeps empty pieces", "a,b,,c", "itemsplit=,", {"a", "b", "", "c"});
        row("itemsplit ignores letter case", "aXbxc", "itemsplit=x", {"a", "b", "c"});
        row("itemsplit EndOfLine", "a\r\nb\nc\rd", "itemsplit=EndOfLine", {"a", "b", "c", "d"});
        row("itemsplit with empty separator", "a,b", "itemsplit=", {"a,b"});

        // replacesplit, url, match
        row("replacesplit swaps", "", "url=Doe,John|replacesplit=,***[[1]] [[0]]", {"John Doe"});
        // Piece 0 is "[[1]]"; once inserted it is filled in turn with piece 1, giving "x-x".
        row("replacesplit cascades", "", "url=[[1]],x|replacesplit=,***[[0]]-[[1]]", {"x-x"});
        row("replacesplit leaves missing pieces", "", "url=a,b|replacesplit=,***[[0]]/[[2]]", {"a/[[2]]"});
        // Piece 0 is the text "[[0]]", which stays literal instead of being filled again.
        row("replacesplit fills a lower number literally", "", "url=[[0]],x|replacesplit=,***[[0]][[1]]", {"[[0]]x"});
        row("replacesplit without ***", "", "url=a,b|replacesplit=,", {"a,b"});
        row("url replaces a list", BXY, "item=b|url=u", {"u"});
        row("match keeps order", "a.mp4,b.flv,c.txt", "itemsplit=,|match=mp4*or*flv", {"a.mp4", "b.flv"});
        row("match nothing empties", "a.mp4,b.flv", "itemsplit=,|match=zzz", {});
        // The neighbors a and b are both removed, not just every other one.
        row("match adjacent removals", "x,a,b,y", "itemsplit=,|match=x*or*y", {"x", "y"});
        row("match ignores letter case", "A.MP4,b", "itemsplit=,|match=mp4", {"A.MP4"});

        // tag, tagfirst
        row("tag skips items without the element", PAS, "item=p|tag=a", {"<a>1</a>", "<a>3</a>"});
        row("tag falls back to the opening tag", "<p><img src=1>x</p>", "item=p|tag=img", {"<img src=1>"});
        row("tag twice appends", PAS, "item=p|tag=a|tag=a", {"<a>1</a>", "<a>3</a>", "<a>1</a>", "<a>3</a>"});
        // item=zz finds nothing, and tag on that empty list adds nothing to the two links already
        // collected.
        row("tag on an empty list keeps what was collected", PAS, "item=p|tag=a|item=zz|tag=a",
            {"<a>1</a>", "<a>3</a>"});
        row("tagfirst keeps the count", PAS, "item=p|tagfirst=a", {"<a>1</a>", "", "<a>3</a>"});
        row("tagfirst has no fallback", "<p><img src=1></p>", "item=p|tagfirst=img", {""});

        // between, sourcebetween
        row("between, second start wins", "<b>a<b>b</b>", "between=<b>,</b>", {"b"});
        // The end marker is "' " with its trailing space, which the page never contains, so
        // nothing is found.
        row("between with ///equals", "<a href='u1'><a href='u2'>", "between=href///equals',' ", {});
        row("between with ///equals, markers", "<a href='u1'><a href='u2'>", "between=href///equals','", {"u1", "u2"});
        row("between without comma changes nothing", "a,b", "itemsplit=,|between=<b>", {"a", "b"});
        row("sourcebetween narrows", "<div><p>1</p></div><p>2</p>", "sourcebetween=<div>,</div>|item=p", {"<p>1</p>"});
        row("sourcebetween not found empties the page", BXY, "sourcebetween=<x>,</x>|item=b", {});
        row("sourcebetween not found, between", BXY, "sourcebetween=<x>,</x>|between=<b>,</b>", {});
        row("sourcebetween without comma changes nothing", BXY, "sourcebetween=<x>|item=i", {"<i>z</i>"});

        // per-item commands
        row("splitbefore", "a-b,c,-d", "itemsplit=,|splitbefore=-", {"a", "c", ""});
        // "x1x2x3" gives "1", so the piece stops at the next x; an item without x stays as it is.
        row("splitafter", "x1x2x3,a x b,none", "itemsplit=,|splitafter=x", {"1", " b", "none"});
        row("tagvalue", "plain,<b>x</b>", "itemsplit=,|tagvalue=", {"", "x"});
        // itemsplit=; finds no ';', so the whole page becomes a single item; its line ends are
        // dropped.
        row("tagvalue over lines", "<b>a\r\nb</b>", "itemsplit=;|tagvalue=", {"ab"});
        // Names are tried in order and an empty value counts as missing: title='' falls through to
        // href.
        row("var falls through names", "<a href='h1' title=''>,<a title='t2'>,<a>", "itemsplit=,|var=title,href",
            {"h1", "t2", ""});
        // var=src returns a.jpg, the value of data-src, which comes earlier in the tag.
        row("var single name", "<img data-src='a.jpg' src='b.jpg'>", "item=img|var=src", {"a.jpg"});
        // Letter case is ignored: "b" is dropped as a copy of "B", and the first of each is kept.
        row("dupes", "A,B,A,C,b", "itemsplit=,|dupes=", {"A", "B", "C"});
        row("replace", "abcB", "itemsplit=;|replace=b***X", {"aXcX"});
        row("replace with empty replacement deletes", "abcb", "itemsplit=;|replace=b***", {"ac"});
        row("replace without *** changes nothing", "abcb", "itemsplit=;|replace=b", {"abcb"});
        row("replace with empty search changes nothing", "abcb", "itemsplit=;|replace=***x", {"abcb"});
        row("insertinto", "a,b", "itemsplit=,|insertinto=<[[INSERT]]>[[INSERT]]", {"<a>a", "<b>b"});
        row("insertinto without marker", "a,b", "itemsplit=,|insertinto=T", {"T", "T"});
        row("insertinto empty template", "a,b", "itemsplit=,|insertinto=", {"", ""});
        row("trim", " a \t, b", "itemsplit=,|trim=", {"a", "b"});
        row("trim needs its =", " a ", "itemsplit=,|trim", {" a "});
        // Runs of plain spaces collapse to one; spaces around a tab are left alone.
        row("cleanspaces", "a     b,a \t b", "itemsplit=,|cleanspaces=", {"a b", "a \t b"});
        // The reuse rows give count+1 copies of the first item: 0 gives one, 2 gives three, -1
        // gives none, and an empty list still gives three empty strings for count 2.
        row("reuse count 0", "a,b,c", "itemsplit=,|reuse=", {"a"}, 0);
        row("reuse count 2", "a", "itemsplit=,|reuse=", {"a", "a", "a"}, 2);
        row("reuse count -1", "a,b", "itemsplit=,|reuse=", {}, -1);
        row("reuse count 2 on an empty list", "", "reuse=", {"", "", ""}, 2);
        row("addbefore and addafter", "a,b", "itemsplit=,|addbefore=<|addafter=>", {"<a>", "<b>"});
        // The base is put before every item, empty ones included.
        row("urlbefore prefixes empty items", "x,", "itemsplit=,|urlbefore=", {"http://h/x", "http://h/"}, 0,
            "http://h/");
        row("urlbefore with empty base", "x", "itemsplit=,|urlbefore=", {"x"});

        // combine and the merge
        row("combine pads and takes saved items", BXY, "item=b|combine=: |item=i", {"<b>x</b>: <i>z</i>", "<b>y</b>"});
        row("combine shares with url", BXY, "item=b|combine=+|url=z", {"z+z"});
        row("combine alone", BXY, "combine=x", {});
        row("combine last joins items with themselves", BXY, "item=b|combine=+",
            {"<b>x</b>+<b>x</b>", "<b>y</b>+<b>y</b>"});
        // addafter, run after the save, still shows in the saved entry.
        row("in-place change shows in the saved list", "<b>x</b><i>z</i>", "item=b|combine=-|addafter=!|item=i",
            {"<b>x</b>!-<i>z</i>"});
        // The separator "1" never appears: the second combine replaces the first.
        row("later combine wins", BXY, "item=b|combine=1|item=i|combine=2|item=b", {"<i>z</i>2<b>x</b>", "<b>y</b>"});
        // Only the joined entry "s+c" loses its spaces; " a " and " b " keep theirs.
        row("merge trims only joined items", "<s> a </s><s> </s><s> s </s><w> </w><w> b </w><w> c </w>",
            "between=<s>,</s>|combine=+|between=<w>,</w>", {" a ", " b ", "s+c"});
        row("combine with collected list", PAS,
            "item=p|tag=a|combine=/|item=p|tagvalue=", {"<a>1</a>/1", "<a>3</a>/x", "3"});
    }
    // Each row is run twice; identical results show that no state carries over between calls.
    void rules()
    {
        QFETCH(QString, page);
        QFETCH(QString, rules);
        QFETCH(int, count);
        QFETCH(QString, base);
        QFETCH(QStringList, expected);
        QCOMPARE(returnHTMLRSSData(page, rules, count, base), expected);
        // A run keeps nothing: the same rules give the same list again.
        QCOMPARE(returnHTMLRSSData(page, rules, count, base), expected);
    }

    // The page is read in place by the element commands: the result must be what the HTML helpers
    // give for the page with "&#34;" decoded and its line ends removed.
    void itemReadsThePageAsTheHelpersDo_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tag");
        QTest::newRow("nested and unclosed") << "<li>a<li>b</li>c</li><li>open<li>x</li>" << "li";
        QTest::newRow("markers in other letter case") << "<LI>a</Li>\r\n<li>b</LI>tail</li>" << "li";
        QTest::newRow("line ends inside markers") << "<l\ni>a</l\r\ni>\r<li>b</li>" << "li";
        // Decoding comes before line-end removal, so an &#34; broken by a line end is left
        // undecoded.
        QTest::newRow("&#34; cut by a line end stays") << "<a t=&#3\r\n4;>&#34;q&#34;</a>" << "a";
        QTest::newRow("opening tags only") << "<img src=&#34;1&#34;>\n<IMG src=2><img" << "img";
        QTest::newRow("nothing to change") << "<b>x</b><b>y</b>" << "b";
    }
    void itemReadsThePageAsTheHelpersDo()
    {
        QFETCH(QString, page);
        QFETCH(QString, tag);
        using namespace modUsefulFunctions;
        // Same order as the element commands use: decode &#34; first, then drop line ends.
        const QString flat = replaceLineEnds(replaceText(page, QStringLiteral("&#34;"), QStringLiteral("\"")), QString());
        QStringList expected = extractHTMLTag(flat, tag, -1, QString());
        // Same fallback to opening tags that item uses when no closed element is found.
        if (expected.isEmpty())
            expected = extractHTMLTagSingle(flat, tag, QString());
        QCOMPARE(returnHTMLRSSData(page, QStringLiteral("item=") + tag, 0, QString()), expected);
        // Splitting still sees the line ends the element commands drop.
        QCOMPARE(returnHTMLRSSData(page, QStringLiteral("itemsplit=EndOfLine"), 0, QString()).size(),
                 replaceLineEnds(page, QStringLiteral("\n")).split(QLatin1Char('\n')).size());
    }

    void hostileRulesStayBounded()
    {
        // Each placeholder's piece holds the next one twice: filled in full the item would
        // double forty times. It is kept as it stands instead.
        QString chain;
        // Piece k-1 is "[[k]][[k]]", so filling [[0]] and each nested placeholder in full would
        // double the text forty times.
        for (int k = 1; k <= 40; ++k)
            chain += QStringLiteral("[[%1]][[%1]],").arg(k);
        chain += QStringLiteral("x");
        // itemsplit=; keeps the whole chain as one item, and the output must equal the input.
        QCOMPARE(returnHTMLRSSData(chain, "itemsplit=;|replacesplit=,***[[0]]", 0, ""), QStringList{chain});
        // The same with an empty last piece: the fill would be empty, but would take 2^40 steps.
        chain.chop(1);
        QCOMPARE(returnHTMLRSSData(chain, "itemsplit=;|replacesplit=,***[[0]]", 0, ""), QStringList{chain});

        // Each round doubles the item twice and adds ten characters; after forty rounds it must
        // still be a single item below 64 MiB.
        QString doubling = QStringLiteral("url=abcdefgh");
        for (int k = 0; k < 40; ++k)
            doubling += QStringLiteral("|insertinto=[[INSERT]][[INSERT]]|replace=a***aa|addafter=0123456789");
        const QStringList grown = returnHTMLRSSData("", doubling, 0, "");
        QCOMPARE(grown.size(), 1);
        QVERIFY(grown.first().size() < 64 * 1024 * 1024);

        // Every tag appends another copy of the found links; sixty of them must stay within 65536
        // entries.
        QString tags = QStringLiteral("item=p");
        for (int k = 0; k < 60; ++k)
            tags += QStringLiteral("|tag=a");
        QVERIFY(returnHTMLRSSData(PAS, tags, 0, "").size() <= 1 << 16);

        // reuse with an INT_MAX count is held to at most 65536 entries.
        QVERIFY(returnHTMLRSSData("a", "itemsplit=,|reuse=|addafter=x", INT_MAX, "").size() <= 1 << 16);
        // Two hundred thousand unclosed divs give as many entries, more than 65536, so that bound
        // does not cut this result.
        QCOMPARE(returnHTMLRSSData(QString("<div>").repeated(200000), "item=div|tag=div", 0, "").size(), 200000);
        // A mebibyte of spaces collapses to a single space.
        QCOMPARE(returnHTMLRSSData(QString(" ").repeated(1 << 20), "itemsplit=;|cleanspaces=", 0, ""),
                 QStringList{" "});
        // A hundred thousand empty commands are skipped, and the final item=i still runs.
        QCOMPARE(returnHTMLRSSData(BXY, QString("|").repeated(100000) + "item=i", 0, ""), QStringList{"<i>z</i>"});
    }

    void killedJobStopsTheRun()
    {
        platform::Job job;
        std::atomic_bool go{false};
        QStringList inJob{"not run"};
        // The body spins until go is set, so kill() lands before the scrape starts.
        job.start([&](platform::JobContext&) {
            while (!go)
                QThread::msleep(1);
            // inJob is captured by reference; after the kill it must hold an empty list.
            inJob = returnHTMLRSSData(BXY, "item=b|url=a", 0, "");
        });
        job.kill();
        go = true;
        // Waits at most 5000 ms for the job to finish.
        QVERIFY(job.wait(5000));
        QCOMPARE(inJob, QStringList{});
        // Outside the job the same call still returns {"a"}, so the kill reaches only that job's
        // run.
        QCOMPARE(returnHTMLRSSData(BXY, "item=b|url=a", 0, ""), QStringList{"a"});
    }

    // matchItem filters the list in place, ignoring letter case, with *or* between alternatives;
    // an empty pattern removes every entry.
    void matchItemWorksInPlace()
    {
        QStringList list{"a.mp4", "b.txt", "c.txt", "d.flv"};
        modScrape::matchItem(list, "flv*or*MP4");
        QCOMPARE(list, (QStringList{"a.mp4", "d.flv"}));
        modScrape::matchItem(list, "");
        QCOMPARE(list, QStringList{});
    }
};

CORVANE_TEST(tst_Scrape)
#include "tst_Scrape.moc"
