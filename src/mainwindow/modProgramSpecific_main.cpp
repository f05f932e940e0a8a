#include "modProgramSpecific_main.h"

#include "frmMain.h"
#include "platform/Dialogs.h"
#include "settings/MediaSoftware.h"
#include "settings/modCountryList.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace modProgramSpecific {

namespace {
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void homeView(frmMain* w)
{
    showSegment(false);
    w->ShowSearch(false);
    w->lblLoading->setVisible(true);
    w->bHome = true;
    w->update();
    // A new request replaces a running home load, so the list never keeps another view's rows.
    w->runThreadLoadLoading();
}

void browseView(frmMain* w, bool letterBar, const QString& category)
{
    showSegment(letterBar);
    w->ShowSearch(true);
    w->ShowLoading(false);
    w->bHome = false;
    w->update();
    w->sCat = category;
    // A view is asked for without a search text, so the field shows none; a search still counting
    // down for the view left behind would only ask for this view again.
    {
        const QSignalBlocker quiet(w->txtSearch); // emptying the field is no edit of the user's
        w->txtSearch->clear();
    }
    w->timSearch->stop();
    w->iSearch = 0;
    w->loadCams(QString(), category);
}
} // namespace

void showSegment(bool show)
{
    frmMain* w = frmMain::instance();
    w->SC1->setVisible(show);
    w->lblBrowse->setVisible(show);
    const int p = w->tabPanel1->height() - w->txtSearch->y() - w->txtSearch->height();
    QRect r = w->lstCams->geometry();
    if (show) {
        r.setHeight(p - w->SC1->height() - 36);
        r.moveTop(w->SC1->y() + w->SC1->height() + 12);
    } else {
        r.setHeight(p - 24);
        r.moveTop(w->SC1->y());
    }
    w->lstCams->setGeometry(r);
}

void handleTbMainClick(const QString& name)
{
    frmMain* w = frmMain::instance();
    struct Browse {
        const char* item;
        bool letterBar;
        const char* category;
    };
    static const Browse browse[] = {
        {"tiAll", true, ""},
        {"tiTV", true, "TV"},
        {"tiRadio", false, "Radio"},
        {"tiStreams", false, "Stream"},
        {"tiVideo", false, "Video"},
        {"tiFavorites", false, "Favorites"},
        {"tiFeatured", false, "Featured"},
        {"tiApps", false, "App"},
    };
    if (same(name, "tiHome")) {
        homeView(w);
        return;
    }
    for (const Browse& b : browse) {
        if (same(name, b.item)) {
            browseView(w, b.letterBar, QLatin1String(b.category));
            return;
        }
    }
    if (same(name, "tiAdd"))
        w->showAddWindow();
    else if (same(name, "tiUpdate"))
        w->UpdateNow();
    else if (same(name, "tiSettings"))
        w->showSetupWindow();
}

void handleMenu(const QString& name)
{
    // The component pages are shared with the settings windows' buttons.
    const QUrl page = mediaSoftware::componentPage(name);
    if (page.isValid())
        platform::openUrl(page);
    else if (same(name, "mnuSetup"))
        frmMain::instance()->showSetupWindow();
}

QStringList regionList()
{
    // The regions are the country list's own rows; only the first row differs (the panel has no
    // show-all row and no leading regions): a moderator sets a source's region to "All".
    QStringList list{QStringLiteral("All-All countries")};
    list << regionRowsInCodeOrder();
    list << QStringLiteral("Other-Not listed");
    return list;
}

} // namespace modProgramSpecific
