#include "FullDisk.h"
#include "TestRegistry.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::WriteRefusal;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class tst_SaveFile : public QObject {
    Q_OBJECT
private slots:
    void writesTheWholeFileAndReplacesTheOldOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        put(path, QByteArray(6057, 'o'));
        const QByteArray bytes("new content\n");
        const platform::SaveResult r = platform::saveFile(path, bytes);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.error.isEmpty());
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    }

    // A small write that only reached the buffer was the case that left a 0-byte file behind a
    // commit that said it worked.
    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("size");
        QTest::newRow("seam, small write") << int(WriteRefusal::Seam) << 100;
        QTest::newRow("full disk, small buffered write") << int(WriteRefusal::FullTmpfs) << 100;
        QTest::newRow("full disk, empty content") << int(WriteRefusal::FullTmpfs) << 0;
        QTest::newRow("full disk, larger than the disk") << int(WriteRefusal::FullTmpfs) << 4 * 1024 * 1024;
    }
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(int, way);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString folder = dir.filePath("disk");
        WriteRefusal refusal(WriteRefusal::Way(way), folder);
        if (!refusal.usable())
            QSKIP(qPrintable(refusal.whyNot()));
        const QString path = folder + "/LocalizationGlobal.xml";
        const QByteArray old(6057, 'o');
        put(path, old);
        QVERIFY(refusal.refuse());

        const platform::SaveResult r = platform::saveFile(path, QByteArray(size, 'n'));
        if (size == 0 && r.ok) // an empty file needs no room on some file systems
            return;
        QVERIFY(!r.ok);
        QVERIFY(r.diskFull);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(readAll(path), old);
        // Nothing half written is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"LocalizationGlobal.xml"});

        refusal.allow();
        QVERIFY(platform::saveFile(path, "fits now").ok);
        QCOMPARE(readAll(path), QByteArray("fits now"));
    }

    void aFailureThatIsNotTheDiskIsToldApart()
    {
        QTemporaryDir dir;
        const platform::SaveResult r = platform::saveFile(dir.filePath("no/such/folder/x.txt"), "x");
        QVERIFY(!r.ok);
        QVERIFY(!r.diskFull);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!platform::saveFile(QString(), "x").ok);
    }

    void aStreamingWriterThatFailsLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tmp");
        put(path, "old picture");
        const auto half = [](QIODevice& d) {
            d.write("half a picture");
            return false;
        };
        QVERIFY(!platform::saveFile(path, half).ok);
        QCOMPARE(readAll(path), QByteArray("old picture"));
        QVERIFY(platform::saveFile(path, [](QIODevice& d) { return d.write("whole") == 5; }).ok);
        QCOMPARE(readAll(path), QByteArray("whole"));
    }

    void theSeamReachesOnlyThePathsItNames()
    {
        QTemporaryDir dir;
        platform::setSaveFault([](const QString& path) { return path.endsWith("b.txt"); });
        const bool a = platform::saveFile(dir.filePath("a.txt"), "a").ok;
        const bool b = platform::saveFile(dir.filePath("b.txt"), "b").ok;
        platform::setSaveFault({});
        QVERIFY(a);
        QVERIFY(!b);
        QVERIFY(!QFile::exists(dir.filePath("b.txt")));
    }
};

CORVANE_TEST(tst_SaveFile)
#include "tst_SaveFile.moc"
