// Texts from outside as tooltips and as names: shown as written, on one line, and a name's
// direction controls end with the name.
#include "TestRegistry.h"
#include "platform/OutsideText.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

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
