// The search for a page's media object: first in the downloaded text, then in the page as the
// hidden renderer loaded it.
#include "PlaybackHost.h"
#include "frmHTMLViewer.h"
#include "localization/modLanguages.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/WindowWait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

int s_waitTimeoutMs = 20000;
// The download waits no longer than this in all, redirects included (the fetch's own time-out
// starts again with every request it makes).
constexpr int kDownloadTimeoutSec = 30;
// How long the program's end waits for a cancelled download to let go of its request.
constexpr int kQuitWaitMs = 3000;
bool s_waiting = false;
constexpr int kKeepStatusMs = 100;

ObjectSearch tryKind(const QString& text, const QString& kind, const QString& pageUrl, const QString& badList,
                     bool screen)
{
    const QString none;
    QStringList tags = muf::extractHTMLTag(text, kind, -1, none);
    if (tags.isEmpty())
        tags = muf::extractHTMLTagSingle(text, kind, none);
    if (tags.isEmpty())
        return {};
    guessFlashVideo(tags, badList);
    if (screen && !valFlashVideo(tags.first(), badList))
        return {};
    // A tag that only a plug-in plays would show a black page: the whole page plays instead.
    if (needsPlugin(tags.first()))
        return {};
    // So would a video that the page's own scripts give its stream: the page plays it.
    if (hasNoSource(tags.first()))
        return {};
    // Addresses are resolved against the page itself first; what is still relative after that
    // names no web address and is left to the older rule.
    return {ObjectSearch::Play,
            playByItself(correctFlashVideo(absoluteMediaAddresses(tags.first(), pageUrl), muf::getBaseURL(pageUrl)))};
}

QString badFlashList()
{
    return playback::host().getTVDBData(QStringLiteral("BADFLASH"), QString());
}

// The finder's download runs here, so the window keeps painting and Escape is heard meanwhile.
platform::Job& downloadJob()
{
    static QPointer<platform::Job> job;
    if (!job)
        job = new platform::Job(qApp);
    return *job;
}

// While it lives the program goes on as at any other time: the user's input is handled at once
// (a play asked for meanwhile comes once the search is over, see deferWhileSearching). The cursor
// shows that the program is busy and the status line says what it looks for. Escape, in any
// window, ends the search and goes on to close the players; so do the program's end and the close
// of the window the play was asked from.
class SearchWait : public QObject {
public:
    explicit SearchWait(QWidget* origin)
        : m_origin(origin), m_wait({platform::WaitInput::GoesOn, QString(), true, origin})
    {
        // The window the play was asked from closes: the play is called off. A deletion later than
        // this loop would come too late, so its hiding tells (its deletion, should it come first).
        if (origin) {
            connect(origin, &QObject::destroyed, this, [this] { callOff(); });
            origin->installEventFilter(this);
        }
        playback::Host& host = playback::host();
        m_before = host.statusText();
        m_shown = modLanguages::getCaption(QStringLiteral("MSG_FIND01"));
        host.setStatusText(m_shown);
        s_current = this;
        // The user's input goes on meanwhile: a list it loads writes its own line, and the search
        // says again what it looks for (a wait begun later says what it waits for itself).
        connect(&m_keepStatus, &QTimer::timeout, this, [this] {
            playback::Host& host = playback::host();
            if (m_wait.innermost() && host.statusText() != m_shown) {
                m_before = host.statusText();
                host.setStatusText(m_shown);
            }
        });
        m_keepStatus.start(kKeepStatusMs);
    }
    ~SearchWait() override
    {
        s_current = nullptr;
        // A loader that wrote the status line meanwhile keeps its text.
        playback::Host& host = playback::host();
        if (host.statusText() == m_shown)
            host.setStatusText(m_before);
    }

    // Lets the program run until done() holds (checked whenever wake() is called), Escape is
    // pressed, the program quits, the origin closes or the deadline passes. False once the search
    // was called off.
    bool waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline)
    {
        m_wait.waitUntil([this, &done] { return m_calledOff || done(); }, deadline);
        return !cancelled();
    }
    void wake() { m_wait.wake(); }
    bool cancelled() const { return m_calledOff || m_wait.stopped() || m_wait.quitting(); }
    // The program's end called the search off.
    bool quitting() const { return m_wait.quitting(); }

    // A play asked for while the search waits would enter it again: the search is called off (the
    // newest play wins) and the play comes once the handler that searched has returned.
    static bool deferPlay(std::function<void()> play)
    {
        if (!s_current)
            return false;
        s_current->m_wait.giveAfterRun(std::move(play));
        s_current->callOff();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Hidden by its close; a minimised window is still there.
        if (event->type() == QEvent::Hide && watched == m_origin && !event->spontaneous())
            callOff();
        return QObject::eventFilter(watched, event);
    }

private:
    void callOff()
    {
        m_calledOff = true;
        m_wait.wake();
    }

    static inline SearchWait* s_current = nullptr;
    QPointer<QWidget> m_origin;
    platform::WindowWait m_wait;
    bool m_calledOff = false;
    QString m_before; // the status line before the search, or the one a loader wrote meanwhile
    QString m_shown;
    QTimer m_keepStatus;
};

QDeadlineTimer sooner(const QDeadlineTimer& a, const QDeadlineTimer& b)
{
    return a.deadlineNSecs() <= b.deadlineNSecs() ? a : b;
}

