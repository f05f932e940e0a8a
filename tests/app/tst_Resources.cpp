/*
 * Checks how the resource bundle hands out pictures and texts. Each accessor returns one kept
 * pixmap by reference. Masked icons take their transparency from a grey mask. A KeptPicture looks
 * again for a missing file on each get until it loads, while a KeptText settles at its first read.
 * TempBundle points the bundle at a temporary folder for one test, so files written there come
 * before the compiled-in ':/' copies. The last tests check how the resources folder is found from
 * a program folder and that the build copied the bundle beside the program.
 */
#include "TestRegistry.h"
#include "app/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using PictureAccessor = const QPixmap& (*)();
// Registers the function-pointer type so QTest can carry it in a data column and QFETCH can read
// it back.
Q_DECLARE_METATYPE(PictureAccessor)

namespace {
// Writes the bytes as they are; a failing QVERIFY here returns only from this helper, but the
// calling test is already marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Saves a solid-colour picture, 4x4 unless told otherwise; QImage::save picks the format from the
// path's suffix.
void writePicture(const QString& path, QColor colour, QSize size = QSize(4, 4))
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QVERIFY(img.save(path));
}

// The bundle read from a temporary folder for the life of the object.
struct TempBundle {
    QTemporaryDir dir;
    TempBundle() { bundle::setResourcesFolder(dir.path()); }
    // The folder is set back to an empty path before the dir member is destroyed, since members
    // die after this body runs, so later tests stop reading from this folder.
    ~TempBundle() { bundle::setResourcesFolder(QString()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};
} // namespace

class tst_Resources : public QObject {
    Q_OBJECT
private slots:
    void everyPictureOfTheBundleLoads_data()
    {
        QTest::addColumn<PictureAccessor>("accessor");
        QTest::addColumn<bool>("masked");
// #fn makes the function's name the row's name, and the cast gives the column its exact declared
// type for QFETCH.
#define ROW(fn, masked) QTest::newRow(#fn) << PictureAccessor(&fn) << masked
        ROW(programsplash, false);
        ROW(programbanner, false);
        ROW(v_1_0907, false);
        ROW(v_1_0709, false);
        ROW(v_1_0608, false);
        ROW(v_1_0610, false);
        ROW(v_1_0609, false);
        ROW(v_1_0809, false);
        ROW(v_1_0904, false);
        ROW(SymbolInformation, false);
        ROW(SymbolHelp, false);
        ROW(v_1_0413, false);
        ROW(v_1_09074, false);
        ROW(v_1_07071, false);
        ROW(v_1_03081, true);
        ROW(v_1_05011, true);
        ROW(v_1_0501BW, true);
        ROW(v_1_0903, true);
        ROW(v_1_09041, true);
        ROW(little_tv_32, true);
        ROW(Music, true);
        ROW(Video, true);
        ROW(VIDEOCHAT_7, true);
        ROW(v_1_05013, true);
        ROW(v_1_0805, true);
        ROW(allcontent32, true);
        ROW(v_1_0605, true);
        ROW(v_1_07072, true);
        ROW(v_1_0707active, true);
        ROW(v_1_06102, true);
        ROW(v_1_0103, true);
        ROW(v_1_03083, true);
#undef ROW
    }
    void everyPictureOfTheBundleLoads()
    {
        QFETCH(PictureAccessor, accessor);
        QFETCH(bool, masked);
        const QPixmap& first = accessor();
        QVERIFY(!first.isNull());
        QCOMPARE(&accessor(), &first); // the kept picture itself, not a copy
        // An equal cacheKey shows the pixel data is shared rather than loaded again.
        QCOMPARE(accessor().cacheKey(), first.cacheKey());
        if (masked) {
            // Icons stand free of their square: the corner is see-through, the drawing is not.
            const QImage img = first.toImage();
            // The corner must be fully transparent; the search below stops at the first pixel with
            // alpha 255, so a picture the mask made wholly see-through fails.
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            bool opaque = false;
            for (int y = 0; y < img.height() && !opaque; ++y)
                for (int x = 0; x < img.width() && !opaque; ++x)
                    opaque = qAlpha(img.pixel(x, y)) == 255;
            QVERIFY(opaque);
        }
    }

    // Wherever one picture is visible (alpha above zero) the other must be too, pixel by pixel;
    // only the outline is compared, not the colours.
    void sharedMaskGivesTheSameOutline()
    {
        const QImage gold = v_1_05011().toImage();
        const QImage grey = v_1_0501BW().toImage();
        QCOMPARE(gold.size(), grey.size());
        for (int y = 0; y < gold.height(); ++y)
            for (int x = 0; x < gold.width(); ++x)
                QCOMPARE(qAlpha(gold.pixel(x, y)) > 0, qAlpha(grey.pixel(x, y)) > 0);
    }

