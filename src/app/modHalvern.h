#pragma once
// Brand values: set once at start-up by modDoHalvern::doHalvern, read-only afterwards.
#include <QString>

namespace modHalvern {
extern QString hvProgName; // names the program folder and the title
extern QString hvCompany;
extern QString hvWebsiteCaption;
extern QString hvWebsiteURL;
extern int hvCustID;
extern int hvProgNumber;
} // namespace modHalvern
