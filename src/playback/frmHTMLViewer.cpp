#include "frmHTMLViewer.h"
#include "PlaybackHost.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace {

// The main document as the viewer holds it (what its scripts made of it, without inner frames), in
// a script world of its own so the page cannot change the answer. A page that shows nothing yet
// (no text, no element but scripts and styles) answers with its body's text alone, white space or
// empty.
const char kDocumentSource[] = R"((function () {
    var root = document.documentElement;
    if (!root) return '';
    var body = document.body;
    if (body) {
        var shown = Array.prototype.filter.call(body.children, function (e) {
            return !/^(SCRIPT|STYLE|NOSCRIPT|TEMPLATE|LINK|META)$/.test(e.tagName);
        });
        var text = body.innerText || '';
        if (!shown.length && !text.trim()) return text;
    }
    var type = document.doctype ? new XMLSerializer().serializeToString(document.doctype) + '\n' : '';
    return type + root.outerHTML;
})())";

} // namespace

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
}

frmHTMLViewer::~frmHTMLViewer()
{
    m_finished = true;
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
    // The answer comes a moment later; a newer read, a finish or the window's end makes it void.
    const quint64 read = ++m_reads;
    QPointer<frmHTMLViewer> self(this);
    auto answered = [self, read, address, fromTimer](const QVariant& answer) {
        if (!self || self->m_finished || read != self->m_reads)
            return;
        const QString source = answer.toString();
        if (fromTimer) {
            self->handOver(sourceOrError(source));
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
    };
    HTMLViewer1->page()->runJavaScript(QString::fromLatin1(kDocumentSource), QWebEngineScript::ApplicationWorld,
                                       answered);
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
