#pragma once
// This brand's values, in one place: modHalvern starts out with them and modDoHalvern::doHalvern
// sets them at start-up.
#include <QString>

namespace brandDefaults {

inline QString siteAddress(const char* setting)
{
    QString url = QString::fromUtf8(setting);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

inline QString progName()
{
    return QStringLiteral("Corvane");
}
inline QString company()
{
    return QStringLiteral("Corvane, LLC.");
}
inline QString websiteCaption()
{
    return QStringLiteral("Check Us Out!");
}
inline QString websiteURL()
{
    return siteAddress(CORVANE_WEBSITE_URL) + QStringLiteral("/?r=s");
}
constexpr int progNumber = 26;
constexpr bool banner = false;
constexpr int custID = 8129;
constexpr int saleID = 1781;
inline QString programTitle()
{
    return QStringLiteral("Corvane HD");
}
inline QString bannerURL()
{
    return QStringLiteral(CORVANE_BANNER_URL);
}

} // namespace brandDefaults
