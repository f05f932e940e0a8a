#include "HTMLViewer.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

// Hands the console lines of every frame to the viewer: the player's own scripts, which run where
// the page's scripts cannot reach them, speak through it. The page's dialogs go by the viewer's rule.
class HTMLViewerPage : public QWebEnginePage {
public:
    HTMLViewerPage(QWebEngineProfile* profile, HTMLViewer* viewer) : QWebEnginePage(profile, viewer), m_viewer(viewer)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        emit m_viewer->ConsoleMessage(message);
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        m_viewer->pageDialog(HTMLViewer::DialogKind::Alert, origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override
    {
        // The engine asks this, in its own words, before a page that wants to be asked is left.
        if (text ==
            QCoreApplication::translate(
                "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved."))
            return true;
        return m_viewer->pageDialog(HTMLViewer::DialogKind::Confirm, origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString&, QString*) override
    {
        return m_viewer->pageDialog(HTMLViewer::DialogKind::Prompt, origin, text);
    }

private:
    HTMLViewer* m_viewer;
};

HTMLViewer::HTMLViewer(QWidget* parent, QWebEngineProfile* profile) : QWebEngineView(parent)
{
    setPage(new HTMLViewerPage(profile ? profile : QWebEngineProfile::defaultProfile(), this));
    QWebEngineSettings* s = settings();
    // The Embedded Media page holds other sites' markup: nothing shown here reads local files.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { emit DocumentComplete(url().toString()); });
    // A new load asked for by the program: its pages may ask again.
    connect(this, &HTMLViewer::LoadRequested, this, [this] {
        m_dialogsInRun = 0;
        m_dialogsSilenced = false;
        m_lastDialog.invalidate();
    });
}

QUrl HTMLViewer::webAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return QUrl(QStringLiteral("about:blank"));
    QUrl url(text);
    if (url.scheme().isEmpty())
        url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool HTMLViewer::LoadURL(const QString& address)
{
    const QUrl url = webAddress(address);
    if (url.isEmpty())
        return false;
    m_requested = url;
    m_base = QUrl();
    m_mark.clear();
    page()->setBackgroundColor(Qt::white);
    emit LoadRequested();
    load(url);
    return true;
}

void HTMLViewer::LoadPage(const QString& file, const QUrl& base)
{
    LoadPage(file, base, QString::fromUtf8(platform::readRegularFile(file).bytes));
}

namespace {
const QLatin1String kMarkPrefix("corvane-");
}

QString HTMLViewer::randomName()
{
    QString name;
    for (int i = 0; i < 4; ++i)
        name += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return name;
}

void HTMLViewer::LoadPage(const QString& file, const QUrl& base, const QString& html)
{
    m_requested = QUrl::fromLocalFile(file);
    // Only a web page lends its address; anything else leaves the page an opaque origin.
    m_base = webAddress(base.toString()).scheme().startsWith(QLatin1String("http")) ? base : QUrl();
    m_mark = randomName();
    // The fragment changes nothing the page fetches (relative addresses resolve without it, and it
    // is never sent); a data address is as opaque an origin as the data address setHtml makes
    // without a base.
    QUrl shownAt = m_base;
    if (shownAt.isEmpty())
        shownAt = QUrl(QLatin1String("data:text/html,") + kMarkPrefix + m_mark);
    else
        shownAt.setFragment(kMarkPrefix + m_mark);
    page()->setBackgroundColor(m_localBackground);
    emit LoadRequested();
    setHtml(html, shownAt);
}

bool HTMLViewer::pageDialog(DialogKind kind, const QUrl& origin, const QString& text)
{
    // A page nobody sees asks nobody, and a prompt would need a box that takes typed text.
    if (!isVisible() || kind == DialogKind::Prompt)
        return false;
    if (m_lastDialog.isValid() && m_lastDialog.elapsed() >= kPageDialogGapMs)
        m_dialogsInRun = 0;
    if (m_dialogsInRun >= kPageDialogs)
        m_dialogsSilenced = true;
    if (m_dialogsSilenced) {
        m_lastDialog.start();
        return false;
    }
    ++m_dialogsInRun;
    // The box says whose words these are: the page's host, else the window's title.
    QString title = origin.host();
    if (title.isEmpty())
        title = window()->windowTitle();
    QPointer<HTMLViewer> self(this);
    QPointer<QWidget> holder(window());
    ++m_dialogsOpen;
    holder->installEventFilter(this);
    emit PageDialogOpened();
    bool ok = true;
    if (kind == DialogKind::Alert)
        platform::msgBox(text, title);
    else
        ok = platform::msgBoxOkCancel(text, QString(), QString(), title);
    if (!self)
        return false;
    m_lastDialog.start();
    if (--m_dialogsOpen == 0 && holder) {
        holder->removeEventFilter(this);
        if (m_deleteHeld == holder) {
            // Posted from within the engine's call, so the window goes once that has returned.
            m_deleteHeld = nullptr;
            QCoreApplication::postEvent(holder, new QDeferredDeleteEvent());
        }
    }
    emit PageDialogClosed();
    return ok;
}

bool HTMLViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The window closed under the page's box (Escape closes every player): the box is the engine's
    // call still running, with the page under it, so the window goes once the box has closed.
    if (event->type() == QEvent::DeferredDelete && m_dialogsOpen > 0 && watched == window()) {
        m_deleteHeld = watched;
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}
