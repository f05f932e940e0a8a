/*
 * Brand hooks of the start-up road. doHalvern copies each brandDefaults value into modHalvern,
 * empties the secondary web-site lists, and gives the program and company names to the spell
 * checker as known words. initIcons and doCustomChanges do nothing, and launchFull shows the
 * splash.
 */
#include "modDoHalvern.h"

#include "app/brandDefaults.h"
#include "app/frmSplash.h"
#include "app/modHalvern.h"
#include "app/showWindow.h"
#include "platform/SpellChecker.h"

namespace modDoHalvern {

void doHalvern()
{
    using namespace modHalvern;
    hvProgName = brandDefaults::progName();
    hvCompany = brandDefaults::company();
    hvWebsiteCaption = brandDefaults::websiteCaption();
    hvWebsiteURL = brandDefaults::websiteURL();
    hvProgNumber = brandDefaults::progNumber;
    hvBanner = brandDefaults::banner;
    hvCustID = brandDefaults::custID;
    hvSaleID = brandDefaults::saleID;
    hvSecondaryWebsites.clear();
    hvSecondaryURLs.clear();
    hvProgramTitle = brandDefaults::programTitle();
    hvBannerURL = brandDefaults::bannerURL();
    platform::setSpellKnownWords({hvProgName, hvCompany});
    initIcons();
}

void initIcons() {}

void doCustomChanges() {}

void launchFull()
{
    showWindow(frmSplash::instance());
}

} // namespace modDoHalvern
