// Texts from outside as tooltips and as names: shown as written, on one line, and a name's
// direction controls end with the name.
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <map>

namespace {

const QChar kRLO(0x202E), kRLI(0x2067), kFSI(0x2068), kPDI(0x2069), kPDF(0x202C);

QString nestedTables(int depth)
{
    return QStringLiteral("<table><tr> <td>").repeated(depth) + QStringLiteral("deep") +
           QStringLiteral("</td></tr> </table>").repeated(depth);
}

// What a tooltip label shows of a tip: Qt lays it out as rich text whenever it looks like markup.
QString readAsTooltip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Whether " tail" after the shown text is laid out left to right, to the right of the text: a
// direction override that leaks out of a name turns the text after it around.
bool tailStaysInPlace(const QString& shown)
{
    const QString line = shown + QStringLiteral(" tail");
    QTextLayout layout(line, QApplication::font());
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(100000);
    layout.endLayout();
    qreal nameRight = 0;
    for (int i = 0; i <= shown.size(); ++i)
        nameRight = qMax(nameRight, l.cursorToX(i));
    const int t = int(shown.size()) + 1;
    for (int i = t; i < line.size(); ++i)
        if (l.cursorToX(i + 1) <= l.cursorToX(i))
            return false;
    return l.cursorToX(t) >= nameRight;
}

// Characters a reader does not see: joiners, breaks, soft hyphens, direction marks and controls.
bool isInvisible(char32_t c)
{
    return c == 0xAD || c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// Whether what a maker shows of text copies as it reads: no invisible character the text did not
// hold (a name's isolate only around right-to-left text), and every piece between the visible cuts
// ("…", and the line ends of a text area or a tooltip) is the text's own.
QString notAsItReads(const QString& text, QString shown, bool isolated)
{
    if (isolated) {
        if (!shown.startsWith(kFSI) || !shown.endsWith(kPDI))
            return QStringLiteral("right-to-left text not isolated: ") + shown.left(80);
        shown = shown.mid(1).chopped(1);
    }
    for (const char32_t c : shown.toUcs4())
        if (isInvisible(c) && !text.contains(QString::fromUcs4(&c, 1)))
            return QStringLiteral("U+%1 put in").arg(uint(c), 4, 16, QLatin1Char('0'));
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression cuts(QStringLiteral("[\u2026\n]"));
    for (const QString& piece : shown.split(cuts, Qt::SkipEmptyParts))
        if (!text.contains(piece) && !oneLine.contains(piece))
            return QStringLiteral("not the text's own: ") + piece.left(80);
    return QString();
}

const char* sizeName(qsizetype size)
{
    return size < 1024 * 1024 ? "20 KB" : "2 MB";
}

// Outside text of each kind a box, a label or an area may be given, 20 KB and 2 MB of it.
void addHugeTexts()
{
    QTest::addColumn<QString>("text");
    for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(2 * 1024 * 1024)}) {
        QTest::addRow("address, %s", sizeName(size)) << testsupport::hugeWord(size);
        QTest::addRow("reply, %s", sizeName(size)) << testsupport::hugeReply(size);
        QTest::addRow("CR LF lines, %s", sizeName(size)) << QStringLiteral("ab\r\n").repeated(size / 4);
        QTest::addRow("words, %s", sizeName(size)) << QStringLiteral("lorem ipsum ").repeated(size / 12);
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        QTest::addRow("characters outside the basic plane, %s", sizeName(size)) << pair.repeated(size / 2);
    }
}

// The program's own messages: the built-in table and every language's texts of the bundled
// language files.
QStringList ownMessages()
{
    QStringList texts;
    for (const QString& entry : modLanguages::aMessages())
        texts << entry.mid(entry.indexOf(QLatin1Char('|')) + 1);
    static const QRegularExpression item(QStringLiteral("<(MSG_[A-Z0-9_]+)>([\\s\\S]*?)</\\1>"));
    for (const char* name : {"Localization1.txt", "LocalizationGlobal.txt"}) {
        QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/resources/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString all = QString::fromUtf8(file.readAll());
        for (auto it = item.globalMatch(all); it.hasNext();)
            texts << it.next().captured(2);
    }
    return texts;
}

} // namespace

