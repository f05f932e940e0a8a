// The Embedded Media page: embed HTML or a Windows Media link on a black page, sized to the web
// window, written to temp.html and shown in the web player window.
#include "PlaybackHost.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "frmPlayerWeb.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QPointer>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

// A link goes into a quoted attribute of our templates: escaped, so a quote in it cannot end the
// attribute and add markup of its own. The browser reads the same link back.
QString attributeText(const QString& link)
{
    return link.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

} // namespace

QString flashTemplate(const QString& movieUrl)
{
    const QString link = attributeText(movieUrl);
    return QLatin1String("<object type='application/x-shockwave-flash' height='CURRHEIGHT' width='CURRWIDTH' "
                         "id='live_embed_player_flash' data='") +
           link +
           QLatin1String("'><param name='allowFullScreen' value='true' /><param name='allowscriptaccess' "
                         "value='always' /><param name='allownetworking' value='all' /><param name='movie' value='") +
           link + QLatin1String("' /><param name='flashvars' value='auto_play=true' /></object>");
}

QString windowsMediaTemplate(const QString& mediaUrl)
{
    const QString link = attributeText(mediaUrl);
    return QLatin1String("<OBJECT ID='MediaPlayer' WIDTH='CURRWIDTH' HEIGHT='CURRHEIGHT' "
                         "CLASSID='CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95' TYPE='application/x-oleobject'>"
                         "<PARAM NAME='FileName' VALUE='") +
           link + QLatin1String("'><EMBED TYPE='application/x-mplayer2' SRC='") + link +
           QLatin1String("' NAME='MediaPlayer' WIDTH='CURRWIDTH' HEIGHT='CURRHEIGHT'></EMBED>");
}

QString fitToWindow(const QString& content)
{
    if (!modTessaly::getPrefsBool(QStringLiteral("chkFullScreen"), true, Qt::CaseInsensitive))
        return content;
    const QString sized = muf::replaceHTMLTagValue(content, QStringLiteral("height"), QStringLiteral("CURRHEIGHT"));
    return muf::replaceHTMLTagValue(sized, QStringLiteral("width"), QStringLiteral("CURRWIDTH"));
}

QString sizeContent(const QString& content, int viewerHeight)
{
    if (!muf::containsText(content, u"CURRHEIGHT") && !muf::containsText(content, u"CURRWIDTH"))
        return content;
    const int height = viewerHeight - 50;
    const int width = int(double(height) / 3.0 * 4.0);
    const QString sized = muf::replaceText(content, QStringLiteral("CURRWIDTH"), QString::number(width));
    return muf::replaceText(sized, QStringLiteral("CURRHEIGHT"), QString::number(height));
}

QString embeddedMediaPage(const QString& content)
{
    const QStringList lines{
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>Embedded Media</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<html>"),
        // Light text and links of their own: embed HTML of text alone would be black on black.
        QStringLiteral("<body bgcolor='black' text='white' link='#9cf' vlink='#c9f'>"),
        QStringLiteral("<center>"),
        content,
        QStringLiteral("</center>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString embedPagePath()
{
    return QDir(modTessaly::programFolder()).filePath(QStringLiteral("temp.html"));
}

bool writeEmbedPage(const QString& page)
{
    if (modTessaly::programFolder().isEmpty())
        return false;
    // Written whole and renamed into place, so the viewer never reads half a page.
    return platform::saveFile(embedPagePath(), page.toUtf8()).ok;
}

void CreateAndLoadPage(const QString& content, bool flash, const QString& title, bool windowsMedia,
                       const QString& pageUrl)
{
    QString media = flash ? flashTemplate(content) : content;
    if (windowsMedia)
        media = windowsMediaTemplate(media);
    media = fitToWindow(media);
    // Embed HTML of its own (no page behind it) often names its player as "//host/...": the page
    // has no address to lend it a scheme, so it gets https.
    if (pageUrl.isEmpty())
        media = absoluteMediaAddresses(media, QStringLiteral("https:"));

    const bool opening = !frmPlayerWeb::exists();
    // Events run while a new window settles, and a window closed meanwhile is gone with its view.
    QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
    window->tempFeed.reset();
    showWindow(window);
    playback::host().setPlayerWebOpen(true);
    // A new window is maximised (or full screen) by the window system a moment after it shows;
    // the media is sized for that size, not for the first one.
    if (opening)
        window->waitForFinalSize();
    if (!window || !window->isVisible()) {
        playFailed(OpenedIn::Web); // closed before anything showed: nothing was watched
        return;
    }

    media = sizeContent(media, window->HTMLViewer1->height());
    // The viewer is given the page in hand: where the file cannot be written (a read-only folder,
    // a full disk), the one an earlier play left there is never shown instead.
    const QString page = embeddedMediaPage(media);
    writeEmbedPage(page);

    window->tempFeed.reset();
    window->showEmbedPage(embedPagePath(), page, pageUrl);
    window->setWindowTitle(platform::shownTitle(title)); // a source's name, from the catalogue
}

} // namespace modTV
