#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "net/modUsefulFunctions.h"

#include <QDir>
#include <QTest>
#include <climits>

using namespace modUsefulFunctions;

class tst_Conversions : public QObject {
    Q_OBJECT
private slots:
    void cIntReadsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("port") << "80" << 80;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("largest") << "2147483647" << INT_MAX;
        QTest::newRow("fraction dropped") << "7.9" << 7;
        QTest::newRow("negative fraction toward zero") << "-7.9" << -7;
        QTest::newRow("exponent") << "1e3" << 1000;
        QTest::newRow("blanks around") << " 42 " << 42;
        QTest::newRow("beyond the range") << "99999999999" << INT_MAX;
        QTest::newRow("below the range") << "-99999999999" << INT_MIN;
    }
    void cIntReadsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(cInt(text), expected);
    }

    void cBoolAcceptsThreeSpellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        for (const char* t : {"true", "TRUE", "True", "1", "-1"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        for (const char* t : {"yes", "0", "", " true", "true ", "False"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(t)))) << QString::fromLatin1(t) << false;
    }
    void cBoolAcceptsThreeSpellings()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(cBool(text), expected);
    }

    void datesReadTheirForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // null: the current date and time
        QTest::newRow("slashes") << "2010/01/31" << QDate(2010, 1, 31);
        QTest::newRow("dots") << "2009.03.15" << QDate(2009, 3, 15);
        QTest::newRow("dashes with a time") << "2009-03-15 10:00:00" << QDate(2009, 3, 15);
        QTest::newRow("never") << "NEVER" << QDate();
        QTest::newRow("no date") << "soon" << QDate();
        QTest::newRow("impossible day") << "2010-02-30" << QDate();
    }
    void datesReadTheirForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDateTime before = QDateTime::currentDateTime();
        for (const QDateTime& got : {cDate2(text), cDate(text)}) {
            if (expected.isValid()) {
                QCOMPARE(got, QDateTime(expected, QTime(0, 0)));
            } else {
                QVERIFY(got >= before.addSecs(-1));
                QVERIFY(got <= QDateTime::currentDateTime().addSecs(1));
            }
        }
    }

    void sqlDateReadsOnlyTheDateTimeForm()
    {
        QCOMPARE(sqlDate(QStringLiteral("2009-03-15 13:04:05")), QDateTime(QDate(2009, 3, 15), QTime(13, 4, 5)));
        QVERIFY(!sqlDate(QStringLiteral("15.03.2009")).isValid());
        QVERIFY(!sqlDate(QString()).isValid());
    }

    void padZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("filled") << "42" << 6 << "000042";
        QTest::newRow("long enough") << "1234567" << 6 << "1234567";
        QTest::newRow("empty") << "" << 3 << "000";
        QTest::newRow("zero length") << "5" << 0 << "5";
        QTest::newRow("negative length") << "5" << -2 << "5";
    }
    void padZero()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(PadZero(text, length), expected);
    }

    void programFolderIsMadeAgainWhenGone()
    {
        testsupport::TempProgramFolder temp;
        QCOMPARE(getApplicationData(), temp.dataHome());
        QCOMPARE(getPreferences(), getApplicationData());
        const QString folder = getProgramFolder();
        QCOMPARE(QDir(folder).absolutePath(), QDir(temp.programFolder()).absolutePath());
        QVERIFY(QDir(folder).exists());
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(getProgramFolder(), folder);
        QVERIFY(QDir(folder).exists());
    }

    void resizeImage_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape fits") << QSize(400, 300) << QSize(120, 90) << true << QSize() << QSize(120, 90);
        QTest::newRow("portrait, fraction dropped")
            << QSize(300, 400) << QSize(120, 90) << true << QSize() << QSize(67, 90);
        QTest::newRow("landscape keeps the width")
            << QSize(400, 350) << QSize(120, 90) << true << QSize() << QSize(120, 105);
        QTest::newRow("square takes the height")
            << QSize(100, 100) << QSize(120, 90) << true << QSize() << QSize(90, 90);
        QTest::newRow("exact size") << QSize(400, 350) << QSize(120, 90) << false << QSize() << QSize(120, 90);
        QTest::newRow("shrunk to the maxima")
            << QSize(400, 300) << QSize(400, 300) << true << QSize(200, 200) << QSize(197, 152);
        // Without keep aspect the shrinking steps are nothing: the maxima end it.
        QTest::newRow("steps of nothing")
            << QSize(10, 10) << QSize(300, 200) << false << QSize(100, 100) << QSize(100, 100);
        QTest::newRow("zero target") << QSize(10, 10) << QSize(0, 0) << false << QSize() << QSize(1, 1);
    }
    void resizeImage()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, asked);
        QFETCH(bool, keepAspect);
        QFETCH(QSize, maximum);
        QFETCH(QSize, expected);
        QImage picture(source, QImage::Format_RGB16);
        picture.fill(Qt::blue);
        const QImage before = picture.copy();
        const QImage out = modUsefulFunctions::resizeImage(picture, asked.width(), asked.height(), keepAspect,
                                                           maximum.isValid() ? maximum.width() : 0,
                                                           maximum.isValid() ? maximum.height() : 0);
        QCOMPARE(out.size(), expected);
        QCOMPARE(out.depth(), 32);
        QCOMPARE(out.pixelColor(out.width() - 1, out.height() - 1), QColor(Qt::blue));
        QCOMPARE(picture, before);
    }
};

CORVANE_TEST(tst_Conversions)
#include "tst_Conversions.moc"
