#include "frmHTMLViewer.h"
#include "PlaybackHost.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

frmHTMLViewer::frmHTMLViewer()
{
    setObjectName(QStringLiteral("frmHTMLViewer"));
    setWindowTitle(QStringLiteral("Web Viewer"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    // A profile of its own with no storage: the hidden page's cookies and cache go with it.
    m_profile = new QWebEngineProfile(this);
    HTMLViewer1 = new HTMLViewer(this, m_profile);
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

    m_reader = new platform::Job(this);
}

frmHTMLViewer::~frmHTMLViewer()
{
    m_reader->kill();
    // The page goes before its profile does.
    delete HTMLViewer1;
    HTMLViewer1 = nullptr;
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

QString frmHTMLViewer::fetchSource(const QString& address)
{
    const modUsefulFunctions::FetchResult reply = modUsefulFunctions::fetch(address, nullptr, 0, 30);
    // No reply at all is no source; a reply's body is the source, whatever its status.
    return sourceOrError(reply.replied() ? reply.text : QString());
}

void frmHTMLViewer::HTMLViewer1_DocumentComplete(const QString& address)
{
    if (m_finished || address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return;
    m_address = address;
    readSource(address, false);
}

void frmHTMLViewer::Timer1_Action()
{
    if (!m_finished && !m_address.isEmpty())
        readSource(m_address, true);
}

void frmHTMLViewer::readSource(const QString& address, bool fromTimer)
{
    // The download runs on a worker, so the program (and Escape) stays responsive meanwhile.
    QPointer<frmHTMLViewer> self(this);
    m_reader->start([self, address, fromTimer](platform::JobContext& job) {
        const QString source = fetchSource(address);
        job.post([self, address, source, fromTimer] {
            if (!self || self->m_finished)
                return;
            if (fromTimer) {
                self->handOver(source);
                return;
            }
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
    m_reader->kill();
    HTMLViewer1->stop();
    close();
}