// The page as downloaded, "Connection Error" when it did not come before the deadline, or an empty
// text when the search was called off.
QString downloadPage(const QString& url, SearchWait& wait, const QDeadlineTimer& deadline)
{
    struct Arrival {
        bool done = false;
        QString text;
    };
    auto arrival = std::make_shared<Arrival>();
    QPointer<SearchWait> waiting(&wait);
    platform::Job& job = downloadJob();
    job.start([url, arrival, waiting](platform::JobContext& ctx) {
        const QString text = muf::getURLSource(url, nullptr, 0, kDownloadTimeoutSec);
        ctx.post([arrival, waiting, text] {
            arrival->done = true;
            arrival->text = text;
            if (waiting)
                waiting->wake();
        });
    });
    wait.waitUntil([arrival] { return arrival->done; }, sooner(QDeadlineTimer(kDownloadTimeoutSec * 1000), deadline));
    // Whatever has not arrived by now is abandoned; the worker lets go of it on its own. At the
    // program's end it must have let go before the application object goes: from then on no event
    // reaches the objects the request left with Qt's network thread, and they would never be freed.
    job.kill();
    if (wait.quitting())
        job.wait(kQuitWaitMs);
    if (wait.cancelled())
        return QString();
    return arrival->done ? arrival->text : QStringLiteral("Connection Error");
}

// The page's source as the hidden renderer hands it over: "ERROR" when it gives none in time, an
// empty text when the search was called off.
QString renderedSource(const QString& url, SearchWait& wait, const QDeadlineTimer& deadline)
{
    playback::Host& host = playback::host();
    host.setHtmlViewerSource(QString());
    QPointer<frmHTMLViewer> viewer = frmHTMLViewer::instance();
    if (viewer->HTMLViewer1->LoadURL(url)) {
        QObject::connect(viewer, &frmHTMLViewer::sourceHandedOver, &wait, &SearchWait::wake);
        QObject::connect(viewer, &QObject::destroyed, &wait, &SearchWait::wake);
        wait.waitUntil([&host, &viewer] { return !viewer || !host.htmlViewerSource().isEmpty(); },
                       sooner(QDeadlineTimer(s_waitTimeoutMs), deadline));
    }
    if (viewer) {
        viewer->finish();
        delete viewer.data(); // the next search starts with a fresh renderer
    }
    if (wait.cancelled())
        return QString();
    if (host.htmlViewerSource().isEmpty())
        host.setHtmlViewerSource(QStringLiteral("ERROR"));
    return host.htmlViewerSource();
}

} // namespace

QString videoSiteIframe(const QString& pageUrl)
{
    QString address = pageUrl;
    const qsizetype at = muf::findText(address, u"/videos");
    if (at >= 0)
        address.replace(at, 7, QStringLiteral("/embed"));
    address += QStringLiteral("?skipTo=0");
    // The address lands in a quoted attribute: escaped, so it cannot close the attribute early.
    return QStringLiteral("<iframe src='") +
           address.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")) +
           QStringLiteral("' width='420' height='382' scrolling='no' frameborder='0'></iframe>");
}

ObjectSearch searchStaticPage(const QString& page, const QString& pageUrl, const QString& badList)
{
    const QString text = muf::fixHTML(page);
    if (muf::containsText(text, u"<object"))
        return tryKind(text, QStringLiteral("object"), pageUrl, badList, false);
    if (muf::containsText(pageUrl, QString::fromLatin1(kVideoSiteHostWord)))
        return {ObjectSearch::Play, videoSiteIframe(pageUrl)};
    if (muf::containsText(text, u"<embed"))
        return tryKind(text, QStringLiteral("embed"), pageUrl, badList, false);
    if (muf::containsText(text, u"<video"))
        return tryKind(text, QStringLiteral("video"), pageUrl, badList, false);
    return {ObjectSearch::Render, QString()};
}

ObjectSearch searchRenderedPage(const QString& page, const QString& pageUrl, const QString& badList)
{
    const QString text = muf::fixHTML(page);
    for (const QString& kind : {QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("video")})
        if (muf::containsText(text, QString(QLatin1Char('<') + kind)))
            return tryKind(text, kind, pageUrl, badList, true);
    return {};
}

int objectWaitTimeout()
{
    return s_waitTimeoutMs;
}

void setObjectWaitTimeout(int ms)
{
    s_waitTimeoutMs = ms;
}

FindOutcome findObject(const QString& url, const QString& title, const QDeadlineTimer& deadline, QWidget* origin)
{
    // One search at a time owns the renderer and the hand-over slot; a play asked for while one
    // waits gets the whole page.
    if (s_waiting)
        return FindOutcome::NothingFound;
    s_waiting = true;
    ObjectSearch found;
    bool cancelled = false;
    {
        SearchWait wait(origin);
        const QString downloaded = downloadPage(url, wait, deadline);
        if (!wait.cancelled())
            found = searchStaticPage(downloaded, url, badFlashList());
        // The renderer gets what is left of the play's time; none left, nothing more is asked.
        if (found.outcome == ObjectSearch::Render && !deadline.hasExpired()) {
            const QString delivered = renderedSource(url, wait, deadline);
            if (!wait.cancelled())
                found = searchRenderedPage(delivered, url, badFlashList());
        }
        cancelled = wait.cancelled();
    }
    s_waiting = false;
    if (cancelled)
        return FindOutcome::Cancelled;

    // With the play's time up, whatever was found could no longer show.
    if (deadline.hasExpired())
        return FindOutcome::TimedOut;
    if (found.outcome != ObjectSearch::Play)
        return FindOutcome::NothingFound;
    CreateAndLoadPage(found.tag, false, title, false, url);
    return FindOutcome::Played;
}

bool deferWhileSearching(std::function<void()> play)
{
    return SearchWait::deferPlay(std::move(play));
}

bool TryToLoadObject(const QString& url, const QString& title)
{
    return findObject(url, title) == FindOutcome::Played;
}

} // namespace modTV
