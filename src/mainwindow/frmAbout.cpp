#include "frmAbout.h"

#include "app/modHalvern.h"

frmAbout::frmAbout()
{
    setObjectName(QStringLiteral("frmAbout"));
}

void frmAbout::Event_Open()
{
    setWindowTitle(modHalvern::hvProgName);
}
