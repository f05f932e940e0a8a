/*
 * Table-driven Qt tests pin the exact output of the HTML and text helpers in modUsefulFunctions:
 * tag and attribute extraction, attribute replacement, tag text, tag removal, entity fixing, URL
 * joining, marker extraction, duplicate removal and the basic split, replace and contains rules.
 * Each *_data slot declares columns and named rows, and QTest runs the slot of the same name
 * without the suffix once per row, reading the columns with QFETCH in the order they were
 * declared. Many rows record exact quirks (markers rewritten in the caller's letter case, a
 * trailing > kept in a value, line ends dropped), so a change to a helper that alters one of these
 * must change its row too.
 */
#include "TestRegistry.h"
#include "net/modUsefulFunctions_html.h"

#include <QTest>

using namespace modUsefulFunctions;

namespace {
// Spliced into rows so the helpers see both Windows and Unix line ends; most extraction rows
// expect both to vanish from the result, while the replaceHTMLTagValue and removeHTMLTag rows
// expect them kept.
const QString CRLF = QStringLiteral("\r\n");
const QString LF = QStringLiteral("\n");
} // namespace

// Each _data and test slot pair is one data-driven test; the class keeps no state, so rows cannot
// affect one another.
class tst_HtmlHelpers : public QObject {
    Q_OBJECT
private slots:
    // Index -1 asks for every element as a list; any other index asks for one element and always
    // yields a one-entry list, holding an empty string when nothing matches.
    void extractTag_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        const QString nested = QStringLiteral("<div>a<div>b</div>c</div>d<div>e</div>");
        // In all mode the text splits at each opening marker; a piece without a closing marker
        // joins the next one, and the joined block runs to the last closing marker of its final
        // piece, so the outer div swallows the inner one and the text d between elements is
        // dropped.
        QTest::newRow("all: nested joins the outer block")
            << nested << "div" << -1 << QStringList{"<div>a<div>b</div>c</div>", "<div>e</div>"};
        // Index mode counts only pieces that contain a closing marker and cuts each at its first
        // one, so index 0 is the inner <div>b</div> rather than the outer block.
        QTest::newRow("index 0: no nesting") << nested << "div" << 0 << QStringList{"<div>b</div>"};
        QTest::newRow("index 1") << nested << "div" << 1 << QStringList{"<div>e</div>"};
        // Index 5 and index -2 both fall outside the two closed elements and give one empty entry,
        // not an empty list.
        QTest::newRow("index beyond") << nested << "div" << 5 << QStringList{""};
        QTest::newRow("index below -1") << nested << "div" << -2 << QStringList{""};
        // Here the outer block stops at the inner </div>, because the joined piece b</div>c has a
        // closing marker and the block ends there; the outer closing marker then belongs to the d
        // element.
        QTest::newRow("all: block ends at first piece with a closing marker")
            << "<div>a<div>b</div>c<div>d</div></div>"
            << "div" << -1 << QStringList{"<div>a<div>b</div>", "<div>d</div></div>"};
        // The third li has no closing marker, so it yields nothing, and the CR LF and LF between
        // the elements do not appear in the results.
        QTest::newRow("unclosed last element gives nothing")
            << "<li>one</li>" + CRLF + "<li>two</li>" + LF + "<li>three"
            << "li" << -1 << QStringList{"<li>one</li>", "<li>two</li>"};
        // With no match, all mode gives an empty list but index mode gives one empty string; the
        // empty-text rows below expect the same split.
        QTest::newRow("no tag, all mode") << "no tags here"
                                          << "li" << -1 << QStringList{};
        QTest::newRow("no tag, index mode") << "no tags here"
                                            << "li" << 0 << QStringList{""};
        QTest::newRow("empty text, all mode") << ""
                                              << "li" << -1 << QStringList{};
        QTest::newRow("empty text, index mode keeps one entry") << ""
                                                                << "li" << 0 << QStringList{""};
        // The marker is matched regardless of letter case but written back with the caller's
        // spelling, here object, while the attribute text data=x is copied unchanged.
        QTest::newRow("letter case: markers written as the caller wrote them")
            << "<OBJECT data=x>y</Object>"
            << "object" << -1 << QStringList{"<object data=x>y</object>"};
        // Matching is by prefix, so a search for a also starts at <abbr, and the element runs to
        // the first </a>.
        QTest::newRow("prefix of a longer tag name counts") << "<abbr>x</a>"
                                                            << "a" << -1 << QStringList{"<abbr>x</a>"};
        // An empty tag name matches nothing, so the list is empty rather than every tag.
        QTest::newRow("empty tag name is found nowhere") << "<a>x</a>"
                                                         << "" << -1 << QStringList{};
    }
    void extractTag()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        // An empty QString is passed for the last argument in every row.
        QCOMPARE(extractHTMLTag(html, tag, index, QString()), expected);
    }

    // extractHTMLTagSingle returns only opening tags, each from its marker to the next >, with
    // line ends removed first.
    void extractTagSingle_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("expected");
        // The LF inside the second img is removed, giving <imgsrc='b.jpg' />, and the final <img,
        // which has no >, adds no entry.
        QTest::newRow("line end joined, last without >")
            << "<img src='a.jpg'><p>x</p><img" + LF + "src='b.jpg' /><img"
            << "img" << QStringList{"<img src='a.jpg'>", "<imgsrc='b.jpg' />"};
        // As with extractHTMLTag, a is a prefix of area, so both tags are returned.
        QTest::newRow("longer tag names match") << "<area shape=x><a href=y>"
                                                << "a" << QStringList{"<area shape=x>", "<a href=y>"};
        QTest::newRow("closed tag gives only its opening") << "<b>x</b>"
                                                           << "b" << QStringList{"<b>"};
        // The first > ends the tag even inside quotes, cutting the title value short.
        QTest::newRow("> inside a quoted value ends the tag") << "<a title='x>y'>"
                                                              << "a" << QStringList{"<a title='x>"};
        // The tag name comes back in the caller's case while the attribute name SRC keeps the
        // page's case.
        QTest::newRow("letter case") << "<IMG SRC=a>"
                                     << "img" << QStringList{"<img SRC=a>"};
        QTest::newRow("empty") << ""
                               << "img" << QStringList{};
    }
    void extractTagSingle()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(QStringList, expected);
        QCOMPARE(extractHTMLTagSingle(html, tag, QString()), expected);
    }

    // extractHTMLTagValue reads the value after the first attribute= marker found anywhere in the
    // text, ignoring letter case, and returns an empty string when there is none.
    void tagValue_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("expected");
        // data-src= contains src=, and it comes first, so its value a.jpg wins over the real src.
        QTest::newRow("data-src before src wins") << "<img data-src='a.jpg' src='b.jpg'>"
                                                  << "src"
                                                  << "a.jpg";
        const QString embed = QStringLiteral("<embed src='m.swf' width=640 height=480>");
        QTest::newRow("single quoted") << embed << "src"
                                       << "m.swf";
        // An unquoted value runs to the next blank; for the last attribute there is no blank, so
        // the row at height expects the closing > to stay in 480>.
        QTest::newRow("unquoted ends at blank") << embed << "width"
                                                << "640";
        QTest::newRow("unquoted last keeps >") << embed << "height"
                                               << "480>";
        // A blank on either side of = gives an empty value instead of x; the marker must be
        // written exactly as attribute= with no spaces.
        QTest::newRow("blank before =") << "<a title = 'x'>"
                                        << "title"
                                        << "";
        QTest::newRow("blank after =") << "<a title= 'x'>"
                                       << "title"
                                       << "";
        // With no closing quote the value runs to the end of the text.
        QTest::newRow("no closing quote") << "<a title='x"
                                          << "title"
                                          << "x";
        // Blanks inside the quotes are trimmed from both ends only.
        QTest::newRow("trimmed") << "<a title='  two words  '>"
                                 << "title"
                                 << "two words";
        // title= first occurs inside the href query, so the unquoted 1' is read up to the blank
        // and the real title attribute is never reached.
        QTest::newRow("marker inside a link") << "<a href='page?title=1' title='x'>"
                                              << "title"
                                              << "1'";
        // The quoted value stops where the marker title= appears again, leaving x plus a blank
        // that trimming removes.
        QTest::newRow("value ends at second marker") << "<a title='x title='y'>"
                                                     << "title"
                                                     << "x";
        QTest::newRow("double quoted, letter case") << "<A HREF=\"u v\">"
                                                    << "href"
                                                    << "u v";
        // CR LF is removed before the value is read, so a and b join as ab.
        QTest::newRow("line end removed") << "<a href='a" + CRLF + "b'>"
                                          << "href"
                                          << "ab";
        // The empty cases (no value after =, attribute absent, empty attribute name, empty text)
        // all give an empty string.
        QTest::newRow("nothing after =") << "<a title="
                                         << "title"
                                         << "";
        QTest::newRow("absent") << "<a>"
                                << "title"
                                << "";
        QTest::newRow("empty attribute name") << "<a x=1>"
                                              << ""
                                              << "";
        QTest::newRow("empty text") << ""
                                    << "src"
                                    << "";
    }
    void tagValue()
    {
        QFETCH(QString, html);
        QFETCH(QString, attribute);
        QFETCH(QString, expected);
        QCOMPARE(extractHTMLTagValue(html, attribute, QString()), expected);
    }

    // replaceHTMLTagValue takes the value of the first attribute= marker and replaces every
    // attribute= with that value, so other attributes holding the same value are changed too.
    void replaceTagValue_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<QString>("expected");
        // Both width="640" occurrences carry the first value and are replaced, while height keeps
        // 480.
        QTest::newRow("every same value replaced")
            << "<object width=\"640\" height=\"480\"><embed width=\"640\" height=\"480\"></object>"
            << "width"
            << "CURRWIDTH"
            << "<object width=\"CURRWIDTH\" height=\"480\"><embed width=\"CURRWIDTH\" height=\"480\"></object>";
        // The first width is 100%, so only that value is replaced and the embed's width='640'
        // stays.
        QTest::newRow("other value kept") << "<object width='100%'><embed width='640'></object>"
                                          << "width"
                                          << "CURRWIDTH"
                                          << "<object width='CURRWIDTH'><embed width='640'></object>";
        QTest::newRow("single quoted") << "<embed src=m.swf width='640'>"
                                       << "width"
                                       << "CURRWIDTH"
                                       << "<embed src=m.swf width='CURRWIDTH'>";
        // WIDTH is rewritten in lower case, and maxwidth='640' is also replaced because it
        // contains width='640'.
        QTest::newRow("letter case and longer names") << "<embed WIDTH='640' maxwidth='640'>"
                                                      << "width"
                                                      << "CURRWIDTH"
                                                      << "<embed width='CURRWIDTH' maxwidth='CURRWIDTH'>";
        QTest::newRow("absent") << "<embed src=x>"
                                << "width"
                                << "CURRWIDTH"
                                << "<embed src=x>";
        // The old value read for the unquoted last attribute is 480>, so replacing it also drops
        // the tag's closing >.
        QTest::newRow("unquoted last takes the >") << "<embed src=m.swf width=640 height=480>"
                                                   << "height"
                                                   << "CURRHEIGHT"
                                                   << "<embed src=m.swf width=640 height=CURRHEIGHT";
        // The blank after = gives an empty old value, so the new value is inserted before the
        // blank and 640 stays after it.
        QTest::newRow("empty old value") << "<embed width= 640>"
                                         << "width"
                                         << "CURRWIDTH"
                                         << "<embed width=CURRWIDTH 640>";
        // The LF in the tag survives, unlike in extractHTMLTagValue, while the unquoted 1> loses
        // its > as above.
        QTest::newRow("line ends kept") << "<embed\nwidth=1>"
                                        << "width"
                                        << "2"
                                        << "<embed\nwidth=2";
        QTest::newRow("empty") << ""
                               << "width"
                               << "2"
                               << "";
    }
    void replaceTagValue()
    {
        QFETCH(QString, html);
        QFETCH(QString, attribute);
        QFETCH(QString, newValue);
        QFETCH(QString, expected);
        QCOMPARE(replaceHTMLTagValue(html, attribute, newValue), expected);
    }

    // extractHTMLTagText keeps the text outside the markup between the first < and the last >,
    // with line ends removed.
    void tagText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link") << "<a href='x'>Title</a>"
                              << "Title";
        // Inner tags are removed without adding blanks, so Hello, World and ! join exactly as
        // written.
        QTest::newRow("nested") << "<p>Hello <b>World</b>!</p>"
                                << "Hello World!";
        QTest::newRow("outside first and last tag dropped") << "head<b>x</b>tail"
                                                            << "x";
        // A bare > ends the text run, so only a and its trailing blank remain, and the blank is
        // trimmed.
        QTest::newRow("> ends the run") << "<p>a > b</p>"
                                        << "a";
        // A stray < is lost but the blanks around it stay, giving two blanks between 1 and 2.
        QTest::newRow("stray < lost") << "<td>1 < 2</td>"
                                      << "1  2";
        QTest::newRow("br") << "<td>a<br>b</td>"
                            << "ab";
        // Text with no tags has no first < or last >, so the result is empty.
        QTest::newRow("no tags") << "plain text"
                                 << "";
        QTest::newRow("line end") << "<p>line one" + CRLF + "line two</p>"
                                  << "line oneline two";
        QTest::newRow("empty") << ""
                               << "";
    }
    void tagText()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(extractHTMLTagText(html, QString()), expected);
    }

    void removeTag_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        // removeHTMLTag cuts each element from its opening marker to its closing marker, ignoring
        // letter case, and joins what is left.
        QTest::newRow("scripts") << "Top <script>x()</script>story <script>y()</script>end"
                                 << "script"
                                 << "Top story end";
        // An element with no closing marker is cut to the end of the text, taking here with it.
        QTest::newRow("unclosed removes to the end") << "Title <img src='a.jpg'> here"
                                                     << "img"
                                                     << "Title ";
        // After the first element is removed, the remaining text from the next </b> onward is
        // dropped as well, so a and 2 are all that remain.
        QTest::newRow("text after second closing dropped") << "a<b>1</b>2</b>3"
                                                           << "b"
                                                           << "a2";
        // The line ends outside the script element are kept.
        QTest::newRow("letter case, line ends kept") << "x\n<SCRIPT>1</Script>\ny"
                                                     << "script"
                                                     << "x\n\ny";
        QTest::newRow("absent") << "abc"
                                << "b"
                                << "abc";
        QTest::newRow("empty") << ""
                               << "b"
                               << "";
    }
    void removeTag()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(removeHTMLTag(html, tag), expected);
    }

    // fixHTML decodes named entities in any letter case and removes backslashes before / and ".
    void fixHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entities and slashes") << "&lt;p&gt;a\\/b&lt;\\/p&gt;"
                                              << "<p>a/b</p>";
        QTest::newRow("escaped quote") << "a\\\"b"
                                       << "a\"b";
        // &amp; is decoded after the other entities and only once, so &amp;lt; becomes &lt;
        // instead of <.
        QTest::newRow("amp decoded last, once") << "&amp;lt;"
                                                << "&lt;";
        QTest::newRow("letter case") << "&QUOT;"
                                     << "\"";
        // Numeric entities such as &#34; are left as they are.
        QTest::newRow("numeric kept") << "&#34;"
                                      << "&#34;";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fixHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(fixHTML(html), expected);
    }

    // makeFullURL returns any link that contains :// anywhere unchanged; otherwise it joins the
    // link to the base with exactly one slash, drops ./ segments and lets each ../ remove one
    // folder from the base.
    void fullUrl_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        const QString b = QStringLiteral("scheme://host");
        QTest::newRow("absolute") << "scheme://other/m.swf" << b << "scheme://other/m.swf";
        // The :// sits in the query, yet the link is still kept as it is rather than joined to the
        // base.
        QTest::newRow(":// anywhere") << "/play?u=scheme://other" << b << "/play?u=scheme://other";
        QTest::newRow("bare") << "m.swf" << b << "scheme://host/m.swf";
        QTest::newRow("bare, base with /") << "m.swf" << b + "/"
                                           << "scheme://host/m.swf";
        QTest::newRow("root") << "/" << b << "scheme://host/";
        QTest::newRow("root, base with /") << "/" << b + "/"
                                           << "scheme://host/";
        QTest::newRow("absolute path") << "/media/m.swf" << b << "scheme://host/media/m.swf";
        QTest::newRow("./ removed") << "./media/./m.swf" << b << "scheme://host/media/m.swf";
        QTest::newRow("relative path") << "media/m.swf" << b << "scheme://host/media/m.swf";
        QTest::newRow("query with /") << "m.swf?x=a/b" << b << "scheme://host/m.swf?x=a/b";
        // An empty link gives the base followed by a slash.
        QTest::newRow("empty") << "" << b << "scheme://host/";
        // A ../ that would climb above the host is dropped, so the link stays at the root.
        QTest::newRow("../ at the root") << "../m.swf" << b << "scheme://host/m.swf";
        QTest::newRow("../../ at the root") << "../../media/m.swf" << b << "scheme://host/media/m.swf";
        QTest::newRow("./../") << "./../m.swf" << b << "scheme://host/m.swf";
        QTest::newRow("../ below the root") << "../m.swf"
                                            << "scheme://host/a/b/c.html"
                                            << "scheme://host/a/m.swf";
        // With a base ending in a slash there is no page name; the two ../ remove b and then a.
        QTest::newRow("../../ below the root") << "../../m.swf"
                                               << "scheme://host/a/b/"
                                               << "scheme://host/m.swf";
    }
    void fullUrl()
    {
        QFETCH(QString, link);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(makeFullURL(link, base), expected);
    }

    // Each row checks getBaseURL, which gives the scheme and host with no trailing slash, and
    // backDir, which for these URLs gives that base followed by a slash.
    void baseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("back");
        QTest::newRow("page") << "scheme://host/a/b.html"
                              << "scheme://host"
                              << "scheme://host/";
        QTest::newRow("folder") << "scheme://host/a/"
                                << "scheme://host"
                                << "scheme://host/";
        QTest::newRow("host") << "scheme://host"
                              << "scheme://host"
                              << "scheme://host/";
        QTest::newRow("host with /") << "scheme://host/"
                                     << "scheme://host"
                                     << "scheme://host/";
        QTest::newRow("no scheme") << "host/a.html"
                                   << "host"
                                   << "host/";
        // An empty URL gives an empty base and a lone slash.
        QTest::newRow("empty") << ""
                               << ""
                               << "/";
    }
    void baseUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(QString, back);
        QCOMPARE(getBaseURL(url), base);
        QCOMPARE(backDir(url), back);
    }

    // The markers column holds a start marker and an end marker separated by a comma;
    // extractHTMLBetween lists every text between a start and the next end, and
    // extractHTMLSourceBetween gives the last such text.
    void between_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("markers");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QString>("last");
        QTest::newRow("two") << "<b>one</b> and <b>two</b>"
                             << "<b>,</b>" << QStringList{"one", "two"} << "two";
        // Of two starts before one end, the later start is used, so b is found and a is not.
        QTest::newRow("second start wins") << "<b>a<b>b</b>"
                                           << "<b>,</b>" << QStringList{"b"} << "b";
        // An end that comes before any start pairs with nothing, and the start after it has no
        // end, so the list is empty.
        QTest::newRow("end before start") << "x</b><b>y"
                                          << "<b>,</b>" << QStringList{} << "";
        // An empty match is kept in the list, but the last-text helper gives the same empty string
        // as no match at all.
        QTest::newRow("empty entry") << "<b></b>"
                                     << "<b>,</b>" << QStringList{""} << "";
        QTest::newRow("no start") << "abc"
                                  << "<b>,</b>" << QStringList{} << "";
        QTest::newRow("empty page") << ""
                                    << "<b>,</b>" << QStringList{} << "";
        QTest::newRow("line ends removed") << "<td>" + CRLF + "12" + CRLF + "</td>"
                                           << "<td>,</td>" << QStringList{"12"} << "12";
        // With equal markers nothing is found, although a|b|c seems to hold matches.
        QTest::newRow("equal markers") << "a|b|c"
                                       << "|,|" << QStringList{} << "";
        // Only the first two comma-separated pieces are used; the c marker is ignored.
        QTest::newRow("third piece ignored") << "<a1b>c"
                                             << "<a,b>,c" << QStringList{"1"} << "1";
        QTest::newRow("last of several") << "<div>1</div><div>2</div>"
                                         << "<div>,</div>" << QStringList{"1", "2"} << "2";
        // The second div has no end, so the last closed match is 1.
        QTest::newRow("last closed one") << "<div>1</div><div>2"
                                         << "<div>,</div>" << QStringList{"1"} << "1";
        QTest::newRow("letter case") << "<B>x</B>"
                                     << "<b>,</b>" << QStringList{"x"} << "x";
        // Without a comma, or with an empty start or end marker, nothing is found.
        QTest::newRow("no comma") << "<b>x</b>"
                                  << "<b>" << QStringList{} << "";
        QTest::newRow("empty start marker") << "<b>x</b>"
                                            << ",</b>" << QStringList{} << "";
        QTest::newRow("empty end marker") << "<b>x</b>"
                                          << "<b>," << QStringList{} << "";
    }
    void between()
    {
        QFETCH(QString, html);
        QFETCH(QString, markers);
        QFETCH(QStringList, all);
        QFETCH(QString, last);
        QCOMPARE(extractHTMLBetween(html, markers, QString()), all);
        QCOMPARE(extractHTMLSourceBetween(html, markers, QString()), last);
    }

    // removeArrayDupes compares entries regardless of letter case, keeps the first spelling seen
    // and keeps the list's order.
    void dupes_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("letter case ignored, first spelling kept")
            << QStringList{"a", "B", "A", "b", "c"} << QStringList{"a", "B", "c"};
        QTest::newRow("empty entries") << QStringList{"", "", "x"} << QStringList{"", "x"};
        QTest::newRow("empty list") << QStringList{} << QStringList{};
    }
    void dupes()
    {
        QFETCH(QStringList, list);
        QFETCH(QStringList, expected);
        // The copy taken here lets the test check that the helper leaves its argument unchanged.
        const QStringList before = list;
        QCOMPARE(removeArrayDupes(list), expected);
        QCOMPARE(list, before);
    }

    void textPolicy()
    {
        // An empty search text or separator is found nowhere.
        QCOMPARE(splitText("abc", ""), QStringList{"abc"});
        // Splitting empty text gives one empty entry, and adjacent separators give an empty entry
        // between them.
        QCOMPARE(splitText("", ","), QStringList{""});
        QCOMPARE(splitText("a,B,,c", ","), (QStringList{"a", "B", "", "c"}));
        // The separator matches regardless of letter case, so X splits as well as x.
        QCOMPARE(splitText("aXbxc", "x"), (QStringList{"a", "b", "c"}));
        QCOMPARE(replaceText("abc", "", "x"), QString("abc"));
        // Replacement ignores letter case and does not rescan the inserted text, so each of the
        // three letters becomes bb, giving six b's.
        QCOMPARE(replaceText("aAa", "a", "bb"), QString("bbbbbb"));
        QVERIFY(!containsText(u"abc", u""));
        QVERIFY(containsText(u"ABC", u"bc"));
        // CR LF counts as one line end but LF followed by CR counts as two, so d\n\re becomes
        // d||e.
        QCOMPARE(replaceLineEnds("a\r\nb\rc\nd\n\re", "|"), QString("a|b|c|d||e"));
    }
};

CORVANE_TEST(tst_HtmlHelpers)
#include "tst_HtmlHelpers.moc"
