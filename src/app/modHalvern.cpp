#include "modHalvern.h"

namespace modHalvern {
QString hvProgName = QStringLiteral("Corvane");
QString hvCompany;
QString hvWebsiteCaption;
QString hvWebsiteURL;
int hvCustID = 0;
int hvProgNumber = 0;
} // namespace modHalvern