    void maskGreyLevels()
    {
        // A 3x2 picture under a 2x1 mask: pixels outside the mask's bounds, (2,0) and the whole
        // second row, keep full alpha, and a kept pixel keeps its colour.
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(QColor(10, 20, 30));
        QImage mask(2, 1, QImage::Format_Grayscale8); // smaller than the picture
        mask.setPixel(0, 0, qRgb(0, 0, 0));
        mask.setPixel(1, 0, qRgb(255, 255, 255));
        const QImage out = bundle::applyMask(QPixmap::fromImage(picture), QPixmap::fromImage(mask)).toImage();
        QCOMPARE(qAlpha(out.pixel(0, 0)), 255); // black keeps
        QCOMPARE(qAlpha(out.pixel(1, 0)), 0);   // white hides
        QCOMPARE(qAlpha(out.pixel(2, 0)), 255); // beyond the mask: unchanged
        QCOMPARE(qAlpha(out.pixel(0, 1)), 255);
        QCOMPARE(QColor(out.pixel(0, 0)), QColor(10, 20, 30));
        // Without a mask picture the picture comes whole.
        QCOMPARE(bundle::applyMask(QPixmap::fromImage(picture), QPixmap()).toImage().pixel(1, 0), picture.pixel(1, 0));
    }

    void missingPictureIsTriedAgainUntilItLoads()
    {
        TempBundle b;
        // The file does not exist yet, so the first get gives a null pixmap, and the next get
        // looks for the file again.
        bundle::KeptPicture kept(QStringLiteral("late pic.png"));
        QVERIFY(kept.get().isNull());
        writePicture(b.path("late pic.png"), Qt::red);
        const QPixmap& loaded = kept.get();
        QVERIFY(!loaded.isNull());
        const qint64 key = loaded.cacheKey();
        // Once loaded it is kept: the file is not read again.
        writePicture(b.path("late pic.png"), Qt::blue, QSize(8, 8));
        QCOMPARE(kept.get().cacheKey(), key);
        QCOMPARE(kept.get().width(), 4);
    }

    void maskIsAppliedAsThePictureLoads()
    {
        TempBundle b;
        writePicture(b.path("pic.png"), Qt::green);
        writePicture(b.path("mask.png"), Qt::white);
        // Static, so the captureless lambda can reach it and it outlives the pictures built from
        // it.
        static bundle::KeptPicture mask(QStringLiteral("mask.png"));
        const auto maskAccessor = []() -> const QPixmap& { return mask.get(); };
        bundle::KeptPicture pic(QStringLiteral("pic.png"), maskAccessor);
        QCOMPARE(qAlpha(pic.get().toImage().pixel(1, 1)), 0);
        // Two pictures sharing a mask: the mask file is read once.
        writePicture(b.path("mask.png"), Qt::black);
        bundle::KeptPicture second(QStringLiteral("pic.png"), maskAccessor);
        // Alpha is 0 again even though the file now holds a black mask, which would keep the
        // pixel, so the white mask read first is still the one in use.
        QCOMPARE(qAlpha(second.get().toImage().pixel(1, 1)), 0);
        // A picture that is not readable as a picture stays absent.
        writeFile(b.path("broken.png"), "not a picture");
        // A file that exists but does not decode gives a null pixmap, the same as a missing one.
        QVERIFY(bundle::KeptPicture(QStringLiteral("broken.png")).get().isNull());
    }

    void textIsReadOnceByteForByte()
    {
        TempBundle b;
        // 13 bytes with an embedded NUL, a 0xff that is not valid UTF-8, and mixed line ends; the
        // explicit length keeps the NUL from cutting the array short.
        const QByteArray bytes("a\0b\xc3\xa9\xff\r\n\rend", 13);
        writeFile(b.path("seed.txt"), bytes);
        bundle::KeptText text(QStringLiteral("seed.txt"));
        QCOMPARE(text.get(), bytes);
        writeFile(b.path("seed.txt"), "changed");
        QCOMPARE(text.get(), bytes);

        // Missing at the first read: stays empty for the run even when the file turns up.
        bundle::KeptText late(QStringLiteral("late.txt"));
        QVERIFY(late.get().isEmpty());
        writeFile(b.path("late.txt"), "here now");
        // Unlike a KeptPicture, a KeptText that read nothing the first time is never read again.
        QVERIFY(late.get().isEmpty());
    }

