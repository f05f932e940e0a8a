/*
 * Answers the settings windows' questions about media components. A case-insensitive table maps
 * each component command to its download page. A partner record built from build-time macros
 * supplies the VPN button's name and its /r.php address. Two file-scope overrides let tests fix
 * whether this program decodes each component's format before Qt Multimedia is asked. configure()
 * reads those answers to set the Software tab's marks, and MarkCanvas paints whichever picture it
 * was last given.
 */
#include "MediaSoftware.h"

#include "app/Resources.h"

#include <QMediaFormat>
#include <QPainter>
#include <QPushButton>
#include <QUrlQuery>

namespace mediaSoftware {

namespace {

#ifndef CORVANE_VPN_NAME
#define CORVANE_VPN_NAME ""
#endif
#ifndef CORVANE_VPN_URL
#define CORVANE_VPN_URL ""
#endif
#ifndef CORVANE_VPN_REFERRAL
#define CORVANE_VPN_REFERRAL ""
#endif

// Each field is trimmed, so a macro holding only spaces yields an empty field.
VpnPartner builtInPartner()
{
    return {QStringLiteral(CORVANE_VPN_NAME).trimmed(), QStringLiteral(CORVANE_VPN_URL).trimmed(),
            QStringLiteral(CORVANE_VPN_REFERRAL).trimmed()};
}

VpnPartner& partner()
{
    // Built from the macros on the first call only; setVpnPartner and resetVpnPartner overwrite
    // this one object, and vpnPartner returns a copy of it.
    static VpnPartner p = builtInPartner();
    return p;
}

// A negative value means ask the platform; 1 means installed, and 0 or any other non-negative
// value means not installed (2, for example, fails the == 1 test).
int s_quickTimeOverride = -1;
int s_windowsMediaOverride = -1;

bool decodes(QMediaFormat::FileFormat format)
{
    // Qt is asked for its decodable formats on every call; nothing is cached.
    return QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(format);
}

} // namespace

QUrl componentPage(const QString& command)
{
    const struct {
        const char* command;
        const char* page;
    } pages[] = {
        {"mnuQuicktime", "http://www.apple.com/quicktime/download/"},
        {"mnuWMP", "http://www.microsoft.com/windows/windowsmedia/player/default.aspx"},
        {"mnuFlash", "http://www.adobe.com/products/flashplayer/"},
        {"mnuFlip", "http://www.microsoft.com/windows/windowsmedia/player/wmcomponents.mspx"},
    };
    // The scan is linear, and the first entry whose command matches with letter case ignored wins,
    // so "MNUFLASH" finds the third page.
    for (const auto& p : pages) {
        if (command.compare(QLatin1String(p.command), Qt::CaseInsensitive) == 0)
            return QUrl(QLatin1String(p.page));
    }
    // Unknown commands get a default QUrl, which is empty and not valid.
    return {};
}

QUrl flashCheckPage()
{
    return QUrl(QStringLiteral("http://www.adobe.com/software/flash/about/"));
}

VpnPartner vpnPartner()
{
    return partner();
}

void setVpnPartner(const VpnPartner& p)
{
    partner() = p;
}

void resetVpnPartner()
{
    partner() = builtInPartner();
}

bool vpnOffered()
{
    return !partner().name.isEmpty() && vpnPage().isValid();
}

QUrl vpnPage()
{
    QString base = partner().url;
    // All trailing slashes are dropped, so a base ending in "//" still gets a single slash before
    // r.php.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/r.php"));
    const QString scheme = url.scheme().toLower();
    // An empty base, an unparsable result, a missing host or a scheme other than http/https gives
    // an empty QUrl, which also makes vpnOffered false. The scheme is compared lowercased, so
    // "HTTPS" passes.
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    if (!partner().referral.isEmpty()) {
        QUrlQuery query;
        // The referral is percent-encoded before it is added as the value of i; with no referral
        // the URL has no query at all.
        query.addQueryItem(QStringLiteral("i"), QString::fromLatin1(QUrl::toPercentEncoding(partner().referral)));
        url.setQuery(query);
    }
    return url;
}

QString vpnName()
{
    return partner().name;
}

bool quickTimeInstalled()
{
    if (s_quickTimeOverride >= 0)
        return s_quickTimeOverride == 1;
    return decodes(QMediaFormat::QuickTime);
}

bool windowsMediaInstalled()
{
    if (s_windowsMediaOverride >= 0)
        return s_windowsMediaOverride == 1;
    return decodes(QMediaFormat::WMV);
}

void setInstalledOverride(int quickTime, int windowsMedia)
{
    // Both overrides are always set together; pass -1 for one to leave it to the platform.
    s_quickTimeOverride = quickTime;
    s_windowsMediaOverride = windowsMedia;
}

void resetInstalledOverride()
{
    setInstalledOverride(-1, -1);
}

void configure(MarkCanvas* imgQuicktime, QPushButton* cmdWMP, MarkCanvas* imgWMP, MarkCanvas* imgFlip4Mac)
{
    // The first row always gets one of the two backdrops, chosen by whether its format decodes.
    imgQuicktime->setBackdrop(quickTimeInstalled() ? ::v_1_0805() : ::v_1_09074());
    // The button is disabled and its canvas hidden whatever the platform answers.
    cmdWMP->setEnabled(false);
    imgWMP->hide();
    // Only the installed state is marked for the Windows Media row; absence shows no mark.
    if (windowsMediaInstalled())
        imgFlip4Mac->setBackdrop(::v_1_0805());
}

} // namespace mediaSoftware

MarkCanvas::MarkCanvas(QWidget* parent) : QWidget(parent)
{
    // NoFocus keeps keyboard focus from stopping on the mark.
    setFocusPolicy(Qt::NoFocus);
}

void MarkCanvas::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    // update() only schedules a repaint, so several calls in a row paint once.
    update();
}

void MarkCanvas::paintEvent(QPaintEvent*)
{
    // A null picture, as at construction, leaves the widget unpainted.
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    // Drawn at its own size from the top-left corner, with no scaling to the widget.
    painter.drawPixmap(0, 0, m_backdrop);
}
