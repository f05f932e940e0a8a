/*
 * Checks platform::readRegularFile, isRegularFile and openRegularFile against one kind of
 * filesystem entry per row. Each row builds a file, link, FIFO, folder, socket or device link at a
 * temporary path and reads it by name, with or without a size bound. It then compares the status
 * and bytes the read returns. A status of Read or TooLarge must agree with isRegularFile, and
 * openRegularFile must succeed exactly when isRegularFile holds. A FifoWatch tells whether
 * anything opened the FIFO, so a row whose status is right still fails if the FIFO was opened.
 */
#include "FifoWatch.h"
#include "TestRegistry.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/socket.h>
#include <sys/un.h>

// Registering the Status enum as a metatype lets it serve as a QTest data column and be compared
// with QCOMPARE.
Q_DECLARE_METATYPE(platform::FileRead::Status)

namespace {
// No row can mean the smallest qint64 as a real bound, so a row carrying it calls the one-argument
// overload and gets that overload's own default bound.
constexpr qint64 kByDefault = std::numeric_limits<qint64>::min(); // the reader names no bound
}

// Only a regular file, or a link to one, is read by name; anything else is never opened.
class tst_RegularFile : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyARegularFile_data()
    {
        using S = platform::FileRead;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<platform::FileRead::Status>("status");

        QTest::newRow("file") << "file" << qint64(-1) << S::Read;
        QTest::newRow("empty file") << "empty" << qint64(-1) << S::Read;
        QTest::newRow("link to a file") << "link to file" << qint64(-1) << S::Read;
        // The file holds "abc", three bytes, so a limit of 3 reads it and a limit of 2 refuses it:
        // a file exactly at the limit is within it.
        QTest::newRow("file at the limit") << "file" << qint64(3) << S::Read;
        QTest::newRow("file over the limit") << "file" << qint64(2) << S::TooLarge;
        QTest::newRow("file beyond the bound of a whole read") << "huge" << kByDefault << S::TooLarge;
        QTest::newRow("compiled-in copy") << "resource" << qint64(-1) << S::Read;
        QTest::newRow("nothing") << "missing" << qint64(-1) << S::Missing;
        QTest::newRow("link to nothing") << "dangling link" << qint64(-1) << S::Missing;
        QTest::newRow("FIFO") << "fifo" << qint64(-1) << S::NotRegular;
        QTest::newRow("link to a FIFO") << "link to fifo" << qint64(-1) << S::NotRegular;
        QTest::newRow("folder") << "folder" << qint64(-1) << S::NotRegular;
        QTest::newRow("socket") << "socket" << qint64(-1) << S::NotRegular;
        QTest::newRow("link to a device") << "link to device" << qint64(-1) << S::NotRegular;
    }
    void readsOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(platform::FileRead::Status, status);
        QTemporaryDir dir;
        // The name that is read is always path. For the link kinds, the target is other, and path
        // becomes the link.
        QString path = dir.filePath("file.txt");
        const QString other = dir.filePath("other");
        std::unique_ptr<testsupport::FifoWatch> fifo;
        // -1 means no socket was made, so the close at the end only runs for the socket row.
        int socket = -1;
        const QByteArray text = kind == QLatin1String("empty") ? QByteArray() : QByteArray("abc");
        if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        } else if (kind == QLatin1String("link to file")) {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        } else if (kind == QLatin1String("huge")) {
            // Sparse: no room on the disk, and none in memory unless it is read.
            QFile f(path);
            // resize makes the file one byte past kWholeFileLimit without writing data, so the
            // default bound must refuse it by size alone.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(platform::kWholeFileLimit + 1));
        } else if (kind == QLatin1String("resource")) {
            path = QStringLiteral(":/installagreement.txt");
        } else if (kind.endsWith(QLatin1String("fifo"))) {
            // For "link to fifo" the FIFO sits at other and path becomes a link to it, so the
            // check is that a link is followed before the type is judged.
            fifo = std::make_unique<testsupport::FifoWatch>(kind == QLatin1String("fifo") ? path : other);
            QVERIFY(fifo->made());
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("socket")) {
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // qstrncpy copies at most sizeof sun_path minus one bytes and always ends the result
            // with a null byte.
            qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
            QVERIFY(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        }
        if (kind == QLatin1String("link to device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind.startsWith(QLatin1String("link")) || kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(other, path));

        const platform::FileRead read =
            limit == kByDefault ? platform::readRegularFile(path) : platform::readRegularFile(path, limit);
        QCOMPARE(read.status, status);
        // A huge file ends the row once nothing was read: TooLarge must carry no bytes.
        if (kind == QLatin1String("huge")) {
            QVERIFY(read.bytes.isEmpty());
            return;
        }
        // The test does not know the resource's contents, so the bytes read stand as the expected
        // ones, and a size over 100 is checked instead.
        const QByteArray expected = kind == QLatin1String("resource") ? read.bytes : text;
        QCOMPARE(read.bytes, status == platform::FileRead::Read ? expected : QByteArray());
        if (kind == QLatin1String("resource"))
            QVERIFY(read.bytes.size() > 100);
        // TooLarge still counts as a regular file: only the size was refused.
        QCOMPARE(platform::isRegularFile(path),
                 status == platform::FileRead::Read || status == platform::FileRead::TooLarge);

        QFile opened;
        // On failure opened stays closed. When it opens, its contents must equal what a whole read
        // gives, for example "abc", or nothing for the empty file.
        QCOMPARE(platform::openRegularFile(opened, path), platform::isRegularFile(path));
        if (opened.isOpen())
            QCOMPARE(opened.readAll(), expected);
        if (fifo)
            QVERIFY2(!fifo->opened(), "the FIFO was opened for reading");
        if (socket >= 0)
            ::close(socket);
    }
};

CORVANE_TEST(tst_RegularFile)
#include "tst_RegularFile.moc"
