/*
 * Shows the help page held in modLanguages::strHelpFile in a viewer that fetches nothing itself.
 * Event_Open asks loadHelpPage for the current language's page. When there is none, it offers a
 * download. When a page is found, it translates the window and then calls openHelpFile.
 * openHelpFile writes the page to temphelp.html and shows it from there, or from memory if the
 * write fails. closeEvent deletes that file.
 */
#include "frmHelp.h"

#include "LangText.h"
#include "app/showWindow.h"
#include "modLanguages.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QFile>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent)
{
    // Both off, so a click reaches followLink through anchorClicked instead of the browser
    // navigating on its own.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);
}

QVariant HelpViewer::loadResource(int, const QUrl&)
{
    // An empty variant for every request, so images or stylesheets the page names load nothing.
    return QVariant();
}

void HelpViewer::followLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Only a bare "#section" link (no scheme, no path) scrolls; file, mailto and other schemes are
    // ignored.
    if (scheme.isEmpty() && url.path().isEmpty())
        scrollToAnchor(url.fragment(QUrl::FullyDecoded));
    else if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        platform::openUrl(url);
}

frmHelp::frmHelp()
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 400);
    setMinimumSize(600, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HTMLViewer1 = new HelpViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    layout->addWidget(HTMLViewer1);
    centreOnMainScreen(this);
}

void frmHelp::Event_Open()
{
    using namespace modLanguages;
    switch (loadHelpPage(strLang, HelpSeeding::SeedLanguageFile)) {
    case HelpSource::BuiltIn:
        // The built-in English help is shown as it stands, the window untranslated.
        openHelpFile();
        return;
    case HelpSource::LanguageFile:
        break;
    case HelpSource::None:
        // Cancel or a failed download returns at once: no page is opened and the window stays
        // untranslated.
        if (!platform::msgBoxOkCancel(getCaption(QStringLiteral("MSG_HELPDL")), QString(),
                                      getCaption(QStringLiteral("MSG_CANCEL"))) ||
            !DownloadLanguageHelp())
            return;
        LoadHelp(strLang);
        break;
    }
    translateForm(this, QStringLiteral("FRMHELP"));
    openHelpFile();
}

void frmHelp::retranslateTexts()
{
    // The language's page, which the pick built from the source the window opened with.
    openHelpFile();
}

void frmHelp::openHelpFile()
{
    const QString& page = modLanguages::strHelpFile;
    const QString path = modLanguages::detail::languageFilePath(QStringLiteral("temphelp.html"));
    // Shown from its file when the file could be written; else straight from memory, never from
    // whatever an earlier showing left there.
    if (!path.isEmpty() && modLanguages::detail::writeFileAtomically(path, page.toUtf8())) {
        // Set only after a successful write, so closeEvent removes only a file this window wrote.
        fTempHelp = path;
        HTMLViewer1->setHtml(modLanguages::detail::readUtf8File(path));
    } else {
        HTMLViewer1->setHtml(page);
    }
}

void frmHelp::closeEvent(QCloseEvent* event)
{
    if (!fTempHelp.isEmpty() && QFile::exists(fTempHelp))
        QFile::remove(fTempHelp);
    QWidget::closeEvent(event);
}
