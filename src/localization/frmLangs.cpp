#include "frmLangs.h"

#include "app/Resources.h"
#include "app/frmStartup.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmLangs::frmLangs()
{
    setObjectName(QStringLiteral("frmLangs"));
    setWindowTitle(QStringLiteral("Languages"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(501, 150);
    setMinimumSize(64, 64);

    lblLanguage = new QLabel(QStringLiteral("Language:"), this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    lblLanguage->setGeometry(20, 85, 81, 20);
    lblLanguage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cmbLang = new QComboBox(this);
    cmbLang->setObjectName(QStringLiteral("cmbLang"));
    cmbLang->setGeometry(113, 85, 195, 20);
    cmbLang->setEditable(true);
    cmbLang->setInsertPolicy(QComboBox::NoInsert);
    cmbLang->setCompleter(nullptr);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(320, 83, 161, 22);
    cmdOK->setAutoDefault(false);

    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setGeometry(0, 0, 501, 73);
    imgBanner->setPixmap(programbanner());
    txtProgramName = new QLabel(QStringLiteral("Untitled"), imgBanner);
    txtProgramName->setObjectName(QStringLiteral("txtProgramName"));
    txtProgramName->setGeometry(20, 0, 461, 73);
    QFont big = txtProgramName->font();
    big.setPointSize(20);
    txtProgramName->setFont(big);
    txtProgramName->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    connect(cmdOK, &QPushButton::clicked, this, &frmLangs::cmdOK_Action);
    centreOnMainScreen(this);
}

void frmLangs::Event_Open()
{
    cmbLang->clear();
    cmbLang->addItems(modLanguages::aLangList);
    cmbLang->setEditText(modLanguages::strLang);
    modLanguages::translateForm(this, QStringLiteral("FRMLANGS"));
    txtProgramName->setText(modHalvern::hvProgName);
    // Connected after filling, so only the user's picks load a language.
    connect(cmbLang, &QComboBox::editTextChanged, this, &frmLangs::cmbLang_Change);
}

void frmLangs::cmbLang_Change()
{
    const QString language = cmbLang->currentText();
    if (language.isEmpty())
        return;
    if (language.compare(QLatin1String("English - English"), Qt::CaseInsensitive) != 0)
        modLanguages::createLanguageFiles();
    modLanguages::LoadLang(language);
    modLanguages::LoadHelp(language);
    modLanguages::translateForm(this, QStringLiteral("FRMLANGS"));
    const QString& caller = modLanguages::frmCallingName;
    if (!caller.isEmpty() && caller.compare(QLatin1String("Startup"), Qt::CaseInsensitive) != 0 &&
        modLanguages::frmCalling)
        modLanguages::translateForm(modLanguages::frmCalling, caller);
}

void frmLangs::cmdOK_Action()
{
    const QString language = cmbLang->currentText();
    modTessaly::savePrefsData(QStringLiteral("Language"), language);
    modLanguages::strLang = language;
    modTessaly::savePrefsData(QStringLiteral("ChoseLang"), QStringLiteral("True"));
    if (modLanguages::frmCallingName.compare(QLatin1String("Startup"), Qt::CaseInsensitive) == 0) {
        modLanguages::frmCallingName.clear();
        frmStartup::instance()->doOpen();
    }
    modLanguages::frmCallingName.clear();
    close();
}

void frmLangs::closeEvent(QCloseEvent* event)
{
    modLanguages::frmCallingName.clear();
    event->accept();
}
