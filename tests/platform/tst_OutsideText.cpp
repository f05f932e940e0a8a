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
    return QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("deep") +
           QStringLiteral("</td></tr></table>").repeated(depth);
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
        QTest::newRow("30 nested tables") << nestedTables(30);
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
        const QString many = QStringLiteral("x").repeated(5000);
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
        const QString astral = QStringLiteral("x").repeated(platform::kToolTipChars - 1) + pair + pair;
        QTest::newRow("surrogate pair") << astral << astral.left(platform::kToolTipChars - 1) + QChar(0x2026);
    }
    void longTooltipsAreCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(readAsTooltip(platform::plainToolTip(text)), shown);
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
