/*
 * Defines the brand globals, each starting with the brandDefaults value that doHalvern assigns
 * again. The store-edition flag, full-banner flag and web-link lists start false or empty. The two
 * service addresses come from compile-time settings, with every trailing "/" removed by
 * siteAddress.
 */
#include "modHalvern.h"

#include "app/brandDefaults.h"

namespace modHalvern {

QString hvProgName = brandDefaults::progName();
QString hvCompany = brandDefaults::company();
QString hvWebsiteCaption = brandDefaults::websiteCaption();
QString hvWebsiteURL = brandDefaults::websiteURL();
int hvProgNumber = brandDefaults::progNumber;
bool hvBanner = brandDefaults::banner;
int hvCustID = brandDefaults::custID;
int hvSaleID = brandDefaults::saleID;
QString hvSecondaryWebsites;
QString hvSecondaryURLs;
QString hvProgramTitle = brandDefaults::programTitle();
QString hvBannerURL = brandDefaults::bannerURL();

bool hvAppStore = false;
bool hvBannerFull = false;
QStringList hvAWebCaptions;
QStringList hvAWebUrls;

QString hvChannelDBURL = brandDefaults::siteAddress(CORVANE_CHANNELDB_URL);
QString hvTranslationURL = brandDefaults::siteAddress(CORVANE_TRANSLATION_URL);

} // namespace modHalvern
