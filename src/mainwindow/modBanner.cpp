#include "modBanner.h"

#include "app/modHalvern.h"
#include "mainwindow/modMainForm.h"

namespace modBanner {

int iOrigTop = 0;
int iOrigLeft = 0;

void startBanner()
{
    if (!modHalvern::hvBannerFull)
        modHalvern::hvBanner = false;
}

} // namespace modBanner

namespace modMainForm {

void handleTimBanner() {}

void handleBannerMousedown() {}

} // namespace modMainForm
