#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "FullDisk.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "channeldb/Moderation.h"
#include "channeldb/TVDatabases.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace channeldb;
using testsupport::WriteRefusal;

// The files of the channel database side on a disk that refuses writes: nothing old is lost and
// nothing is reported as done.
class tst_FullDiskWrites : public QObject {
    Q_OBJECT
private slots:
    // The seed that cannot be written leaves an empty channel list, which the user is told of.
    void aSeedThatCannotBeWrittenIsTold()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        platform::setSaveFault([](const QString& path) { return path.contains(tvDatabaseFileName()); });
        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        platform::setSaveFault({});
        QVERIFY(!created);
        testsupport::ChannelDbBuilder sql;
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")), QVariant(0));
        QCOMPARE(dialogs.texts(), QStringList{"The file " + dbTV +
                                              " could not be written because the disk is full. Please make room on "
                                              "the disk and try again."});
    }

    // A reset on a full disk cannot make the new database: nothing changes (no file without
    // tables takes the old one's place), the moderator learns why, and the list still reads.
    void aResetThatCannotBeMadeKeepsTheOldDatabase()
    {
        testsupport::TempProgramFolder folder;
        testsupport::FullDisk disk(folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        QVERIFY(created);
        testsupport::ChannelDbBuilder sql;
        const int seeded = sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt();
        QVERIFY(seeded > 0);
        QVERIFY(disk.fill());

        const ResetResult reset = resetChannelDatabase(dbTV);
        QCOMPARE(reset.status, ResetResult::NotMade);
        QVERIFY(reset.diskFull);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), seeded);
        QCOMPARE(QDir(folder.programFolder()).entryList({QStringLiteral("*.new*")}, QDir::Files), QStringList());
        QVERIFY(adminExportText(dbTV).has_value());

        disk.empty();
        QVERIFY(resetChannelDatabase(dbTV));
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
    }

    // A damaged channel list at a start on a full disk stays where it is (nothing is lost and no
    // half-made file takes its name) and the user is told it could not be replaced.
    void aDamagedListOnAFullDiskStaysAndIsTold()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        testsupport::FullDisk disk(folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        const QString path = folder.programFolder() + QLatin1Char('/') + tvDatabaseFileName();
        const QByteArray damaged(8192, 'z');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(damaged), damaged.size());
        }
        QVERIFY(disk.fill());
        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        QVERIFY(!created);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
        QCOMPARE(QDir(folder.programFolder()).entryList(QDir::Files), QStringList{tvDatabaseFileName()});
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.texts().first().contains(QStringLiteral("could not be replaced")),
                 qPrintable(dialogs.texts().first()));
    }

    void anExportThatCannotBeWrittenKeepsTheLastOne_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("seam") << int(WriteRefusal::Seam);
        QTest::newRow("full disk") << int(WriteRefusal::FullTmpfs);
    }
    void anExportThatCannotBeWrittenKeepsTheLastOne()
    {
        QFETCH(int, way);
        testsupport::TempProgramFolder folder;
        WriteRefusal refusal(WriteRefusal::Way(way), folder.programFolder());
        if (!refusal.usable())
            QSKIP(qPrintable(refusal.whyNot()));
        const QString path = adminExportPath();
        QVERIFY(writeAdminExport(QStringLiteral("UpdateDate|2020-01-01\n"), path));
        QVERIFY(refusal.refuse());
        QString error;
        QVERIFY(!writeAdminExport(QStringLiteral("UpdateDate|2024-05-05\nBADCHARS|x,y\n"), path, &error));
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("UpdateDate|2020-01-01\n"));
    }
};

CORVANE_TEST(tst_FullDiskWrites)
#include "tst_FullDiskWrites.moc"
