/*
 * Gives a main-window test a window opened in a fresh program folder, and puts back the global
 * values that the test or the window may change. BrandRestore copies the brand globals when it is
 * built and writes them back when it is destroyed. OpenedMain declares BrandRestore as its first
 * member, so it is built before the folder, the recorder and the window, and it is restored after
 * all of them are gone. OpenedMain points the window at an admin marker file in its own temporary
 * folder and sends the program's quit request to a counter.
 */
#pragma once
// An opened main window in a fresh program folder, with the program's end counted instead of
// performed and the brand values restored afterwards.
#include "DialogRecorder.h"
#include "TempProgramFolder.h"
#include "app/App.h"
#include "app/modHalvern.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace mwtest {

// The brand values a test may change, put back when it ends.
struct BrandRestore {
    // Each default initializer copies its global when the object is built, so the snapshot holds
    // whatever the globals held at that moment.
    QString progName = modHalvern::hvProgName;
    QString programTitle = modHalvern::hvProgramTitle;
    int custID = modHalvern::hvCustID;
    QString websiteCaption = modHalvern::hvWebsiteCaption;
    QString websiteURL = modHalvern::hvWebsiteURL;
    QString secondaryWebsites = modHalvern::hvSecondaryWebsites;
    QString secondaryURLs = modHalvern::hvSecondaryURLs;
    QStringList aWebCaptions = modHalvern::hvAWebCaptions;
    QStringList aWebUrls = modHalvern::hvAWebUrls;
    bool appStore = modHalvern::hvAppStore;
    bool banner = modHalvern::hvBanner;
    bool bannerFull = modHalvern::hvBannerFull;
    QString captionLocal = modLanguages::hvCaptionLocal;
    ~BrandRestore()
    {
        modHalvern::hvProgName = progName;
        modHalvern::hvProgramTitle = programTitle;
        modHalvern::hvCustID = custID;
        modHalvern::hvWebsiteCaption = websiteCaption;
        modHalvern::hvWebsiteURL = websiteURL;
        modHalvern::hvSecondaryWebsites = secondaryWebsites;
        modHalvern::hvSecondaryURLs = secondaryURLs;
        modHalvern::hvAWebCaptions = aWebCaptions;
        modHalvern::hvAWebUrls = aWebUrls;
        modHalvern::hvAppStore = appStore;
        modHalvern::hvBanner = banner;
        modHalvern::hvBannerFull = bannerFull;
        modLanguages::hvCaptionLocal = captionLocal;
    }
};

// Runs the deleteLater requests that are already posted, so a window closed just before this call
// is destroyed when it returns.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct OpenedMain {
    BrandRestore brand;
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    QTemporaryDir markerDir;
    int quits = 0;
    frmMain* w = nullptr;

    // marker: the admin marker file's content, or none for no file.
    explicit OpenedMain(std::optional<QByteArray> marker = std::nullopt) { open(marker); }
    // Leaves w null: open must be called before the window is used.
    OpenedMain(bool deferOpen) { Q_UNUSED(deferOpen); }

    void open(std::optional<QByteArray> marker = std::nullopt)
    {
        // The path is handed to the window even when no file is written, so without a marker the
        // window looks for a file that does not exist.
        const QString path = markerDir.filePath(QStringLiteral("zelbaradmin.txt"));
        if (marker) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(*marker);
        }
        frmMain::setAdminMarkerPath(path);
        // The handler captures this, so the object must not be copied or moved while the handler
        // is set; the destructor clears it.
        App::setQuitHandler([this] { ++quits; });
        w = frmMain::instance();
    }

    void close()
    {
        if (frmMain::exists()) {
            frmMain::instance()->close();
            flushDeletes();
        }
    }

    // The body runs before the members are destroyed, so the window closes while the program
    // folder and the marker folder still exist.
    ~OpenedMain()
    {
        // Saved and written back around the close, so closing the window cannot change bNoTrans
        // for later tests.
        const bool noTrans = modLanguages::bNoTrans;
        close();
        modLanguages::bNoTrans = noTrans;
        App::setQuitHandler({});
        frmMain::setAdminMarkerPath(QString());
    }
};

} // namespace mwtest
