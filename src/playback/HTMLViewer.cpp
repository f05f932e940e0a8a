#include "HTMLViewer.h"

#include <QWebEngineSettings>

HTMLViewer::HTMLViewer(QWidget* parent) : QWebEngineView(parent)
{
    QWebEngineSettings* s = settings();
    // The Embedded Media page is a local file holding other sites' markup: it must not read
    // local files, nor send local content elsewhere.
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
    load(url);
    return true;
}

void HTMLViewer::LoadPage(const QString& file)
{
    m_requested = QUrl::fromLocalFile(file);
    load(m_requested);
}
