// The search for a page's media object: first in the downloaded text, then in the page as the
// hidden renderer loaded it.
#include "PlaybackHost.h"
#include "frmHTMLViewer.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

int s_waitTimeoutMs = 20000;
bool s_waiting = false;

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
    // Addresses are resolved against the page itself first; what is still relative after that
    // names no web address and is left to the older rule.
    return {ObjectSearch::Play,
            playByItself(correctFlashVideo(absoluteMediaAddresses(tags.first(), pageUrl), muf::getBaseURL(pageUrl)))};
}

QString badFlashList()
{
    return playback::host().getTVDBData(QStringLiteral("BADFLASH"), QString());
}

bool belongsToModal(QObject* watched)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == modal->windowHandle();
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == modal;
    return false;
}

// While it lives, the program's windows take no clicks, keys or wheel turns but Escape; the
// cursor shows that the program is busy.
class InputHold : public QObject {
public:
    InputHold()
    {
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~InputHold() override
    {
        QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A message box that opens meanwhile (a player telling a failure) still takes its answer.
        if (belongsToModal(watched))
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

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

bool TryToLoadObject(const QString& url, const QString& title)
{
    const QString downloaded = muf::getURLSource(url, nullptr, 0, 30);
    ObjectSearch found = searchStaticPage(downloaded, url, badFlashList());

    if (found.outcome == ObjectSearch::Render) {
        // One search at a time owns the renderer and the hand-over slot; a play asked for while
        // one waits gets the whole page.
        if (s_waiting)
            return false;
        s_waiting = true;
        playback::Host& host = playback::host();
        host.setHtmlViewerSource(QString());
        QPointer<frmHTMLViewer> viewer = frmHTMLViewer::instance();
        if (viewer->HTMLViewer1->LoadURL(url) && host.htmlViewerSource().isEmpty()) {
            // The renderer works through events. Clicks and keys are held off, so nothing
            // re-enters a play, except Escape, which still closes an open player.
            InputHold hold;
            QEventLoop loop;
            QObject::connect(viewer, &frmHTMLViewer::sourceHandedOver, &loop, &QEventLoop::quit);
            QObject::connect(viewer, &QObject::destroyed, &loop, &QEventLoop::quit);
            QTimer::singleShot(s_waitTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (host.htmlViewerSource().isEmpty())
            host.setHtmlViewerSource(QStringLiteral("ERROR"));
        const QString delivered = host.htmlViewerSource();
        if (viewer) {
            viewer->finish();
            delete viewer.data(); // the next search starts with a fresh renderer
        }
        s_waiting = false;
        found = searchRenderedPage(delivered, url, badFlashList());
    }

    if (found.outcome != ObjectSearch::Play)
        return false;
    CreateAndLoadPage(found.tag, false, title, false, url);
    return true;
}

} // namespace modTV
