#pragma once
// Shared set-up of the settings window tests: a fresh program folder with its preferences store,
// recorded message boxes and browser launches, the built-in English texts.
#include "DialogRecorder.h"
#include "TempProgramFolder.h"

#include "app/modTessaly.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "playback/modTV_play.h"
#include "settings/MediaSoftware.h"
#include "settings/SettingsLinks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <memory>

namespace settingstest {

inline QString pref(const char* key)
{
    return modTessaly::getPrefsData(QLatin1String(key), QStringLiteral("<none>"));
}

inline void save(const char* key, const QString& value)
{
    modTessaly::savePrefsData(QLatin1String(key), value);
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void click(QAbstractButton* button)
{
    QVERIFY(button->isVisible() || !button->window()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

// A check box reacts to clicks on its box and text only, not anywhere in its wide frame.
inline void tick(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

struct Environment {
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    Environment()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        mediaSoftware::setInstalledOverride(0, 0);
        mediaSoftware::setVpnPartner({QStringLiteral("Partner VPN"), QStringLiteral("http://vpn.example.invalid"),
                                      QStringLiteral("0123456789")});
        modTV::setPlayHandler([](const clsFeedPtr&) {});
        settingsLinks::standInDatabases() = {};
    }
    ~Environment()
    {
        mediaSoftware::resetInstalledOverride();
        mediaSoftware::resetVpnPartner();
        modTV::setPlayHandler({});
        settingsLinks::standInDatabases() = {};
    }
};

} // namespace settingstest
