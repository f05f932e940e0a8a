#include "frmHTMLViewer.h"
#include "PlaybackHost.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

frmHTMLViewer::frmHTMLViewer()
{
    setObjectName(QStringLiteral("frmHTMLViewer"));
    setWindowTitle(QStringLiteral("Web Viewer"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    HTMLViewer1 = new HTMLViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setGeometry(0, 0, 600, 400);
    // Nobody sees or hears this page.
    HTMLViewer1->page()->setAudioMuted(true);
    connect(HTMLViewer1, &HTMLViewer::DocumentComplete, this, &frmHTMLViewer::HTMLViewer1_DocumentComplete);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &frmHTMLViewer::Timer1_Action);
}

frmHTMLViewer::Completion frmHTMLViewer::onDocumentComplete(const QString& address, const QString& source)
{
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return Completion::Ignore;
    return source.trimmed().isEmpty() ? Completion::WaitAndRetry : Completion::HandOver;
}

QString frmHTMLViewer::sourceOrError(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("ERROR") : text;
}

void frmHTMLViewer::HTMLViewer1_DocumentComplete(const QString& address)
{
    if (m_finished || address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return;
    QPointer<frmHTMLViewer> self(this);
    HTMLViewer1->page()->toHtml([self, address](const QString& html) {
        if (!self || self->m_finished)
            return;
        const QString source = sourceOrError(html);
        switch (onDocumentComplete(address, source)) {
        case Completion::Ignore:
            break;
        case Completion::WaitAndRetry:
            self->Timer1->start();
            break;
        case Completion::HandOver:
            self->handOver(source);
            self->HTMLViewer1->LoadURL(QStringLiteral("about:blank"));
            break;
        }
    });
}

void frmHTMLViewer::Timer1_Action()
{
    if (m_finished)
        return;
    QPointer<frmHTMLViewer> self(this);
    HTMLViewer1->page()->toHtml([self](const QString& html) {
        if (self && !self->m_finished)
            self->handOver(sourceOrError(html));
    });
}

void frmHTMLViewer::handOver(const QString& source)
{
    playback::host().setHtmlViewerSource(source);
    emit sourceHandedOver();
}

void frmHTMLViewer::finish()
{
    m_finished = true;
    Timer1->stop();
    HTMLViewer1->stop();
    close();
}
