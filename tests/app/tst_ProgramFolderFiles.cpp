#include "DialogRecorder.h"
#include "FifoWatch.h"
#include "RoadHelpers.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "channeldb/TVDatabases.h"
#include "platform/Job.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// What App::Event_Open does.
void startProgram()
{
    modHalvern::eventAppOpen();
    frmStartup::instance();
}
} // namespace

// A file of the program's folder that is no regular file (a FIFO in its place, or a link to one)
// is a file that cannot be read: it is never opened, and the start goes on to the main window as
// for any file that cannot be read. A FIFO opened for reading would hold the window's thread for
// good; the watch lets such a reader go at once and tells of it, so a regression fails, not hangs.
class tst_ProgramFolderFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        road::closeAll();
        frmMain::setAdminMarkerPath(QString());
    }

    void startGoesOnWithoutReadingIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind"); // "fifo", "link to fifo", or "link to file" (the marker's text)
        QTest::addColumn<QString>("told"); // the one message's file; empty: no message
        QTest::addColumn<QString>("yes");  // MSG_YES afterwards: the stored language, or English defaults
        QTest::addColumn<bool>("panel");

        const auto row = [](const char* name, const QString& file, const char* kind, const QString& told,
                            const char* yes, bool panel) {
            QTest::newRow(name) << file << QString::fromLatin1(kind) << told << QString::fromLatin1(yes) << panel;
        };
        const QString tv = channeldb::tvDatabaseFileName();
        row("moderation marker", "zelbaradmin.txt", "fifo", "", "Ja", false);
        row("moderation marker, a link to a FIFO", "zelbaradmin.txt", "link to fifo", "", "Ja", false);
        row("moderation marker, a link to a file", "zelbaradmin.txt", "link to file", "", "Ja", true);
        row("preferences", "prefs.rsd", "fifo", "prefs.rsd", "Yes", false);
        row("preferences' journal", "prefs.rsd-journal", "fifo", "prefs.rsd", "Yes", false);
        row("channel list", tv, "fifo", tv, "Ja", false);
        row("channel list's journal", tv + "-journal", "fifo", tv, "Ja", false);
        row("user data", "USER.DAT", "fifo", "USER.DAT", "Ja", false);
        row("user data's journal", "USER.DAT-journal", "fifo", "USER.DAT", "Ja", false);
        row("language file", "Localization.xml", "fifo", "", "Ja", false);
        row("shared language file", "LocalizationGlobal.xml", "fifo", "", "Ja", false);
        row("help file", "Help.xml", "fifo", "", "Ja", false);
    }
    void startGoesOnWithoutReadingIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QFETCH(QString, yes);
        QFETCH(bool, panel);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        frmMain::setAdminMarkerPath(QString()); // the marker of the program folder

        startProgram(); // a first start makes every store and file
        for (const auto& [key, value] :
             {std::pair{"UserAgreement2", "True"}, std::pair{"ChoseLang", "True"},
              std::pair{"Language", "German - Deutsch"}, std::pair{"ChooseLocation2", "True"}})
            QVERIFY(modTessaly::savePrefsData(QLatin1String(key), QLatin1String(value)));
        frmMain::instance();
        road::closeAll();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join('|')));

        const QString path = folder.programFolder() + QLatin1Char('/') + file;
        QFile::remove(path);
        std::unique_ptr<testsupport::FifoWatch> fifo;
        if (kind == QLatin1String("link to file")) {
            QFile marker(path + ".target");
            QVERIFY(marker.open(QIODevice::WriteOnly) && marker.write("secret\n") == 7);
        } else {
            fifo = std::make_unique<testsupport::FifoWatch>(kind == QLatin1String("fifo") ? path : path + ".target");
            QVERIFY(fifo->made());
        }
        if (kind.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(path + ".target", path));

        modTessaly::forgetUnsavedValues(); // a new run of the program
        startProgram();
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        frmSplash::instance()->timSplash_Action();
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmMain")});
        if (fifo)
            QVERIFY2(!fifo->opened(), "the FIFO was opened for reading");

        frmMain* w = frmMain::instance();
        QCOMPARE(!w->adminPanel->isHidden(), panel);
        QCOMPARE(w->adminpass, panel ? QStringLiteral("secret") : QString());
        QCOMPARE(modLanguages::getCaption(QStringLiteral("MSG_YES")), yes);
        const QStringList texts = rec.texts();
        QCOMPARE(texts.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(texts.first().contains(QLatin1Char('/') + told + QLatin1Char('"')), qPrintable(texts.first()));
        QCOMPARE(quits.count, 0);
        road::closeAll(); // before the watch goes: the main window's loaders are over
    }

    // A test's program folder is removed only once no work runs in it any more (the main window's
    // loaders when a test ends with the window open): a loader left running would make its stores
    // again in a folder nobody removes.
    void aTestsFolderOutlivesTheWorkInIt()
    {
        platform::Job job;
        {
            testsupport::TempProgramFolder folder;
            const QString program = folder.programFolder();
            job.start([program](platform::JobContext& ctx) {
                while (!ctx.cancelled()) {
                    QDir().mkpath(program);
                    QThread::msleep(1);
                }
            });
        }
        const bool over = job.wait(0);
        job.kill();
        job.wait();
        QVERIFY(over);
    }
};

CORVANE_TEST(tst_ProgramFolderFiles)
#include "tst_ProgramFolderFiles.moc"
