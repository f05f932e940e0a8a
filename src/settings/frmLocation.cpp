#include "frmLocation.h"

#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmLocation::frmLocation()
{
    setObjectName(QStringLiteral("frmLocation"));
    setWindowTitle(QStringLiteral("Getting Started"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(500, 200);

    lblIntro = new QLabel(this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setGeometry(20, 20, 460, 100);
    lblIntro->setWordWrap(true);
    lblIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblIntro->setText(QStringLiteral("Welcome. You can choose your region and other settings at any time in the "
                                     "preferences."));

    cmdNext = new QPushButton(QStringLiteral("Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setGeometry(380, 155, 101, 29);
    cmdNext->setAutoDefault(false);
    connect(cmdNext, &QPushButton::clicked, this, &frmLocation::cmdNext_Action);
    centreOnMainScreen(this);
}

void frmLocation::Event_Open()
{
    modLanguages::translateForm(this, QStringLiteral("FRMLOCATION"));
}

void frmLocation::cmdNext_Action()
{
    close();
}

void frmLocation::Event_Close()
{
    modTessaly::savePrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("True"));
    showWindow(frmMain::instance());
}

void frmLocation::closeEvent(QCloseEvent* event)
{
    // Next and the close box leave the window the same way; the main window is up before this one goes.
    if (!m_left) {
        m_left = true;
        Event_Close();
    }
    event->accept();
}
