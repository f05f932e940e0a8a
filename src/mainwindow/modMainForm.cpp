/*
 * Runs the main window's opening and the commands common to every program. handleFormOpen applies
 * icons, translation, button adjustment, initMainForm and the brand's custom changes in that
 * order, then the icons once more, which reaches tool-bar items added in between such as the
 * secondary web-site buttons. initMainForm records the content area's origin before startBanner
 * can move it, sets the title, prepares the web-site buttons and starts the banner. The tool-bar
 * handler takes the web-site items and passes every other name to the program-specific module.
 */
#include "modMainForm.h"

#include "MenuBar1.h"
#include "Toolbar1.h"
#include "app/modDoHalvern.h"
#include "app/modHalvern.h"
#include "app/showWindow.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "localization/modLanguages.h"
#include "mainwindow/modBanner.h"
#include "mainwindow/modIcons.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "net/frmProxy.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QUrl>

namespace modMainForm {

namespace {
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

void handleFormOpen()
{
    frmMain* w = frmMain::instance();
    modIcons::changeFormIcons(w, QStringLiteral("FRMMAIN"));
    modLanguages::translateForm(w, QStringLiteral("FRMMAIN"));
    // The content area goes to the top before initMainForm reads its position as the banner's
    // origin.
    w->Frame1->move(w->Frame1->x(), 0);
    modUsefulFunctions::AdjustButtons(w);
    initMainForm();
    modDoHalvern::doCustomChanges();
    modIcons::changeFormIcons(w, QStringLiteral("FRMMAIN"));
}

void initMainForm()
{
    frmMain* w = frmMain::instance();
    // Read before startBanner below: placeBanner lays the content area out from this origin, not
    // from wherever a banner last moved it.
    modBanner::iOrigTop = w->Frame1->y();
    modBanner::iOrigLeft = w->Frame1->x();

    using namespace modHalvern;
    // No program title gives the program name; customer 6 with a local caption gives that caption;
    // otherwise the brand's title.
    if (hvProgramTitle.isEmpty())
        w->setWindowTitle(hvProgName);
    else if (hvCustID == 6 && !modLanguages::hvCaptionLocal.trimmed().isEmpty())
        w->setWindowTitle(platform::shownTitle(modLanguages::hvCaptionLocal)); // a language file's text
    else
        w->setWindowTitle(hvProgramTitle);

    QAction* website = nullptr;
    for (QToolBar* bar : w->findChildren<QToolBar*>()) {
        for (QAction* item : bar->actions()) {
            if (item->isSeparator() || !same(item->objectName(), "tbWebsite"))
                continue;
            // When the caption is empty the item leaves its bar, but its icon is still kept for
            // the secondary buttons.
            website = item;
            if (hvWebsiteCaption.isEmpty())
                bar->removeAction(item);
            else
                item->setText(modLanguages::websiteCaption());
        }
    }

    if (!hvSecondaryWebsites.isEmpty() && !hvSecondaryURLs.isEmpty()) {
        // The trailing comma makes split end in one empty element, which the loop below leaves
        // out: "A,B" becomes ["A", "B", ""] and gives the buttons tbWebsite0 and tbWebsite1.
        if (!hvSecondaryWebsites.endsWith(QLatin1Char(',')))
            hvSecondaryWebsites += QLatin1Char(',');
        if (!hvSecondaryURLs.endsWith(QLatin1Char(',')))
            hvSecondaryURLs += QLatin1Char(',');
        hvAWebCaptions = hvSecondaryWebsites.split(QLatin1Char(','));
        hvAWebUrls = hvSecondaryURLs.split(QLatin1Char(','));
        const QIcon icon = website ? website->icon() : QIcon();
        for (int i = 0; i < hvAWebCaptions.size() - 1; ++i)
            w->tbMain->appendItem(QStringLiteral("tbWebsite") + QString::number(i), hvAWebCaptions.at(i).trimmed(),
                                  icon);
    }

    modBanner::startBanner();
    hideFileMenu();
}

void translateWebsiteButton(QWidget* window)
{
    if (!window || modHalvern::hvWebsiteCaption.isEmpty())
        return;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* item : bar->actions())
            if (!item->isSeparator() && same(item->objectName(), "tbWebsite"))
                item->setText(modLanguages::websiteCaption());
}

void handleMenuGlobal(const QString& name)
{
    // A name that matches none of these items does nothing.
    if (same(name, "mnuAboutThis")) {
        showWindow(frmAbout::instance());
    } else if (same(name, "mnuChangeLanguages")) {
        modLanguages::frmCalling = frmMain::instance();
        modLanguages::frmCallingName = QStringLiteral("FRMMAIN");
        showWindow(frmLangs::instance());
    } else if (same(name, "mnuViewHelp")) {
        showWindow(frmHelp::instance());
    } else if (same(name, "mnuProxy")) {
        showWindow(frmProxy::instance());
    }
}

void handleTbMainClickGlobal(const QString& name)
{
    using namespace modHalvern;
    if (same(name, "tbWebsite")) {
        if (!hvWebsiteURL.isEmpty())
            platform::openUrl(QUrl(hvWebsiteURL + modLanguages::googleLangString()));
        return;
    }
    // Only tbWebsite0 to tbWebsite5 are handled here; a seventh secondary button falls through to
    // the program-specific handler.
    for (int n = 0; n <= 5; ++n) {
        if (name.compare(QStringLiteral("tbWebsite") + QString::number(n), Qt::CaseInsensitive) != 0)
            continue;
        // A brand may name fewer addresses than captions; such a button opens nothing.
        const QString address = n < hvAWebUrls.size() ? hvAWebUrls.at(n) : QString();
        // Addresses are not trimmed, unlike the captions.
        if (!address.isEmpty())
            platform::openUrl(QUrl(address + modLanguages::googleLangString()));
        return;
    }
    modProgramSpecific::handleTbMainClick(name);
}

void hideFileMenu()
{
    if (QMenu* file = MenuBar1::instance()->menuNamed(QStringLiteral("FileMenu")))
        for (QAction* item : file->actions())
            if (same(item->objectName(), "mnuProxy")) {
                // The connection-settings item loses its icon on every platform; only macOS hides
                // the whole menu below.
                item->setIcon(QIcon());
                break;
            }
#ifdef Q_OS_MACOS
    // Preferences, Connection Settings and Quit move to the application menu there.
    auto* bar = qobject_cast<QMenuBar*>(frmMain::instance()->menuWidget());
    // Without a QMenuBar as the menu widget nothing is hidden.
    if (!bar)
        return;
    for (QAction* top : bar->actions()) {
        if (top->menu() && same(top->menu()->objectName(), "FileMenu")) {
            top->setVisible(false);
            break;
        }
    }
#endif
    // Elsewhere there is no application menu: the File menu stays, so its commands stay reachable.
}

} // namespace modMainForm
