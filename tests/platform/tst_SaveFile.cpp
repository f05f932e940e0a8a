#include "FullDisk.h"
#include "TestRegistry.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// What stands at a path, the path itself looked at (a link is not followed): its kind and, for a
// file, its content; for a link, what it points to; for a folder, its entries.
QString standing(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder of ") + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',');
    return QStringLiteral("file of ") + QString::fromUtf8(readAll(path));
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

    // A save replaces a symbolic link at its path with the new file, and never writes through it:
    // what the link pointed to stays as it was. A save that fails leaves the link too.
    void aLinkIsReplacedNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test's folder, or absolute
        QTest::addColumn<QString>("made");   // what the test puts there first: file, folder, device, pipe, link
        QTest::newRow("link to a file") << "target.txt"
                                        << "file";
        QTest::newRow("link to a file, by its absolute path") << "<dir>/target.txt"
                                                              << "file";
        QTest::newRow("link to a missing file") << "missing.txt"
                                                << "";
        QTest::newRow("dangling link, its folder missing too") << "no/such/folder/picture.jpg"
                                                               << "";
        QTest::newRow("link to a device") << "null"
                                          << "device";
        QTest::newRow("link to a named pipe") << "pipe"
                                              << "pipe";
        QTest::newRow("link to a folder") << "folder"
                                          << "folder";
        QTest::newRow("link to a link to a file") << "hop"
                                                  << "link";
    }
    void aLinkIsReplacedNeverWrittenThrough()
    {
        QFETCH(QString, target);
        QFETCH(QString, made);
        QTemporaryDir dir;
        target.replace("<dir>", dir.path());
        QString at = QDir(dir.path()).absoluteFilePath(target);
        if (made == "file") {
            put(at, "a text file of the user's\n");
        } else if (made == "folder") {
            QVERIFY(QDir().mkpath(at + "/inside"));
        } else if (made == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        } else if (made == "link") {
            put(dir.filePath("end.txt"), "the end of the chain");
            QVERIFY(QFile::link("end.txt", at));
        } else if (made == "device") {
            // A node of the null device of its own: a save that wrote through would replace it,
            // never the system's. Without root the system's is out of reach and stands in.
            if (::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                if (::geteuid() == 0)
                    QSKIP("no device node could be made here, and the system's own is not put at risk");
                target = at = "/dev/null";
            }
        }
        const QString link = dir.filePath("picture.jpg");
        QVERIFY(QFile::link(target, link));
        const QString linkBefore = standing(link), before = standing(at);
        const QString chainEnd = standing(dir.filePath("end.txt"));
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        // A save that fails keeps the link, and nothing half written is left beside it.
        platform::setSaveFault([](const QString&) { return true; });
        const platform::SaveResult refused = platform::saveFile(link, QByteArray("new"));
        platform::setSaveFault({});
        QVERIFY(!refused.ok);
        QCOMPARE(standing(link), linkBefore);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries);

        const QByteArray picture("JFIF, the new picture");
        const platform::SaveResult r = platform::saveFile(link, picture);
        QCOMPARE(standing(at), before);
        QCOMPARE(standing(dir.filePath("end.txt")), chainEnd);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(standing(link), "file of " + QString::fromUtf8(picture));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries);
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
