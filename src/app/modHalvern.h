#pragma once
// Brand values: set once at start-up by modDoHalvern::doHalvern, read-only afterwards (only the main
// window's own initialisation derives hvBanner, hvAWebCaptions and hvAWebUrls from them).
// They start out holding this brand's values too, so code that runs without the start-up road
// (tests, tools) sees the same brand.
#include <QString>
#include <QStringList>

namespace modHalvern {

extern QString hvProgName;          // program folder name, window titles, "[ProgramName]"
extern QString hvCompany;           // "[CompanyName]", the about window's owner line
extern QString hvWebsiteCaption;    // the web-site button's caption, "[Website]"
extern QString hvWebsiteURL;        // the brand's home page with "r=s", "[WebsiteURL]"
extern int hvProgNumber;            // names the translator's export file
extern bool hvBanner;               // rotating banner wanted (shown only with hvBannerFull)
extern int hvCustID;                // 6 makes the main window take the translated program name as title
extern int hvSaleID;                // sent with every update request
extern QString hvSecondaryWebsites; // captions of extra web-site buttons, ","-separated
extern QString hvSecondaryURLs;     // their addresses, same order
extern QString hvProgramTitle;      // the main window's title
extern QString hvBannerURL;         // address of the banner list

// Not set by doHalvern: they keep the value the program starts with.
extern bool hvAppStore;   // store edition: no agreement, language chooser or splash
extern bool hvBannerFull; // together with hvBanner: the banner is shown
extern QStringList hvAWebCaptions;
extern QStringList hvAWebUrls;

// Service addresses (deployment settings compiled in, without a trailing "/"). Tests may point
// them at a local fake; doHalvern leaves them alone.
extern QString hvChannelDBURL;   // channel-database service
extern QString hvTranslationURL; // translation-file service

// The application's open handling: brand values, program folder, preferences store, messages,
// language files and the chosen language. Called once, by App::Event_Open.
void eventAppOpen();

} // namespace modHalvern
