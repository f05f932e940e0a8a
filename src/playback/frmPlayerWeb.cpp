#include "frmPlayerWeb.h"
#include "PlaybackHost.h"
#include "PlayerWindow.h"
#include "app/MenuBarEmpty.h"
#include "localization/modLanguages.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// How often, and how many times, the Embedded Media page is asked whether its media plays.
constexpr int kMediaCheckMs = 500;
constexpr int kMediaChecks = 30;

// Run in a world of its own, so the page's scripts can neither see nor change the answer: "ok"
// when a video or audio element has media, "failed" when every one has given up, "wait" while one
// still tries, "none" when the page has no such element (frames and objects are not judged).
const char kMediaState[] = R"((function () {
    var media = document.querySelectorAll('video, audio');
    if (!media.length) return 'none';
    var trying = false;
    for (var i = 0; i < media.length; ++i) {
        var m = media[i];
        if (m.readyState > 0) return 'ok';
        if (!m.error && m.networkState !== 3) trying = true;
    }
    return trying ? 'wait' : 'failed';
})())";

} // namespace

frmPlayerWeb::frmPlayerWeb()
{
    setObjectName(QStringLiteral("frmPlayerWeb"));
    setWindowTitle(QStringLiteral("Player"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setStyleSheet(QStringLiteral("frmPlayerWeb { background: black; }"));
    MenuBarEmpty::carry(this);

    HTMLViewer1 = new HTMLViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->page()->setBackgroundColor(Qt::black);
    setCentralWidget(HTMLViewer1);
    // The view's first load adds the widget the page is drawn in, and the window system window is
    // made anew to draw it; under a window manager the new one forgets the maximised or full-screen
    // state asked for. Loaded now, before the window is shown, the window is made once.
    HTMLViewer1->load(QUrl(QStringLiteral("about:blank")));
    connect(HTMLViewer1, &QWebEngineView::loadFinished, this, [this](bool) {
        if (HTMLViewer1->showsLocalPage() && !m_fallback.isEmpty())
            checkEmbeddedMedia(m_pageSerial, kMediaChecks);
    });

    connect(HTMLViewer1->page(), &QWebEnginePage::loadingChanged, this, &frmPlayerWeb::loadingChanged);

    playback::closeOnEscape(this);

    timLoad = new QTimer(this);
    timLoad->setObjectName(QStringLiteral("timLoad"));
    timLoad->setSingleShot(true);
    timLoad->setInterval(1000);
    connect(timLoad, &QTimer::timeout, this, &frmPlayerWeb::timLoad_Action);
    timLoad->start();
}

frmPlayerWeb::~frmPlayerWeb()
{
    // The page answers its pending media checks while it is destroyed. The view goes first, while
    // the window is still whole, its signals no longer reach the window, and every answer finds
    // that its page is no longer shown.
    ++m_pageSerial;
    HTMLViewer1->page()->disconnect(this);
    HTMLViewer1->disconnect(this);
    delete HTMLViewer1;
    HTMLViewer1 = nullptr;
}

void frmPlayerWeb::Event_Open()
{
    playback::openPlayerWindow(this);
}

void frmPlayerWeb::waitForFinalSize()
{
    playback::waitForFinalSize(this);
}

void frmPlayerWeb::showEmbedPage(const QString& file, const QString& html, const QString& pageUrl)
{
    ++m_pageSerial;
    m_fallback = HTMLViewer::webAddress(pageUrl).isEmpty() ? QString() : pageUrl;
    HTMLViewer1->LoadPage(file, QUrl(m_fallback), html);
}

void frmPlayerWeb::checkEmbeddedMedia(quint64 serial, int triesLeft)
{
    QPointer<frmPlayerWeb> self(this);
    auto answered = [self, serial, triesLeft](const QVariant& answer) {
        if (self)
            self->embeddedMediaState(serial, triesLeft, answer.toString());
    };
    HTMLViewer1->page()->runJavaScript(QString::fromLatin1(kMediaState), QWebEngineScript::ApplicationWorld, answered);
}

void frmPlayerWeb::embeddedMediaState(quint64 serial, int triesLeft, const QString& state)
{
    // Another page came meanwhile: this answer is about a page no longer shown.
    if (serial != m_pageSerial || !HTMLViewer1->showsLocalPage() || m_fallback.isEmpty())
        return;
    if (state == QLatin1String("failed")) {
        const QString page = m_fallback;
        m_fallback.clear();
        HTMLViewer1->LoadURL(page);
        emit fellBackToPage(page);
    } else if (state == QLatin1String("wait") && triesLeft > 1) {
        QTimer::singleShot(kMediaCheckMs, this,
                           [this, serial, triesLeft] { checkEmbeddedMedia(serial, triesLeft - 1); });
    }
}

void frmPlayerWeb::loadingChanged(const QWebEngineLoadingInfo& info)
{
    // A page the server never sent (no such host, refused, a broken certificate) is told; a page
    // the server sent, an error page of its own included, speaks for itself.
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || HTMLViewer1->showsLocalPage())
        return;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain: // the network's, not a status the server sent
        break;
    default:
        return;
    }
    QString text = modLanguages::captionOr(
        QStringLiteral("MSG_PLAY04"),
        QStringLiteral("This page could not be opened. The address may be wrong or the server may not answer."));
    text += QStringLiteral("\n\n") + info.url().toDisplayString();
    if (!info.errorString().isEmpty())
        text += QLatin1Char('\n') + info.errorString();
    // Told once the viewer's own signal has returned.
    QPointer<frmPlayerWeb> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            platform::msgBox(text, self->windowTitle());
    });
}

void frmPlayerWeb::timLoad_Action()
{
    // Some pages are stored with blanks in their address; the first load shows them as given.
    if (tempFeed && tempFeed->URL.contains(QLatin1Char(' ')))
        HTMLViewer1->LoadURL(QString(tempFeed->URL).replace(QLatin1Char(' '), QLatin1String("%20")));
}

void frmPlayerWeb::closeEvent(QCloseEvent* event)
{
    timLoad->stop();
    // The window goes at the next turn of the event loop: the page stops loading now, and no
    // media check of it runs any more.
    ++m_pageSerial;
    HTMLViewer1->stop();
    playback::host().setPlayerWebOpen(false);
    event->accept();
}
