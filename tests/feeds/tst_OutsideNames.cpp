// Channel and episode names come from the catalogue and from pages: the channel pane shows them as
// text, whatever markup they hold.
#include "FeedPaneFixture.h"
#include "TestRegistry.h"

#include "mainwindow/frmMain.h"
#include "platform/OutsideText.h"

#include <QLabel>
#include <QTest>

using namespace feedstest;

class tst_OutsideNames : public QObject {
    Q_OBJECT
private slots:
    void namesShowTheirMarkupAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("local picture") << QStringLiteral("<img src=\"file:///etc/hostname\">seen");
        QTest::newRow("heading") << QStringLiteral("<h1 style=\"color:red\">big</h1>");
        // Laid out as rich text, 30 nested tables hold the window for most of a minute.
        QTest::newRow("30 nested tables") << QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("deep") +
                                                 QStringLiteral("</td></tr></table>").repeated(30);
    }

    void namesShowTheirMarkupAsText()
    {
        QFETCH(QString, name);
        Fixture f;
        f.server.route(QStringLiteral("/page"), 200,
                       (QStringLiteral("<n>") + name + QStringLiteral("</n><u>/e1</u>")).toUtf8());
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{name});

        f.w->objCurrentCam->Name = name;
        f.w->lstCamShows_CellClick(0, 3, 0, 0); // shows the item, plays nothing
        for (QLabel* label : {f.w->lblEpisode, f.w->lblName}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), platform::shownCutLine(name));
            // Laying the label out reads no file and returns at once.
            QVERIFY(label->sizeHint().isValid());
        }
        QVERIFY(f.played.isEmpty());
    }
};

CORVANE_TEST(tst_OutsideNames)
#include "tst_OutsideNames.moc"
