#include "HTMLViewer.h"

#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Hands the console lines of every frame to the viewer: the player's own scripts, which run where
// the page's scripts cannot reach them, speak through it.
class ViewerPage : public QWebEnginePage {
public:
    ViewerPage(QWebEngineProfile* profile, HTMLViewer* viewer) : QWebEnginePage(profile, viewer), m_viewer(viewer) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        emit m_viewer->ConsoleMessage(message);
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    HTMLViewer* m_viewer;
};

} // namespace

HTMLViewer::HTMLViewer(QWidget* parent, QWebEngineProfile* profile) : QWebEngineView(parent)
{
    setPage(new ViewerPage(profile ? profile : QWebEngineProfile::defaultProfile(), this));
    QWebEngineSettings* s = settings();
    // The Embedded Media page holds other sites' markup: nothing shown here reads local files.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { emit DocumentComplete(url().toString()); });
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
    page()->setBackgroundColor(Qt::white);
    emit LoadRequested();
    load(url);
    return true;
}

void HTMLViewer::LoadPage(const QString& file, const QUrl& base)
{
    QFile page(file);
    const QByteArray bytes = page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    LoadPage(file, base, QString::fromUtf8(bytes));
}

void HTMLViewer::LoadPage(const QString& file, const QUrl& base, const QString& html)
{
    m_requested = QUrl::fromLocalFile(file);
    // Only a web page lends its address; anything else leaves the page an opaque origin.
    m_base = webAddress(base.toString()).scheme().startsWith(QLatin1String("http")) ? base : QUrl();
    page()->setBackgroundColor(m_localBackground);
    emit LoadRequested();
    setHtml(html, m_base);
}