    void folderFilesComeBeforeTheCompiledInCopies()
    {
        TempBundle b;
        // A red 7x3 picture tells the folder's copy apart from the compiled-in banner by its size
        // alone.
        writePicture(b.path("programbanner.jpg"), Qt::red, QSize(7, 3));
        writeFile(b.path("v_1_0907.png"), "not a picture");
        writeFile(b.path("installagreement.txt"), "Replaced agreement");

        // A deployer's replacement is used.
        QCOMPARE(bundle::KeptPicture(QStringLiteral("programbanner.jpg")).get().size(), QSize(7, 3));
        QCOMPARE(bundle::KeptText(QStringLiteral("installagreement.txt")).get(), QByteArray("Replaced agreement"));
        // Missing from the folder, or not readable there: the compiled-in copy.
        const QImage help = bundle::KeptPicture(QStringLiteral("Symbol-Help.png")).get().toImage();
        QVERIFY(!help.isNull());
        // Converting to the loaded image's format makes the comparison about pixels, since QImage
        // equality also depends on the format.
        QCOMPARE(help, QImage(QStringLiteral(":/Symbol-Help.png")).convertToFormat(help.format()));
        // This name exists in the folder but does not decode, so the compiled-in copy is used
        // instead of a null pixmap.
        QVERIFY(!bundle::KeptPicture(QStringLiteral("v_1_0907.png")).get().isNull());
        QVERIFY(!bundle::KeptText(QStringLiteral("Localization1.txt")).get().isEmpty());
    }

    void folderIsLocatedAtEveryLoadAttempt()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // Empty while neither candidate exists; then share/corvane above bin is found; once
        // bin/resources also exists it wins over the installed layout.
        QVERIFY(bundle::locateResourcesFolder(bin).isEmpty());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("share/corvane")))); // installed layout
        // Canonical paths keep the comparison free of '..' segments or symlinks in the returned
        // path.
        QCOMPARE(QFileInfo(bundle::locateResourcesFolder(bin)).canonicalFilePath(),
                 QFileInfo(root.filePath(QStringLiteral("share/corvane"))).canonicalFilePath());
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/resources"))); // build tree: beside the program
        QCOMPARE(QFileInfo(bundle::locateResourcesFolder(bin)).canonicalFilePath(),
                 QFileInfo(bin + QStringLiteral("/resources")).canonicalFilePath());

        // A picture found nowhere is looked for again, in the folder of that moment.
        bundle::KeptPicture late(QStringLiteral("appears later.png"));
        QVERIFY(late.get().isNull());
        // The bundle folder is set only after the first failed get, so the second get succeeds
        // only if the folder is looked up again at that moment.
        TempBundle b;
        writePicture(b.path("appears later.png"), Qt::green);
        QVERIFY(!late.get().isNull());
    }

    void buildPutsTheBundleBesideTheProgram()
    {
        // The test programs run one folder below the program.
        const QString folder =
            bundle::locateResourcesFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        QVERIFY(!folder.isEmpty());
        for (const char* name : {"installagreement.txt", "VIDEO CHAT_7.png", "TV.txt"}) {
            QFile copy(folder + QLatin1Char('/') + QLatin1String(name));
            QFile compiled(QStringLiteral(":/") + QLatin1String(name));
            QVERIFY2(copy.open(QIODevice::ReadOnly), name);
            QVERIFY(compiled.open(QIODevice::ReadOnly));
            // Byte-for-byte equality with the ':/' resource, so the copy is neither stale nor
            // changed in the build.
            QCOMPARE(copy.readAll(), compiled.readAll());
        }
    }

    void bundleTexts()
    {
        QVERIFY(installagreement().contains("Corvane"));
        // Two calls give equal bytes, as the text is kept after its first read.
        QCOMPARE(installagreement(), installagreement());
        // Seeds that other parts of the program supply may still be absent; then they read as empty.
        const QByteArray seeds[] = {HelpEN(), LocalizationGlobal(), TV(), LocalizationLocal()};
        const char* files[] = {"HelpEN.txt", "LocalizationGlobal.txt", "TV.txt", "Localization1.txt"};
        for (int i = 0; i < 4; ++i) {
            QFile f(QStringLiteral(":/") + QLatin1String(files[i]));
            // A seed with no ':/' resource must read as an empty array rather than fail.
            QCOMPARE(seeds[i], f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
    }
};

CORVANE_TEST(tst_Resources)
#include "tst_Resources.moc"
