// The moderation panel's handlers and the moderators' update, validation and export requests.
#include "mainwindow/frmMain.h"

#include "channeldb/UpdateRunner.h"

void frmMain::UpdateNowBE(const QString& justDefs)
{
    channeldb::UpdateHooks hooks;
    hooks.dbTV = dbTV;
    hooks.dbTVUSER = dbTVUSER;
    channeldb::UpdateNowBE(justDefs, hooks);
}

void frmMain::UpdateNowER()
{
    channeldb::UpdateHooks hooks;
    hooks.dbTV = dbTV;
    hooks.dbTVUSER = dbTVUSER;
    channeldb::UpdateNowER(hooks);
}

void frmMain::updateDLStatus(qint32, qint32, qint32, qint32, bool) {}

void frmMain::SendData(const QString&, const QString&, const QString&, const QString&) {}

void frmMain::validateChannel(bool, qint32) {}

void frmMain::validateFeed(bool, qint32) {}

void frmMain::featureChan(bool, qint32) {}

void frmMain::changeRegion(qint32, const QString&) {}

void frmMain::dbOutputAdmin() {}

void frmMain::cmdAdminDB_Action() {}

void frmMain::cmdAdminBE_Action()
{
    UpdateNowBE(QString());
}

void frmMain::cmdAdminBEA_Action()
{
    UpdateNowBE(QStringLiteral("True"));
}

void frmMain::cmdAdminER_Action()
{
    UpdateNowER();
}

void frmMain::cmdAdminDC_Action() {}

void frmMain::cmdAdminVC_Action() {}

void frmMain::cmdAdminVC1_Action() {}

void frmMain::cmdAdminVC11_Action() {}

void frmMain::cmdAdminDF_Action() {}

void frmMain::cmdAdminVF_Action() {}

void frmMain::cmdAdminVF1_Action() {}

void frmMain::cmdAuto_Action() {}

void frmMain::PushButton1_Action() {}
