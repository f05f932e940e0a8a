#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "FullDisk.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "channeldb/Moderation.h"
#include "channeldb/TVDatabases.h"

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
