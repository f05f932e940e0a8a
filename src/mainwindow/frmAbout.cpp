/*
 * Builds and fills the about window. The constructor sizes and centres the dialog, then lays out
 * the banner picture with the program name drawn over it, and three rows of sign, caption and
 * value. Event_Open fills the values from the brand settings and the version constants, adjusts
 * the buttons and then translates the window. The web-site line is a blue, underlined label. The
 * window's event filter sends presses on it to txtWebsite_MouseDown, which opens the brand's site
 * in the language of the program.
 */
#include "frmAbout.h"

#include "app/Resources.h"
#include "app/modHalvern.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    // Plain text, so a brand value with angle brackets or entities is shown as typed and never
    // laid out as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* makeSign(QWidget* parent, const char* name, int x, int y)
{
    QLabel* sign = makeLabel(parent, name, QRect(x, y, 16, 16));
    sign->setPixmap(SymbolInformation());
    // The information picture is scaled into the 16 by 16 box, whatever its own size.
    sign->setScaledContents(true);
    sign->setFocusPolicy(Qt::NoFocus);
    return sign;
}
} // namespace

frmAbout::frmAbout()
{
    Layout();
    CreateControls();
}

void frmAbout::Layout()
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(501, 232);
    setMinimumSize(501, 232);
    setMaximumSize(32000, 32000);
    setModal(false);
    centreOnMainScreen(this);
}

void frmAbout::CreateControls()
{
    _CreateControls0();
}

void frmAbout::_CreateControls0()
{
    imgBanner = makeLabel(this, "imgBanner", QRect(0, 0, 501, 73));
    imgBanner->setPixmap(programbanner());
    imgBanner->setScaledContents(true);

    // The name label is a child of the banner label, so it is drawn on top of the picture, and its
    // translucent background leaves the picture visible around the text.
    txtProgramName = makeLabel(imgBanner, "txtProgramName", QRect(20, 0, 461, 73));
    txtProgramName->setAttribute(Qt::WA_TranslucentBackground);
    QFont big = txtProgramName->font();
    big.setPointSize(20);
    txtProgramName->setFont(big);

    lblVersion = makeLabel(this, "lblVersion", QRect(38, 79, 58, 18), QStringLiteral("Version:"));
    lblWebsite = makeLabel(this, "lblWebsite", QRect(38, 138, 86, 18), QStringLiteral("Website:"));
    lblOwner = makeLabel(this, "lblOwner", QRect(38, 109, 86, 18), QStringLiteral("Owner:"));
    txtVersion = makeLabel(this, "txtVersion", QRect(136, 80, 345, 16));
    txtOwner = makeLabel(this, "txtOwner", QRect(136, 110, 345, 16));
    txtWebsite = makeLabel(this, "txtWebsite", QRect(136, 139, 345, 16));
    // The brand's values, set before the window is translated: no key of the window replaces them.
    for (QLabel* value : {txtProgramName, txtVersion, txtOwner, txtWebsite})
        value->setProperty("holdsData", true);
    QFont underlined = txtWebsite->font();
    underlined.setUnderline(true);
    txtWebsite->setFont(underlined);
    txtWebsite->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    txtWebsite->setCursor(Qt::PointingHandCursor);
    // This window filters the label's events. eventFilter below turns a press on it into
    // txtWebsite_MouseDown.
    txtWebsite->installEventFilter(this);
    for (QLabel* line : {lblVersion, lblWebsite, lblOwner, txtVersion, txtOwner, txtWebsite})
        mainwindow::fitLineHeight(line);

    Canvas1 = makeSign(this, "Canvas1", 10, 79);
    Canvas2 = makeSign(this, "Canvas2", 10, 108);
    Canvas3 = makeSign(this, "Canvas3", 10, 138);
}

void frmAbout::Event_Open()
{
    setWindowTitle(modHalvern::hvProgName);
    // Only the major and minor constants are used: for example, 3 and 14 give "3.14".
    txtVersion->setText(QString::number(CORVANE_VERSION_MAJOR) + QLatin1Char('.') +
                        QString::number(CORVANE_VERSION_MINOR));
    txtOwner->setText(modHalvern::hvCompany);
    // The web-site line shows a caption from the language module, not the address. That is why
    // retranslateTexts sets it again after a change of language.
    txtWebsite->setText(modLanguages::websiteCaption());
    txtProgramName->setText(modHalvern::hvProgName);
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMABOUT"));
}

void frmAbout::retranslateTexts()
{
    txtWebsite->setText(modLanguages::websiteCaption());
}

bool frmAbout::txtWebsite_MouseDown(int, int)
{
    // The language string is appended straight after the site's address. TolerantMode lets QUrl
    // accept characters that strict parsing would refuse.
    platform::openUrl(QUrl(modHalvern::hvWebsiteURL + modLanguages::googleLangString(), QUrl::TolerantMode));
    // eventFilter passes this value back to Qt, so false lets the press go on to the label's
    // normal handling.
    return false;
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse presses on the web-site label are handled here; every other event goes to
    // QDialog's filter.
    if (watched == txtWebsite && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return txtWebsite_MouseDown(int(mouse->position().x()), int(mouse->position().y()));
    }
    return QDialog::eventFilter(watched, event);
}
