/*
 * Builds and runs the first-run window: three tab pages (region, VPN offer, media software) placed
 * in window coordinates, where each control saves its preference as soon as the user changes it.
 * Event_Open and retranslateTexts fill the region list and the boxes from the stored preferences
 * while bLoading is raised, so the change handlers ignore the updates that filling causes. When
 * the store refuses a save, the control is set back to the stored value, again under bLoading.
 * Leaving the window by either route runs Event_Close once, which records the step and opens the
 * main window.
 */
#include "frmLocation.h"

#include "MediaSoftware.h"
#include "SettingsLinks.h"
#include "app/Resources.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "modCountryList.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <utility>

namespace {

// Positions are given in window coordinates; a page's area starts below the tab bar of the panel at (22, 59).
const QPoint kPageOrigin(24, 89);

// Turns a window position into a position on a tab page by subtracting kPageOrigin; for example
// inPage(32, 96, 639, 34) gives a rectangle at (8, 7) on the page, with width and height
// unchanged.
QRect inPage(int left, int top, int width, int height)
{
    return QRect(left - kPageOrigin.x(), top - kPageOrigin.y(), width, height);
}

// The widget is owned by parent, so Qt deletes it with the window; every control here is made
// through this helper, so each one carries an object name.
template <class W> W* make(QWidget* parent, const char* name, QRect geometry)
{
    W* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

// Wrapped labels are always aligned top-left and ignore align; align only takes effect on
// single-line labels, such as the right-aligned field captions.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry, bool wrap = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* l = make<QLabel>(parent, name, geometry);
    l->setTextFormat(Qt::PlainText); // translations come from the translation service
    l->setText(text);
    l->setWordWrap(wrap);
    l->setAlignment(wrap ? Qt::AlignLeft | Qt::AlignTop : align);
    mainwindow::fitLineHeight(l);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    QPushButton* b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmLocation::frmLocation()
{
    setObjectName(QStringLiteral("frmLocation"));
    setWindowTitle(QStringLiteral("Getting Started"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    // The size is fixed because every control sits at absolute coordinates and nothing is laid out
    // to follow a resize.
    setFixedSize(703, 356);

    cmdNext = button(this, "cmdNext", QStringLiteral("Close"), QRect(603, 314, 80, 22));
    lblVPN211 = label(this, "lblVPN211",
                      QStringLiteral("Look at each tab before you continue.  Change settings any time from the "
                                     "preferences window."),
                      QRect(22, 14, 556, 33), true);
    TabPanel1 = make<QTabWidget>(this, "TabPanel1", QRect(22, 59, 661, 243));
    // These pages are created without a parent; addTab reparents them to the panel, which then
    // owns them.
    QWidget* location = new QWidget;
    QWidget* network = new QWidget;
    QWidget* software = new QWidget;
    TabPanel1->addTab(location, QStringLiteral("Location"));
    TabPanel1->addTab(network, QStringLiteral("Network"));
    TabPanel1->addTab(software, QStringLiteral("Software"));

    lblBlock = label(location, "lblBlock",
                     QStringLiteral("Some content is only available in certain regions. Select your country to hide "
                                    "content that won't play in your region.\n"),
                     inPage(32, 96, 639, 34), true);
    StaticText2 = label(location, "StaticText2", QStringLiteral("Country:"), inPage(32, 143, 161, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    cmbCountry = make<QComboBox>(location, "cmbCountry", inPage(211, 142, 171, 20));
    // The box is editable so a region can be typed, but with no completer and NoInsert a typed
    // name never becomes a new row; only the editingFinished handler below turns typed text into a
    // choice.
    cmbCountry->setEditable(true);
    cmbCountry->setCompleter(nullptr);
    cmbCountry->setInsertPolicy(QComboBox::NoInsert);
    chkHideContent = make<QCheckBox>(location, "chkHideContent", inPage(211, 175, 460, 20));
    chkHideContent->setText(QStringLiteral("Hide content that is blocked in my location"));

    cmdVPN = button(network, "cmdVPN", mediaSoftware::vpnName(), inPage(213, 141, 171, 22));
    lblVPN = label(network, "lblVPN", QStringLiteral("Recommended VPN:"), inPage(34, 141, 161, 20), false,
                   Qt::AlignRight | Qt::AlignVCenter);
    lblVPN2 = label(network, "lblVPN2",
                    QStringLiteral("You may be able to access blocked content through the use of a VPN service which "
                                   "connects through other countries."),
                    inPage(34, 96, 635, 33), true);
    // The Network tab holds only the VPN offer: without a partner named at build time it goes.
    TabPanel1->setTabVisible(TabPanel1->indexOf(network), mediaSoftware::vpnOffered());

    lblVPN21 = label(software, "lblVPN21",
                     QStringLiteral("Not required but recommended.  Until HTML5 video is widespread, videos will come "
                                    "from many sources which are beyond our control.  Install these optional apps for "
                                    "the best user experience."),
                     inPage(35, 96, 633, 33), true);
    // The Windows Media Player pair takes the same slot as the Flip4Mac pair below, and Event_Open
    // hides it before it calls configure.
    imgWMP = make<MarkCanvas>(software, "imgWMP", inPage(197, 185, 32, 32));
    cmdWMP = button(software, "cmdWMP", QStringLiteral("Windows Media Player"), inPage(35, 185, 150, 32));
    imgQuicktime = make<MarkCanvas>(software, "imgQuicktime", inPage(197, 229, 32, 32));
    cmdQuicktime = button(software, "cmdQuicktime", QStringLiteral("QuickTime"), inPage(35, 229, 150, 32));
    imgFlip4Mac = make<MarkCanvas>(software, "imgFlip4Mac", inPage(197, 185, 32, 32));
    cmdFilp4Mac = button(software, "cmdFilp4Mac", QStringLiteral("Flip4Mac"), inPage(35, 185, 150, 32));
    BevelButton1 = button(software, "BevelButton1", QStringLiteral("Check Online"), inPage(197, 141, 150, 32));
    BevelButton1->setIcon(::v_1_03081());
    cmdAdobe = button(software, "cmdAdobe", QStringLiteral("Adobe Flash Player"), inPage(35, 141, 150, 32));
    lblDoubt = label(software, "lblDoubt", QStringLiteral("When it doubt: if it works on Safari it will work here."),
                     inPage(35, 273, 633, 20));

    connect(cmdNext, &QPushButton::clicked, this, &frmLocation::cmdNext_Action);
    // A region is saved when a row is chosen (or a typed name confirmed), never per keystroke: each
    // save also empties the channel cache.
    connect(cmbCountry, &QComboBox::currentIndexChanged, this, &frmLocation::cmbCountry_Change);
    // This handler runs when typed text is confirmed or the box loses the focus. It is skipped
    // while bLoading is set, so filling the list saves nothing.
    connect(cmbCountry->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!bLoading)
            modProgramSpecific::confirmTypedCountry(
                cmbCountry, modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")));
    });
    connect(chkHideContent, &QCheckBox::clicked, this, &frmLocation::chkHideContent_Action);
    connect(cmdVPN, &QPushButton::clicked, this, &frmLocation::cmdVPN_Action);
    connect(cmdWMP, &QPushButton::clicked, this, &frmLocation::cmdWMP_Action);
    connect(cmdQuicktime, &QPushButton::clicked, this, &frmLocation::cmdQuicktime_Action);
    connect(cmdFilp4Mac, &QPushButton::clicked, this, &frmLocation::cmdFilp4Mac_Action);
    connect(BevelButton1, &QPushButton::clicked, this, &frmLocation::BevelButton1_Action);
    connect(cmdAdobe, &QPushButton::clicked, this, &frmLocation::cmdAdobe_Action);
    // Centring comes last, once the fixed size is set, so it uses the final frame.
    centreOnMainScreen(this);
}

void frmLocation::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMLOCATION"));
    // Any currentIndexChanged raised while the list is rebuilt finds bLoading set, so
    // cmbCountry_Change saves nothing.
    bLoading = true;
    modProgramSpecific::SetupCountryCombobox(cmbCountry);
    bLoading = false;
    // The pair is hidden each time the window opens because it shares its place with the Flip4Mac
    // pair.
    cmdWMP->hide();
    imgWMP->hide();
    bLoading = true;
    cmbCountry->setFocus();
    // Its row chosen too: the focus leaving the box then confirms nothing new and saves nothing.
    modProgramSpecific::showStoredCountry(
        cmbCountry, modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")));
    // setChecked emits toggled, not clicked, so loading the box never reaches
    // chkHideContent_Action and stores nothing.
    chkHideContent->setChecked(modTessaly::getPrefsBool(QStringLiteral("chkHideContent"), false, Qt::CaseInsensitive));
    bLoading = false;
    lblDoubt->setText(modLanguages::getCaption(QStringLiteral("MSG_DOUBT02")));
    configure();
}

void frmLocation::retranslateTexts()
{
    // Shown again, not chosen: nothing is stored.
    const bool loading = std::exchange(bLoading, true);
    modProgramSpecific::SetupCountryCombobox(cmbCountry);
    modProgramSpecific::showStoredCountry(
        cmbCountry, modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")));
    // bLoading goes back to its earlier value rather than to false, so a call made while it is
    // already set leaves it set.
    bLoading = loading;
    lblDoubt->setText(modLanguages::getCaption(QStringLiteral("MSG_DOUBT02")));
}

void frmLocation::cmbCountry_Change()
{
    // Event_Open, retranslateTexts and the recovery below set this flag while they move the row
    // themselves; those moves show a row without choosing it.
    if (bLoading)
        return;
    if (!modTessaly::savePrefsData(
            QStringLiteral("cmbCountry"),
            modProgramSpecific::countryStoredValue(cmbCountry->currentIndex(), cmbCountry->currentText()))) {
        // Not kept (told by the store): the box shows the stored region again.
        bLoading = true;
        // bLoading is raised again because showing the stored row changes the index, which would
        // call this method again and retry the refused save.
        modProgramSpecific::showStoredCountry(
            cmbCountry, modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")));
        bLoading = false;
    }
}

void frmLocation::chkHideContent_Action()
{
    // When the save is refused, the box goes back to the stored value, whose default is false;
    // setChecked does not emit clicked, so this handler does not run again.
    if (!modTessaly::savePrefsData(QStringLiteral("chkHideContent"),
                                   chkHideContent->isChecked() ? QStringLiteral("True") : QStringLiteral("False")))
        chkHideContent->setChecked(
            modTessaly::getPrefsBool(QStringLiteral("chkHideContent"), false, Qt::CaseInsensitive));
}

void frmLocation::cmdNext_Action()
{
    // The close handling stores the step and opens the main window, as the close box does.
    close();
}

void frmLocation::Event_Close()
{
    // Kept for this run when the store refuses it (the user is told), so the road goes on.
    modTessaly::saveFirstRunAnswer(QStringLiteral("ChooseLocation2"), QStringLiteral("True"));
    settingsLinks::showMainWindow();
}

void frmLocation::closeEvent(QCloseEvent* event)
{
    // Close and the close box leave the window the same way; the main window is up before this one goes.
    if (!m_left) {
        // The flag is set before Event_Close runs, so any later close does not store the step or
        // open the main window a second time.
        m_left = true;
        Event_Close();
    }
    // The event is accepted whether or not Event_Close ran, so leaving the window is never
    // refused.
    event->accept();
}

void frmLocation::configure()
{
    // The WMP button and icon are passed in with the other icons, and mediaSoftware::configure
    // decides which of them show.
    mediaSoftware::configure(imgQuicktime, cmdWMP, imgWMP, imgFlip4Mac);
}

void frmLocation::cmdVPN_Action()
{
    platform::openUrl(mediaSoftware::vpnPage());
}

void frmLocation::cmdWMP_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuWMP"));
}

void frmLocation::cmdQuicktime_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuQuicktime"));
}

void frmLocation::cmdFilp4Mac_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuFlip"));
}

void frmLocation::BevelButton1_Action()
{
    platform::openUrl(mediaSoftware::flashCheckPage());
}

void frmLocation::cmdAdobe_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuFlash"));
}
