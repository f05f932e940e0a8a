/*
 * Tests the text, date, padding, folder and picture conversions of modUsefulFunctions, mostly as
 * data rows fed to one test each. The resize tests check the result's size, its 32-bit ARGB
 * output, its colours at the centre and corners, averaging when it is made smaller, and how much
 * memory it takes. logoIn builds a centred disc picture in any format, and near compares colours
 * with a small tolerance for rounding.
 */
#include "PeakMemory.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "net/modUsefulFunctions.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <climits>

using namespace modUsefulFunctions;

namespace {

// A logo of size in format: a disc of foreground on background, as a logo is drawn in a
// format's own colours (a 1-bit or 8-bit picture's through its palette).
QImage logoIn(QImage::Format format, const QSize& size, QRgb background, QRgb foreground)
{
    // The disc is centred with a radius of a third of the shorter side: for 800 x 600 the centre
    // is (400, 300) and r is 200, so the centre is foreground and every corner is background.
    const auto inDisc = [&](int x, int y) {
        const int dx = x - size.width() / 2, dy = y - size.height() / 2, r = qMin(size.width(), size.height()) / 3;
        return dx * dx + dy * dy < r * r;
    };
    // Palette formats store indexes: 0 is the background and 1 is the foreground in the two-entry
    // colour table.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8) {
        QImage logo(size, format);
        logo.setColorTable({background, foreground});
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                logo.setPixel(x, y, inDisc(x, y) ? 1 : 0);
        return logo;
    }
    // Other formats are drawn in ARGB32 and then converted, so a grey format turns the colours to
    // grey, which is why grey rows use grey colours.
    QImage logo(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            logo.setPixel(x, y, inDisc(x, y) ? foreground : background);
    return logo.convertToFormat(format);
}

// Whether two colours are the same but for what 8 bits a sample round away.
bool near(const QColor& shown, QRgb expected, int off = 3)
{
    // Every channel, alpha included, must lie within off of the expected value. With the default
    // of 3, a shown 126 matches an expected 128.
    return qAbs(shown.red() - qRed(expected)) <= off && qAbs(shown.green() - qGreen(expected)) <= off &&
           qAbs(shown.blue() - qBlue(expected)) <= off && qAbs(shown.alpha() - qAlpha(expected)) <= off;
}

} // namespace

