// The real message box behind the seam: what it is given is shown as text, never run as markup, and
// whatever it is given, a bounded part of it, so the box keeps its button on the screen.
#include "DialogRecorder.h"
#include "FakeOpener.h"
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/WrapAnywhereLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <csignal>

class tst_MessageBox : public QObject {
    Q_OBJECT
private slots:
    void showsServerRepliesAsText()
    {
        const QString text = QStringLiteral("Returned: <h1>oops</h1><img src=\"file:///etc/hostname\">");
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        bool seen = false;
        // The box is modal: look at it from inside its own loop, then close it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                seen = true;
                format = box->textFormat();
                shown = box->text();
                box->accept();
            }
        });
        poll.start(10);
        platform::setMsgHandler({}); // the runner's guard stands in for the real box
        platform::msgBox(text);
        testsupport::installDialogGuard();
        QVERIFY(seen);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    // The box's label: as wide as its text up to a bound, a run without a blank wrapped inside it;
    // a part selected with the mouse, or the whole text, copies as it reads.
    void labelWrapsAnywhereAndCopiesAsItReads()
    {
        const QString text = QStringLiteral("Saved to /tmp/") + QStringLiteral("folder-").repeated(40) +
                             QStringLiteral("/tempdata.txt\r\nDone.");
        platform::WrapAnywhereLabel label;
        label.setText(text);
        const int widest = label.fontMetrics().averageCharWidth() * platform::WrapAnywhereLabel::kWrapChars;
        QVERIFY(label.sizeHint().width() <= widest + 1);
        label.resize(300, label.heightForWidth(300));
        QVERIFY(label.height() > 4 * label.fontMetrics().height());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::keySequence(&label, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // From the first character to beyond the last.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseMove(&label, QPoint(label.width() - 1, label.height() - 1));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() - 1, label.height() - 1));
        QCOMPARE(label.selectedText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(0, 2));
        QVERIFY(label.selectedText().isEmpty());
    }

    // An address or a path in a sentence is isolated so that its right-to-left words turn none of the
    // sentence's; dragged over with the mouse from where it starts to where it ends (a pixel either
    // side too), it copies as that very address or path, without the marks that isolate it. A
    // selection holding the whole sentence keeps them: pasted, it reads as the box does.
    void aSelectedAddressCopiesAsTheAddress_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("shown");  // what the sentence puts in
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("copied"); // what the drag over it copies
        const QUrl hebrew(QStringLiteral("https://a.test/news/\u05e9\u05dc\u05d5\u05dd/\u05e2\u05d5\u05dc\u05dd?q=1"));
        const QUrl arabic(QStringLiteral("https://a.test/\u0627\u062e\u062a\u0628\u0627\u0631/\u0661\u0662.html"));
        const QString folder = QStringLiteral("/home/\u05e9\u05dc\u05d5\u05dd/USER.DAT");
        const QString open = QStringLiteral("No browser could open ");
        QTest::newRow("an address with right-to-left words")
            << open << platform::shownAddress(hebrew) << ". Please" << platform::addressText(hebrew);
        QTest::newRow("an address of Arabic letters and digits")
            << open << platform::shownAddress(arabic) << "." << platform::addressText(arabic);
        QTest::newRow("a path with a right-to-left folder")
            << "Not written: " << platform::shownPath(folder) << " (full)" << folder;
        QTest::newRow("the address alone") << "" << platform::shownAddress(hebrew) << ""
                                           << platform::addressText(hebrew);
        QTest::newRow("an address without right-to-left text")
            << open << platform::shownAddress(QUrl(QStringLiteral("https://a.test/x?q=1"))) << "."
            << "https://a.test/x?q=1";
    }
    void aSelectedAddressCopiesAsTheAddress()
    {
        QFETCH(QString, before);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        QFETCH(QString, copied);
        platform::WrapAnywhereLabel label;
        const QString text = before + shown + after;
        label.setText(text);
        label.resize(4 * label.sizeHint().width(), label.sizeHint().height()); // one line
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // Where the label draws a position of its one line.
        QTextLayout layout(text, label.font());
        QTextOption option;
        option.setTextDirection(label.layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(label.contentsRect().width());
        layout.endLayout();
        QCOMPARE(layout.lineCount(), 1);
        const auto x = [&](qsizetype position) {
            return label.contentsRect().left() + int(std::lround(line.cursorToX(int(position))));
        };
        // Where the address starts and ends: inside the isolate where there is one.
        const bool isolated = shown.startsWith(QChar(0x2068));
        const int start = x(before.size() + (isolated ? 1 : 0));
        const int end = x(before.size() + shown.size() - (isolated ? 1 : 0));
        const int y = label.height() / 2;
        for (const int outside : {0, 1}) {
            QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(start - outside, y));
            QTest::mouseMove(&label, QPoint(end + outside, y));
            QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(end + outside, y));
            QCOMPARE(label.selectedText(), copied);
            QTest::keySequence(&label, QKeySequence::Copy);
            QCOMPARE(QApplication::clipboard()->text(), copied);
        }
        // The whole sentence, from beyond its first character to beyond its last.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, y));
        QTest::mouseMove(&label, QPoint(label.width() - 1, y));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() - 1, y));
        QCOMPARE(label.selectedText(), before.isEmpty() && after.isEmpty() ? copied : text);
    }

    // Whatever a caller passes, the seam hands on a bounded text and title: the recorder of the
    // tests sees what a box shows, and the real box fits a 1280 x 900 screen with its button. What
    // it shows is the text as it stands (nothing invisible put in), laid out whole inside the box,
    // and Ctrl+C copies it as it reads.
    void everyBoxIsBoundedAtTheSeam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString note = QStringLiteral("This address cannot be played here.\n\n");
        for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(2 * 1024 * 1024)}) {
            const char* name = size < 1024 * 1024 ? "20 KB" : "2 MB";
            QTest::addRow("address, %s", name) << note + testsupport::hugeWord(size) << QStringLiteral("Chan");
            QTest::addRow("reply, %s", name) << note + testsupport::hugeReply(size) << QStringLiteral("Chan");
            QTest::addRow("words, %s", name) << QStringLiteral("Denied for ever ").repeated(size / 16) << QString();
            QTest::addRow("title, %s", name) << QStringLiteral("Refused.") << testsupport::hugeWord(size, "Channel ");
            QTest::addRow("wide characters, %s", name) << QStringLiteral("W").repeated(size) << QString();
        }
        // A path under a long temporary folder, as the full-disk box names it.
        const QString folder = QStringLiteral("/tmp/") + QStringLiteral("a-long-folder-name-").repeated(8);
        QTest::newRow("path") << QStringLiteral("The file %1/share/Corvane/tempdata.txt could not be written.\n\n"
                                                "No space left on device")
                                     .arg(folder)
                              << QString();
        QTest::newRow("address") << note + testsupport::hugeWord(300) << QStringLiteral("Chan");
        QTest::newRow("right-to-left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD ") +
                                              QStringLiteral("\u05D0").repeated(400)
                                       << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    }
    void everyBoxIsBoundedAtTheSeam()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        {
            testsupport::DialogRecorder recorder;
            QVERIFY(platform::msgBoxOkCancel(text, QString(), QString(), title));
            QCOMPARE(recorder.messages.size(), 1);
            const platform::MsgRequest& shown = recorder.messages.first();
            QCOMPARE(shown.text, platform::shownMessage(text));
            QCOMPARE(shown.title, platform::shownTitle(title));
            const QString why = testsupport::boxDoesNotFit(shown);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        // The box the user gets, looked at from inside its own loop.
        QSize size;
        QRect ok, label;
        QString shown, laidOut, copied;
        int height = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                size = box->size();
                const QAbstractButton* button = box->button(QMessageBox::Ok);
                ok = QRect(button->mapTo(box, QPoint(0, 0)), button->size());
                shown = box->text();
                for (auto* l : box->findChildren<platform::WrapAnywhereLabel*>()) {
                    if (!l->isVisible())
                        continue;
                    laidOut = l->text();
                    label = QRect(l->mapTo(box, QPoint(0, 0)), l->size());
                    height = l->heightForWidth(l->width());
                }
                QApplication::clipboard()->clear();
                QTest::keySequence(box, QKeySequence::Copy);
                copied = QApplication::clipboard()->text();
                box->accept();
            }
        });
        poll.start(10);
        platform::setMsgHandler({});
        platform::msgBox(text, title);
        testsupport::installDialogGuard();
        const QString bounded = platform::shownMessage(text);
        QCOMPARE(shown, bounded);
        QCOMPARE(laidOut, bounded);
        QVERIFY(text.startsWith(bounded.endsWith(QChar(0x2026)) ? bounded.chopped(1) : bounded));
        // Every line of it inside the box, none cut off at its edge.
        QVERIFY2(label.height() >= height && QRect(QPoint(0, 0), size).contains(label),
                 qPrintable(QStringLiteral("%1 of %2 high").arg(label.height()).arg(height)));
        // Exactly what the box shows: no title or button captions of the box's own copy, nothing put in.
        QCOMPARE(copied, QString(bounded).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY2(size.width() <= testsupport::kSmallScreen.width() &&
                     size.height() <= testsupport::kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(QRect(QPoint(0, 0), size).contains(ok));
    }

    // The desktop's opener (xdg-open) takes the address and ends with an error when it finds no
    // program for it, or is ended by a signal (killed, crashed) having opened nothing: that is told
    // once, when it ends; an opener that opened it tells nothing.
    void theDesktopOpenersRefusalIsTold_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("told");
        QTest::newRow("no program for it") << 3 << 0 << true;
        QTest::newRow("opened") << 0 << 0 << false;
        QTest::newRow("killed (TERM)") << 0 << int(SIGTERM) << true;
        QTest::newRow("killed (KILL)") << 0 << int(SIGKILL) << true;
    }
    void theDesktopOpenersRefusalIsTold()
    {
        QFETCH(int, exitCode);
        QFETCH(int, signal);
        QFETCH(bool, told);
        testsupport::DialogRecorder recorder;
        testsupport::FakeOpener opener(exitCode, signal);
        const QUrl url(QStringLiteral("http://127.0.0.1:9/a page?q=1"));
        QVERIFY(platform::openUrl(url));
        QVERIFY(testsupport::FakeOpener::allEnded());
        QCOMPARE(opener.handed().size(), 1);
        QCOMPARE(QUrl(opener.handed().first()), url);
        QCOMPARE(recorder.messages.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(recorder.texts().first().contains(url.toDisplayString()), qPrintable(recorder.texts().first()));
    }
};

CORVANE_TEST(tst_MessageBox)
#include "tst_MessageBox.moc"
