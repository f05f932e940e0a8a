// The search for a page's media object: first in the downloaded text, then in the page as the
// hidden renderer loaded it.
#include "PlaybackHost.h"
#include "frmHTMLViewer.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

int s_waitTimeoutMs = 20000;
bool s_waiting = false;

ObjectSearch tryKind(const QString& text, const QString& kind, const QString& base, const QString& badList, bool screen)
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
    return {ObjectSearch::Play, correctFlashVideo(tags.first(), base)};
}

QString badFlashList()
{
    return playback::host().getTVDBData(QStringLiteral("BADFLASH"), QString());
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
    const QString base = muf::getBaseURL(pageUrl);
    if (muf::containsText(text, u"<object"))
        return tryKind(text, QStringLiteral("object"), base, badList, false);
    if (muf::containsText(pageUrl, QString::fromLatin1(kVideoSiteHostWord)))
        return {ObjectSearch::Play, videoSiteIframe(pageUrl)};
    if (muf::containsText(text, u"<embed"))
        return tryKind(text, QStringLiteral("embed"), base, badList, false);
    if (muf::containsText(text, u"<video"))
        return tryKind(text, QStringLiteral("video"), base, badList, false);
    return {ObjectSearch::Render, QString()};
}

ObjectSearch searchRenderedPage(const QString& page, const QString& pageUrl, const QString& badList)
{
    const QString text = muf::fixHTML(page);
    const QString base = muf::getBaseURL(pageUrl);
    for (const QString& kind : {QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("video")})
        if (muf::containsText(text, QString(QLatin1Char('<') + kind)))
            return tryKind(text, kind, base, badList, true);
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
            // The renderer works through events; user input waits, so no click re-enters a play.
            QEventLoop loop;
            QObject::connect(viewer, &frmHTMLViewer::sourceHandedOver, &loop, &QEventLoop::quit);
            QObject::connect(viewer, &QObject::destroyed, &loop, &QEventLoop::quit);
            QTimer::singleShot(s_waitTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    CreateAndLoadPage(found.tag, false, title, false);
    return true;
}

} // namespace modTV