class tst_Conversions : public QObject {
    Q_OBJECT
private slots:
    void cIntReadsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Rows cover truncation toward zero, a leading number before letters, an exponent,
        // surrounding blanks, and clamping to INT_MAX or INT_MIN beyond the int range.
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
        // Only "true" in any letter case, "1" and "-1" are true. Blanks around "true", "yes" and
        // the empty string are false.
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
        // A null expected date means the parser fell back to the current date and time.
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
        // cDate2 and cDate are held to the same rows.
        for (const QDateTime& got : {cDate2(text), cDate(text)}) {
            if (expected.isValid()) {
                // A parsed date comes back at midnight: the 10:00:00 in the dashes row is dropped.
                QCOMPARE(got, QDateTime(expected, QTime(0, 0)));
            } else {
                // Unparsable text must give a moment within a second of the call, so a fallback to
                // "now" passes and any fixed date fails.
                QVERIFY(got >= before.addSecs(-1));
                QVERIFY(got <= QDateTime::currentDateTime().addSecs(1));
            }
        }
    }

    void sqlDateReadsOnlyTheDateTimeForm()
    {
        // sqlDate keeps the time of day, unlike cDate, and yields an invalid value instead of
        // "now" for other forms or empty text.
        QCOMPARE(sqlDate(QStringLiteral("2009-03-15 13:04:05")), QDateTime(QDate(2009, 3, 15), QTime(13, 4, 5)));
        QVERIFY(!sqlDate(QStringLiteral("15.03.2009")).isValid());
        QVERIFY(!sqlDate(QString()).isValid());
    }

    void padZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // Text already as long as the length, and a zero or negative length, come back unchanged;
        // empty text gives length zeros.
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
        // In the temporary folder, the preferences path and the application data path are the same
        // place.
        QCOMPARE(getApplicationData(), temp.dataHome());
        QCOMPARE(getPreferences(), getApplicationData());
        const QString folder = getProgramFolder();
        QCOMPARE(QDir(folder).absolutePath(), QDir(temp.programFolder()).absolutePath());
        QVERIFY(QDir(folder).exists());
        QVERIFY(QDir(folder).removeRecursively());
        // After the folder is removed, asking for it again gives the same path and makes the
        // folder anew.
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
        // With the aspect kept, a portrait source fits the height: 90 * 300 / 400 = 67.5,
        // truncated to 67.
        QTest::newRow("portrait, fraction dropped")
            << QSize(300, 400) << QSize(120, 90) << true << QSize() << QSize(67, 90);
        // A landscape source takes the asked width even when its height then goes beyond the asked
        // one: 120 * 350 / 400 = 105.
        QTest::newRow("landscape keeps the width")
            << QSize(400, 350) << QSize(120, 90) << true << QSize() << QSize(120, 105);
        // A square source is not landscape, so it takes the height: 90 x 90.
        QTest::newRow("square takes the height")
            << QSize(100, 100) << QSize(120, 90) << true << QSize() << QSize(90, 90);
        QTest::newRow("exact size") << QSize(400, 350) << QSize(120, 90) << false << QSize() << QSize(120, 90);
        // Shrinking goes on in steps until both sides are within the maxima, so 400 x 300 ends at
        // 197 x 152, short of 200.
        QTest::newRow("shrunk to the maxima")
            << QSize(400, 300) << QSize(400, 300) << true << QSize(200, 200) << QSize(197, 152);
        // Without keep aspect the shrinking steps are nothing: the maxima end it.
        QTest::newRow("steps of nothing")
            << QSize(10, 10) << QSize(300, 200) << false << QSize(100, 100) << QSize(100, 100);
        // A zero target still gives a picture of at least 1 x 1.
        QTest::newRow("zero target") << QSize(10, 10) << QSize(0, 0) << false << QSize() << QSize(1, 1);
    }
    void resizeImage()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, asked);
        QFETCH(bool, keepAspect);
        QFETCH(QSize, maximum);
        QFETCH(QSize, expected);
        // The source is 16-bit, and a copy is kept to check that the resize leaves its input
        // unchanged.
        QImage picture(source, QImage::Format_RGB16);
        picture.fill(Qt::blue);
        const QImage before = picture.copy();
        const QImage out = modUsefulFunctions::resizeImage(picture, asked.width(), asked.height(), keepAspect,
                                                           maximum.isValid() ? maximum.width() : 0,
                                                           maximum.isValid() ? maximum.height() : 0);
        QCOMPARE(out.size(), expected);
        // The output is 32 bits per pixel whatever the input format was.
        QCOMPARE(out.depth(), 32);
        // The bottom-right pixel shows the picture is filled to its last row and column.
        QCOMPARE(out.pixelColor(out.width() - 1, out.height() - 1), QColor(Qt::blue));
        QCOMPARE(picture, before);
    }

    // A picture keeps its colours at every size it is brought to, whatever the format its decoder
    // gave it in: a two-colour logo saved with a palette of two, a grey picture, 16-bit colour, a
    // half transparent background. Made smaller, larger, or smaller one way and larger the other.
    void resizeKeepsTheColoursOfEveryFormat_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("foreground");
        // Formats with alpha use a half-transparent background, so the check covers the alpha
        // channel too.
        const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255), halfBlue = qRgba(0, 0, 255, 128);
        const QRgb darkGrey = qRgb(64, 64, 64), lightGrey = qRgb(200, 200, 200);
        const struct {
            const char* name;
            QImage::Format format;
            QRgb background;
        } formats[] = {
            {"Mono", QImage::Format_Mono, blue},
            {"MonoLSB", QImage::Format_MonoLSB, blue},
            {"Indexed8, half transparent", QImage::Format_Indexed8, halfBlue},
            {"Grayscale8", QImage::Format_Grayscale8, darkGrey},
            {"Grayscale16", QImage::Format_Grayscale16, darkGrey},
            {"RGB32", QImage::Format_RGB32, blue},
            {"ARGB32", QImage::Format_ARGB32, halfBlue},
            {"ARGB32_Premultiplied", QImage::Format_ARGB32_Premultiplied, halfBlue},
            {"RGB16", QImage::Format_RGB16, blue},
            {"RGB888", QImage::Format_RGB888, blue},
            {"RGBA8888", QImage::Format_RGBA8888, halfBlue},
            {"RGBX64", QImage::Format_RGBX64, blue},
            {"RGBA64", QImage::Format_RGBA64, halfBlue},
            {"RGBA64_Premultiplied", QImage::Format_RGBA64_Premultiplied, halfBlue},
        };
        const struct {
            const char* name;
            QSize source;
            QSize asked;
            bool keepAspect;
            QSize expected;
        } sizes[] = {
            {"a quarter", {800, 600}, {200, 150}, true, {200, 150}},
            {"by an uneven ratio", {700, 500}, {120, 90}, true, {120, 85}},
            {"a thumbnail of a large one", {1200, 800}, {120, 90}, true, {120, 80}},
            {"made larger", {45, 45}, {120, 90}, true, {90, 90}},
            {"smaller across, larger down", {400, 40}, {100, 100}, false, {100, 100}},
        };
        for (const auto& f : formats) {
            const bool grey = f.format == QImage::Format_Grayscale8 || f.format == QImage::Format_Grayscale16;
            const QRgb foreground = grey ? lightGrey : white;
            for (const auto& s : sizes)
                QTest::addRow("%s, %s", f.name, s.name)
                    << logoIn(f.format, s.source, f.background, foreground) << s.asked << s.keepAspect << s.expected
                    << uint(f.background) << uint(foreground);
        }
    }
    void resizeKeepsTheColoursOfEveryFormat()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, asked);
        QFETCH(bool, keepAspect);
        QFETCH(QSize, expected);
        QFETCH(uint, background);
        QFETCH(uint, foreground);
        // Zero maxima leave the size to the asked one and the aspect rule alone.
        const QImage out = modUsefulFunctions::resizeImage(picture, asked.width(), asked.height(), keepAspect, 0, 0);
        QCOMPARE(out.size(), expected);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        const int w = out.width(), h = out.height();
        // The centre lies inside the disc at every tested size, and the corners lie outside it.
        const QColor centre = out.pixelColor(w / 2, h / 2);
        QVERIFY2(near(centre, foreground), qPrintable(QStringLiteral("centre: ") + centre.name(QColor::HexArgb)));
        for (const QPoint& corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
            const QColor shown = out.pixelColor(corner);
            QVERIFY2(
                near(shown, background),
                qPrintable(
                    QStringLiteral("%1, %2: %3").arg(corner.x()).arg(corner.y()).arg(shown.name(QColor::HexArgb))));
        }
    }

    // Made smaller, each pixel shown is the average of those it stands for, in every format: a
    // picture of black and white speckles comes out as the grey they make together, not as
    // speckles again.
    void resizeAveragesWhatEachPixelStandsFor_data()
    {
        QTest::addColumn<QImage>("picture");
        // The speckles come from a fixed seed, so every run gets the same picture. Going to 120 x
        // 90, each output pixel stands for 20 x 20 = 400 source pixels, close to half white.
        QImage speckled(2400, 1800, QImage::Format_Mono);
        speckled.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QRandomGenerator random(7);
        for (int y = 0; y < speckled.height(); ++y)
            for (int x = 0; x < speckled.width(); ++x)
                speckled.setPixel(x, y, random.bounded(2));
        QTest::newRow("Mono") << speckled;
        QTest::newRow("Indexed8") << speckled.convertToFormat(QImage::Format_Indexed8);
        QTest::newRow("Grayscale8") << speckled.convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("RGB32") << speckled.convertToFormat(QImage::Format_RGB32);
        QTest::newRow("RGBA64") << speckled.convertToFormat(QImage::Format_RGBA64);
    }
    void resizeAveragesWhatEachPixelStandsFor()
    {
        QFETCH(QImage, picture);
        const QImage out = modUsefulFunctions::resizeImage(picture, 120, 90, true, 0, 0);
        QCOMPARE(out.size(), QSize(120, 90));
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QColor shown = out.pixelColor(x, y);
                // An average of black and white lands near 128, and 40 leaves room for the
                // randomness. Anything far off means pixels were picked, not averaged, and each
                // must stay opaque.
                QVERIFY2(qAbs(shown.red() - 128) < 40 && shown.alpha() == 255,
                         qPrintable(QStringLiteral("%1 at %2, %3").arg(shown.name(QColor::HexArgb)).arg(x).arg(y)));
            }
    }

    // A large picture is made smaller a few rows at a time: the memory it takes is the smaller
    // picture's and a row of the picture's, not a converted copy of the whole (which a decoding
    // helper's cap would not hold), nor anything as wide as the picture for each of its columns.
    void resizeOfALargePictureTakesTheSmallerOnesMemory_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<QSize>("asked");
        QTest::newRow("6000 x 6000 to the pixel bound") << QSize(6000, 6000) << QSize(2896, 2896);
        QTest::newRow("8,000,000 x 1 to a pane's width") << QSize(8000000, 1) << QSize(215, 1);
    }
    void resizeOfALargePictureTakesTheSmallerOnesMemory()
    {
        QFETCH(QSize, whole);
        QFETCH(QSize, asked);
        QImage large(whole, QImage::Format_ARGB32);
        large.fill(qRgba(0, 0, 255, 255));
        // Peak memory is measured from just before the resize until just after it.
        const testsupport::PeakMemory peak;
        const QImage out = modUsefulFunctions::resizeImage(large, asked.width(), asked.height(), false, 0, 0);
        const qint64 grewKb = peak.grewKb();
        QCOMPARE(out.size(), asked);
        QVERIFY(near(out.pixelColor(asked.width() / 2, asked.height() / 2), qRgb(0, 0, 255)));
        // Size and colour were checked first, so only the memory check is skipped where it cannot
        // be measured.
        if (const char* why = testsupport::PeakMemory::unmeasurable())
            QSKIP(why);
        QVERIFY(peak.started());
        // 6000 x 6000: the smaller picture is 32 MB, the whole one converted would be 137 MB more.
        // 8,000,000 x 1: a row is 31 MB, what each of its pixels falls in would be 92 MB more.
        const qint64 boundKb = (out.sizeInBytes() + qint64(whole.width()) * 4) / 1024 + 16 * 1024;
        QVERIFY2(grewKb < boundKb, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
    }
};

CORVANE_TEST(tst_Conversions)
#include "tst_Conversions.moc"