class tst_OutsideText : public QObject {
    Q_OBJECT
private slots:
    void tooltipsShowTextAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Meine Bewertung");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("after blanks") << QStringLiteral("  <i>slanted</i>");
        QTest::newRow("local picture") << QStringLiteral("<img src=\"file:///etc/hostname\">seen");
        QTest::newRow("entity") << QStringLiteral("a &lt; b & c");
        QTest::newRow("lines") << QStringLiteral("<u>one</u>\n  two\nthree");
        QTest::newRow("28 nested tables") << nestedTables(28);
    }
    void tooltipsShowTextAsWritten()
    {
        QFETCH(QString, text);
        const QString tip = platform::plainToolTip(text);
        QCOMPARE(readAsTooltip(tip), text);
        if (!Qt::mightBeRichText(text))
            QCOMPARE(tip, text); // plain text is left to the platform as it stands
    }

    void longTooltipsAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString many = QStringLiteral("xxxxxxxxx ").repeated(500);
        QTest::newRow("characters") << many << many.left(platform::kToolTipChars) + QChar(0x2026);
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("<b>%1</b>").arg(i);
        QTest::newRow("lines") << lines.join('\n') << lines.mid(0, platform::kToolTipLines).join('\n') + QChar(0x2026);
        // Laid out as rich text, CR LF would be two line breaks.
        QTest::newRow("CR LF is one line end")
            << lines.join(QStringLiteral("\r\n")) << lines.mid(0, platform::kToolTipLines).join('\n') + QChar(0x2026);
        QTest::newRow("CR alone") << QStringLiteral("<b>a</b>\rb\r\nc") << QStringLiteral("<b>a</b>\nb\nc");
        // A character outside the basic plane is never cut in half.
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        const QString astral =
            QStringLiteral("xxxxxxxxx ").repeated(200).left(platform::kToolTipChars - 1) + pair + pair;
        QTest::newRow("surrogate pair") << astral << astral.left(platform::kToolTipChars - 1) + QChar(0x2026);
    }
    void longTooltipsAreCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(readAsTooltip(platform::plainToolTip(text)), shown);
    }

    // A long run without a blank does not lie on one line across the screen: it is broken onto
    // further lines, none of its pieces longer than a bounded length, every character kept in order
    // (up to the cut).
    void tooltipsBreakLongWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("2000 characters, no blank") << QStringLiteral("x").repeated(2000);
        QTest::newRow("a long address among words")
            << QStringLiteral("see http://a.example/") + QStringLiteral("p").repeated(300) + QStringLiteral(" now");
        QTest::newRow("markup without blanks") << QStringLiteral("<b>") + QStringLiteral("y").repeated(500);
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        QTest::newRow("characters outside the basic plane") << pair.repeated(300);
    }
    void tooltipsBreakLongWords()
    {
        QFETCH(QString, text);
        const QString shown = readAsTooltip(platform::plainToolTip(text));
        const QStringList lines = shown.split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 1);
        for (const QString& line : lines) {
            for (const QString& word : line.split(QLatin1Char(' ')))
                QVERIFY2(word.size() <= platform::kToolTipLineChars + 1, qPrintable(line)); // the ellipsis may follow
            QVERIFY(!line.isEmpty() && !line.front().isLowSurrogate() && !line.back().isHighSurrogate());
        }
        QString kept = shown;
        kept.remove(QLatin1Char('\n'));
        if (kept.endsWith(QChar(0x2026)))
            kept.chop(1);
        QVERIFY(text.startsWith(kept));
        QVERIFY(kept.size() >= qMin<qsizetype>(text.size(), platform::kToolTipChars - 1));
    }

    // What a box shows of a reply: its start, within a few lines and a couple of hundred
    // characters, however large or however many lines; a page named rather than shown.
    void repliesAreBounded_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("Denied|not yours") << QStringLiteral("Denied|not yours");
        QTest::newRow("empty") << QString() << QString();
        const QString word = QStringLiteral("x").repeated(2 * 1024 * 1024);
        QTest::newRow("2 MB") << word << word.left(platform::kReplyChars) + QChar(0x2026);
        QStringList lines;
        for (int i = 0; i < 5000; ++i)
            lines << QString::number(i);
        QTest::newRow("20 KB of short lines")
            << lines.join(QStringLiteral("\r\n"))
            << lines.mid(0, platform::kReplyLines).join(QStringLiteral("\r\n")) + QChar(0x2026);
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        const QString astral = QStringLiteral("x").repeated(platform::kReplyChars - 1) + pair;
        QTest::newRow("never half a character") << astral << astral.left(platform::kReplyChars - 1) + QChar(0x2026);
        QTest::newRow("page") << QStringLiteral("  <html><body>") + QStringLiteral("p").repeated(20000)
                              << QStringLiteral("a page");
        QTest::newRow("page named late in its start")
            << QStringLiteral("Warning: x\n<!DOCTYPE html><p>") << QStringLiteral("a page");
    }
    void repliesAreBounded()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QCOMPARE(platform::shownReply(reply, QStringLiteral("a page")), shown);
    }

    void namesShowOnOneLineAndIsolated_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Channel <One> & Co.") << QStringLiteral("Channel <One> & Co.");
        QTest::newRow("accents") << QStringLiteral("Télé Zürich") << QStringLiteral("Télé Zürich");
        QTest::newRow("line feeds") << QStringLiteral("one\ntwo\nthree") << QStringLiteral("one two three");
        QTest::newRow("CR LF and CR") << QStringLiteral("one\r\ntwo\rthree") << QStringLiteral("one two three");
        // An item view hands a text's line feeds to its delegate as line separators.
        QTest::newRow("CR LF from an item view") << QStringLiteral("one\r\u2028two") << QStringLiteral("one two");
        QTest::newRow("separators") << QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff") << QStringLiteral("a b c d e f");
        QTest::newRow("override") << QStringLiteral("abc") + kRLO + QStringLiteral("gnp.exe")
                                  << kFSI + QStringLiteral("abc") + kRLO + QStringLiteral("gnp.exe") + kPDI;
        QTest::newRow("right to left letters") << QStringLiteral("שלום TV") << kFSI + QStringLiteral("שלום TV") + kPDI;
        QTest::newRow("stray closing isolate") << QStringLiteral("a") + kPDI + kRLO + QStringLiteral("b")
                                               << kFSI + QStringLiteral("a") + kRLO + QStringLiteral("b") + kPDI;
        QTest::newRow("open isolate") << kRLI + QStringLiteral("ab\ncd")
                                      << QString(kFSI) + kRLI + QStringLiteral("ab cd") + kPDI + kPDI;
        QTest::newRow("balanced isolate") << QStringLiteral("a") + kRLI + QStringLiteral("b") + kPDI
                                          << kFSI + QStringLiteral("a") + kRLI + QStringLiteral("b") + kPDI + kPDI;
    }
    void namesShowOnOneLineAndIsolated()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(platform::shownName(name), shown);
        QCOMPARE(platform::shownName(shown), shown); // shown once, it stays so
    }

    void overridesEndWithTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("override") << QStringLiteral("ab") + kRLO + QStringLiteral("cd");
        QTest::newRow("override closed too early")
            << QStringLiteral("ab") + kRLO + kPDF + kPDF + kRLO + QStringLiteral("cd");
        QTest::newRow("override in an open isolate") << QStringLiteral("ab") + kRLI + kRLO + QStringLiteral("cd");
        QTest::newRow("stray closing isolate") << QStringLiteral("ab") + kPDI + kRLO + QStringLiteral("cd");
    }
    void overridesEndWithTheName()
    {
        QFETCH(QString, name);
        QVERIFY(!tailStaysInPlace(name)); // as it stands the name turns what follows it around
        QVERIFY(tailStaysInPlace(platform::shownName(name)));
    }

    // A caller may hand a name on that was shown already (a window's title to its box): it stays as
    // it is.
    void shownNamesStayAsShown()
    {
        for (const QString& name : {QStringLiteral("plain"), QStringLiteral("abc") + kRLO + QStringLiteral("gnp.exe"),
                                    QStringLiteral("שלום TV"), kRLI + QStringLiteral("ab\ncd"),
                                    QStringLiteral("a") + kPDI + kRLO + QStringLiteral("b")}) {
            const QString shown = platform::shownName(name);
            QCOMPARE(platform::shownName(shown), shown);
            QCOMPARE(platform::shownTitle(shown), shown);
        }
        // Isolated, but not as a whole: isolated again.
        const QString two = kFSI + QStringLiteral("a") + kPDI + kRLO + kFSI + QStringLiteral("b") + kPDI;
        QCOMPARE(platform::shownName(two), kFSI + two + kPDI);
    }

    // Whatever a caller passes, a box shows the start of it as it stands: at most kBoxChars
    // characters on at most kBoxLines lines, with an ellipsis when cut (the box's label wraps a long
    // run itself: tst_MessageBox).
    void boxTextsAreBounded_data() { addHugeTexts(); }
    void boxTextsAreBounded()
    {
        QFETCH(QString, text);
        const QString shown = platform::shownMessage(text);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        const QString start = shown.chopped(1);
        // Nothing put in: the start copies as the text reads.
        QVERIFY(text.startsWith(start));
        QVERIFY2(start.size() <= platform::kBoxChars, qPrintable(QString::number(start.size())));
        // Cut at the characters' bound or at the lines'.
        QVERIFY(start.count(QLatin1Char('\n')) < platform::kBoxLines);
        QVERIFY(start.size() >= platform::kBoxChars - 1 || start.count(QLatin1Char('\n')) == platform::kBoxLines - 1);
        QVERIFY(!start.back().isHighSurrogate());
    }

    // The longest of them run to a few hundred characters; with a long file name in every
    // placeholder and a cause after them they still show whole.
    void boxesShowTheProgramsOwnMessagesWhole()
    {
        modLanguages::setMessages();
        const QStringList messages = ownMessages();
        QVERIFY(messages.size() > 300);
        const QString path = QStringLiteral("/home/an-unusually-long-user-name/.local/share/Corvane/Kanallisten/"
                                            "USERan-unusually-long-user-name.DAT");
        qsizetype longest = 0;
        for (QString text : messages) {
            for (int n = 1; n <= 3; ++n)
                text.replace(QLatin1Char('%') + QString::number(n), path);
            text += QStringLiteral("\n\nNo space left on device");
            longest = qMax(longest, text.size());
            QCOMPARE(platform::shownMessage(text), text);
        }
        QVERIFY(longest > 400);
    }

    // Outside texts put into a sentence of the program's own are cut so that the box shows the whole
    // sentence: only the parts put in lose their ends, a short one stays whole, long ones are cut
    // alike, and a right-to-left name stays isolated, so the words after it stay in place.
    void boxMessagesKeepTheirWords_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QList<bool>>("cut");
        const QString favourite = QStringLiteral("\"%1\" was not added to your favorites. %2.");
        const QString why = QStringLiteral("The disk is full");
        const QString name = QStringLiteral("Channel ").repeated(platform::kShownChars / 8);
        QTest::newRow("name of 4,096 characters, short cause")
            << favourite << QStringList{platform::shownName(name), why} << QList<bool>{true, false};
        const QString hebrew = QString::fromUtf8("\u05e2\u05e8\u05d5\u05e5 ").repeated(platform::kShownChars / 5);
        QTest::newRow("right-to-left name of 4,096 characters")
            << favourite << QStringList{platform::shownName(kRLO + hebrew), why} << QList<bool>{true, false};
        const QString address = QStringLiteral("https://media.example/v/") + QStringLiteral("a1B2").repeated(94);
        QTest::newRow("signed address of 398 characters: whole")
            << QStringLiteral("The video's server did not answer in time.\n\n%1") << QStringList{address}
            << QList<bool>{false};
        QTest::newRow("path and cause of 3,000 characters each")
            << QStringLiteral("The user \"%1\" could not be added because the list of users could not be saved in "
                              "\"%2\". %3.")
            << QStringList{QStringLiteral("Ann"), QStringLiteral("/long").repeated(600), testsupport::hugeWord(3000)}
            << QList<bool>{false, true, true};
        QTest::newRow("cause of 300 lines")
            << QStringLiteral("Your rating of \"%1\" was not saved. %2.")
            << QStringList{QStringLiteral("News"), QStringLiteral("line\n").repeated(300)} << QList<bool>{false, true};
        QTest::newRow("short parts: as QString::arg puts them in")
            << favourite << QStringList{QStringLiteral("News"), why} << QList<bool>{false, false};
    }
    void boxMessagesKeepTheirWords()
    {
        QFETCH(QString, sentence);
        QFETCH(QStringList, parts);
        QFETCH(QList<bool>, cut);
        const QString message = platform::boxMessage(sentence, parts);
        const QStringList shown =
            platform::fittedInBox(platform::boxMessage(sentence, QStringList(parts.size(), QString())), parts);
        QCOMPARE(message, parts.size() == 1   ? sentence.arg(shown[0])
                          : parts.size() == 2 ? sentence.arg(shown[0], shown[1])
                                              : sentence.arg(shown[0], shown[1], shown[2]));
        // The box shows all of it: nothing the box would cut.
        QCOMPARE(platform::shownMessage(message), message);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString part = shown[i];
            QString whole = parts[i];
            if (whole.startsWith(kFSI)) {
                QVERIFY2(part.startsWith(kFSI) && part.endsWith(kPDI), qPrintable(part.left(40)));
                QVERIFY(tailStaysInPlace(part));
                whole = whole.mid(1).chopped(1);
                part = part.mid(1).chopped(1);
                while (part.endsWith(kPDI))
                    part.chop(1);
            }
            if (!cut[i]) {
                QCOMPARE(part, whole);
                continue;
            }
            QVERIFY2(part.endsWith(QChar(0x2026)), qPrintable(part.right(40)));
            QVERIFY(whole.startsWith(part.chopped(1)));
            // Cut no further than the box asks: most of what the box holds is the part.
            QVERIFY2(message.size() > platform::kBoxChars - 20 ||
                         message.count(QLatin1Char('\n')) == platform::kBoxLines - 1,
                     qPrintable(QString::number(message.size())));
        }
        // Long parts are cut alike.
        if (cut.count(true) == 2)
            QVERIFY(qAbs(shown[1].size() - shown[2].size()) <= 1);
    }

    // Every maker, given an address, a path in a sentence or right-to-left text: what it shows
    // copies as it reads. A box and a reply show such a text whole.
    void everyMakerShowsTextAsItReads_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        const QString address = QStringLiteral("http://a.example/") + QStringLiteral("segment/").repeated(40) +
                                QStringLiteral("clip.mp4?id=7");
        const QString path = QStringLiteral("The file /tmp/") + QStringLiteral("a-long-folder-name-").repeated(8) +
                             QStringLiteral("/share/Corvane/tempdata.txt could not be written: no space left.");
        const QString rtl = QStringLiteral("\u05E9\u05DC\u05D5\u05DD ") + QStringLiteral("\u05D0").repeated(150) +
                            QStringLiteral(" http://a.example/") + QStringLiteral("x").repeated(100);
        for (const char* maker :
             {"box", "reply", "label", "line", "cut line", "title", "tooltip", "area", "page", "markup"}) {
            QTest::addRow("%s, address", maker) << maker << address << false;
            QTest::addRow("%s, path", maker) << maker << path << false;
            QTest::addRow("%s, right-to-left", maker) << maker << rtl << true;
        }
    }
    void everyMakerShowsTextAsItReads()
    {
        QFETCH(QString, maker);
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        const std::map<QString, std::function<QString(const QString&)>> makers{
            {"box", [](const QString& t) { return platform::shownMessage(t); }},
            {"reply", [](const QString& t) { return platform::shownReply(t); }},
            {"label", [](const QString& t) { return platform::shownInLabel(t); }},
            {"line", [](const QString& t) { return platform::shownLine(t); }},
            {"cut line", [](const QString& t) { return platform::shownCutLine(t); }},
            {"title", [](const QString& t) { return platform::shownTitle(t); }},
            {"tooltip", [](const QString& t) { return readAsTooltip(platform::plainToolTip(t)); }},
            {"area", [](const QString& t) { return platform::shownInArea(t); }},
            {"page", [](const QString& t) { return platform::pageText(t); }},
            {"markup", [](const QString& t) { return platform::shownMarkup(t); }}};
        const QString shown = makers.at(maker)(text);
        // Only the one-line makers isolate a name.
        const bool isolated = rightToLeft && (maker == "line" || maker == "cut line" || maker == "title");
        const QString why = notAsItReads(text, shown, isolated);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (maker == "box" || (maker == "reply" && text.size() <= platform::kReplyChars))
            QCOMPARE(shown, text);
    }

    // A label shows one line of an address or a name: its start, at most kLineChars characters,
    // its runs longer than kRunChars cut with an ellipsis (a label wraps only at blanks).
    void labelTextsAreBounded_data() { addHugeTexts(); }
    void labelTextsAreBounded()
    {
        QFETCH(QString, text);
        const QString shown = platform::shownLine(text);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // On one line: a line end shows as a blank.
        QString oneLine = text.left(platform::kLineChars);
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QVERIFY(oneLine.startsWith(shown.section(QChar(0x2026), 0, 0)));
        QVERIFY(shown.size() >= qMin(oneLine.size(), qsizetype(platform::kRunChars - 1)));
        QVERIFY(!shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\r')));
        const QString unread = notAsItReads(oneLine, shown, false);
        QVERIFY2(unread.isEmpty(), qPrintable(unread));
        const QString why = testsupport::areaNotBounded(shown, platform::kLineChars + 4, platform::kRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(platform::shownLine(QStringLiteral("http://a.example/clip.mp4")),
                 QStringLiteral("http://a.example/clip.mp4"));
    }

    void titlesAreBounded()
    {
        const QString name = QStringLiteral("Sky ") + QString(20 * 1024, QLatin1Char('x'));
        QCOMPARE(platform::shownTitle(name), name.left(platform::kTitleChars) + QChar(0x2026));
        QCOMPARE(platform::shownTitle(QStringLiteral("Chan\nnel")), QStringLiteral("Chan nel"));
        const QString rtl = QStringLiteral("שלום ").repeated(100);
        const QString shown = platform::shownTitle(rtl);
        QCOMPARE(shown, kFSI + rtl.left(platform::kTitleChars) + QChar(0x2026) + kPDI);
        // A line its label cuts keeps what its tooltip shows, marks and all, and the rest of a name.
        const QString cut = platform::shownCutLine(rtl.repeated(10));
        QVERIFY(cut.size() <= platform::kToolTipChars);
        QCOMPARE(cut, kFSI + rtl.repeated(10).left(platform::kToolTipChars - 3) + QChar(0x2026) + kPDI);
        QCOMPARE(platform::shownCutLine(QStringLiteral("Morning News from the River Valley")),
                 QStringLiteral("Morning News from the River Valley"));
    }

    // A text area shows the start of what it is given, at most kAreaChars characters, its runs
    // without white space broken with a line end every kAreaRunChars characters: a line without a
    // break opportunity is laid out in time that grows with the square of its length.
    void areaTextsAreBounded_data() { addHugeTexts(); }
    void areaTextsAreBounded()
    {
        QFETCH(QString, text);
        const QString shown = platform::shownInArea(text);
        const QString why = testsupport::areaNotBounded(shown, platform::kAreaChars, platform::kAreaRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const bool cut = text.size() > platform::kAreaChars;
        QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
        QString start = cut ? shown.chopped(1) : shown;
        // Only the breaks of long runs are added.
        if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\n')))
            start.remove(QLatin1Char('\n'));
        QVERIFY(text.startsWith(start));
        QVERIFY(start.size() >= qMin<qsizetype>(text.size(), platform::kAreaChars - 1));
        QCOMPARE(platform::shownInArea(QStringLiteral("a short\nreply")), QStringLiteral("a short\nreply"));
    }

    // What a reader sees of a page: its text, no markup, no script.
    void pageTextIsWhatAReaderSees_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "hello"
                               << "hello";
        QTest::newRow("wrapped") << "<html><body>hello</body></html>"
                                 << "hello";
        QTest::newRow("capital tags") << "<HTML><BODY>hi</BODY></HTML>"
                                      << "hi";
        QTest::newRow("empty") << "<html><body></body></html>"
                               << "";
        QTest::newRow("breaks before the text") << "<body><br><br>\n<p>text<br><br>more"
                                                << "text\n\nmore";
        QTest::newRow("blocks and breaks") << "<h1>Title</h1><p>one<br>two</p><div>three</div><ul><li>a<li>b</ul>"
                                           << "Title\none\ntwo\nthree\na\nb";
        QTest::newRow("white space folded") << "  a \n\t b  <b> c </b> d "
                                            << "a b c d";
        QTest::newRow("inline elements") << "<p>a <a href=\"x\">link</a> and <i>it</i>alic</p>"
                                         << "a link and italic";
        QTest::newRow("head, script, style, comment")
            << "<head><title>T</title><style>p{x:1}</style><script>if (a<b) x();</script></head>"
               "<body><!-- <p>hidden</p> -->shown<SCRIPT type=x>y</SCRIPT></body>"
            << "shown";
        QTest::newRow("references") << "a &amp; b &lt;c&gt; &quot;d&quot; &#65;&#x42; &euro; &unknown; & x"
                                    << "a & b <c> \"d\" AB € &unknown; & x";
        QTest::newRow("reference outside the planes") << "&#x1F4FA;" << QString::fromUcs4(U"\U0001F4FA");
        QTest::newRow("quoted >") << "<a title=\"1 > 0\" href='>'>text</a>"
                                  << "text";
        QTest::newRow("a lone <") << "a < b <3 </ c"
                                  << "a < b <3 </ c";
        QTest::newRow("preformatted") << "<pre>\n a  b\r\n  c\n</pre>after"
                                      << " a  b\n  c\nafter";
        QTest::newRow("declarations") << "<!DOCTYPE html><?xml x?>text"
                                      << "text";
        QTest::newRow("unclosed comment") << "text<!-- never closed"
                                          << "text";
        QTest::newRow("unclosed script") << "text<script>never closed"
                                         << "text";
        QTest::newRow("30 nested tables") << QStringLiteral("<table><tr><td>").repeated(30) + "deep" +
                                                 QStringLiteral("</td></tr></table>").repeated(30)
                                          << "deep";
    }
    void pageTextIsWhatAReaderSees()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QCOMPARE(platform::pageText(page), text);
    }

    // However large or deep the page, its text is read in one pass and shown as a text area's.
    void pageTextIsBounded_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("start");
        const qsizetype size = 6 * 1024 * 1024;
        QTest::newRow("nested elements") << QStringLiteral("<div>").repeated(size / 5) + "deep"
                                         << "deep";
        QTest::newRow("nested lists") << QStringLiteral("<ul><li>").repeated(size / 8) + "deep"
                                      << "deep";
        QTest::newRow("one word") << "<p>" + QString(size, QLatin1Char('x')) << "xxxx";
        QTest::newRow("paragraphs") << QStringLiteral("<p>Paragraph with <b>bold</b> text</p>\n").repeated(size / 40)
                                    << "Paragraph with bold text\nParagraph";
        QTest::newRow("script") << "<script>" + QString(size, QLatin1Char('x')) + "</script>after"
                                << "after";
    }
    void pageTextIsBounded()
    {
        QFETCH(QString, page);
        QFETCH(QString, start);
        const QString text = platform::pageText(page);
        QVERIFY(text.startsWith(start));
        const QString why = testsupport::areaNotBounded(text, platform::kAreaChars, platform::kAreaRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Markup whose own format is markup (a help page) keeps its plain shape and nothing else.
    void markupKeepsItsPlainShape_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain elements") << "<h1>T</h1><p>a <b>b</b><br>c</p><ul><li>x</li></ul><hr><pre> p  q</pre>"
                                        << "<h1>T</h1><p>a <b>b</b><br>c</p><ul><li>x</li></ul><hr><pre> p  q</pre>";
        QTest::newRow("capitals, attributes") << "<P CLASS=x Style='font-size:20000px' align=center>a</P>"
                                              << "<p>a</p>";
        QTest::newRow("links and anchors")
            << "<a href=\"http://x.example/?a=1&amp;b=2\" onclick=\"run()\" name=top>l</a><A HREF='#Start'>s</A>"
            << "<a href='http://x.example/?a=1&amp;b=2' name='top'>l</a><a href='#Start'>s</a>";
        QTest::newRow("links that open files or run")
            << "<a href=\"file:///etc/passwd\">f</a><a href=' javascript:x()'>j</a><a href=other.html>o</a>"
            << "<a>f</a><a>j</a><a>o</a>";
        QTest::newRow("pictures, styles, scripts, fonts")
            << "<img src=\"file:///etc/hostname\"><style>p{color:red}</style><script>if (a<b) x();</script>"
               "<font size=90>big</font><span style=\"font-size:9999px\">s</span><link rel=stylesheet href=x>"
            << "big<span>s</span>";
        QTest::newRow("text stays text") << "a < b & c > d &amp; &lt;i&gt; &euro; &#x1F4FA; &bogus;"
                                         << "a &lt; b &amp; c &gt; d &amp; &lt;i&gt; € " +
                                                QString::fromUcs4(U"\U0001F4FA") + " &amp;bogus;";
        QTest::newRow("comments and declarations") << "<!DOCTYPE html><?xml x?><!-- <b>no</b> -->t<!-- open"
                                                   << "t";
        QTest::newRow("elements left open are closed") << "<b><i>x"
                                                       << "<b><i>x</i></b>";
        QTest::newRow("closing tags of nothing") << "x</b></p></table>"
                                                 << "x";
        QTest::newRow("paragraphs and items end where the next starts")
            << "<p>a<p><b>b<ul><li>1<li><p>2<li>3</ul>"
            << "<p>a</p><p><b>b</b></p><ul><li>1</li><li><p>2</p></li><li>3</li></ul>";
        QTest::newRow("a table inside a table")
            << "<table><tr><td>a<table><tr><td>b</td></tr></table>c</td><td>d</td></tr></table>"
            << "<table><tr><td>abc</td><td>d</td></tr></table>";
        QTest::newRow("rows and cells outside a table") << "<tr><td>x</td></tr><table><td>y</table>"
                                                        << "x<table>y</table>";
        QTest::newRow("a quote inside a bare value") << "<a title=it's href=#x>x</a>'y'"
                                                     << "<a href='#x'>x</a>'y'";
        QTest::newRow("an attribute that leaves its quotes") << "<a href=\"#a' onclick='x\">t</a>"
                                                             << "<a href='#a&#39; onclick=&#39;x'>t</a>";
    }
    void markupKeepsItsPlainShape()
    {
        QFETCH(QString, markup);
        QFETCH(QString, shown);
        QCOMPARE(platform::shownMarkup(markup), shown);
    }

    // However large, deep or long-worded the markup, what is shown is laid out in linear time.
    void markupIsBounded_data()
    {
        QTest::addColumn<QString>("markup");
        const qsizetype size = 2 * 1024 * 1024;
        QTest::newRow("nested tables") << nestedTables(int(size / 32));
        QTest::newRow("30 nested tables") << nestedTables(30);
        QTest::newRow("nested elements") << QStringLiteral("<div><b><ul><li>").repeated(size / 16) + "deep";
        QTest::newRow("one word") << "<p>" + QString(size, QLatin1Char('x'));
        QTest::newRow("one word across emphasis") << QStringLiteral("<b>xxxxxxxx</b>").repeated(size / 15);
        QTest::newRow("paragraphs") << QStringLiteral("<p>Paragraph with <b>bold</b> text</p>\n").repeated(size / 40);
        QTest::newRow("empty elements") << QStringLiteral("<p></p>").repeated(size / 7);
        QTest::newRow("long links") << QStringLiteral("<a href='http://a.example/%1'>x</a>").arg(QString(size, 'x'));
    }
    void markupIsBounded()
    {
        QFETCH(QString, markup);
        const QString shown = platform::shownMarkup(markup);
        const QString why = testsupport::markupNotBounded(shown, platform::kMarkupChars + 4096, platform::kMarkupDepth,
                                                          platform::kAreaRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!shown.isEmpty());
    }

    void longNamesAreCut()
    {
        const QString pair = QString::fromUcs4(U"\U0001F4FA");
        const QString name = QStringLiteral("x").repeated(platform::kShownChars - 1) + pair + QStringLiteral("tail");
        QCOMPARE(platform::shownName(name), name.left(platform::kShownChars - 1));
        QCOMPARE(platform::shownPart(name), name.left(platform::kShownChars - 1));
        QCOMPARE(platform::shownPart(QStringLiteral("short")), QStringLiteral("short"));
    }
};

CORVANE_TEST(tst_OutsideText)
#include "tst_OutsideText.moc"
