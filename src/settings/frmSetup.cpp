#include "frmSetup.h"

#include "MediaSoftware.h"
#include "SettingsLinks.h"
#include "UserNames.h"
#include "app/Resources.h"
#include "app/StoreCheck.h"
#include "app/modTessaly.h"
#include "channeldb/TVDatabases.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmMain.h"
#include "modCountryList.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <utility>

namespace {

QString pref(const char* key, const char* defaultValue)
{
    return modTessaly::getPrefsData(QLatin1String(key), QLatin1String(defaultValue));
}

bool prefBool(const char* key, bool defaultValue)
{
    return modTessaly::getPrefsBool(QLatin1String(key), defaultValue, Qt::CaseInsensitive);
}

// Saves a box's state; a state the store refuses (told by the store) is taken back, so the box
// shows what is stored. True when saved.
bool saveBox(QCheckBox* box, const char* key, bool defaultValue)
{
    if (modTessaly::savePrefsData(QLatin1String(key),
                                  box->isChecked() ? QStringLiteral("True") : QStringLiteral("False")))
        return true;
    box->setChecked(prefBool(key, defaultValue));
    return false;
}

template <class W> W* make(QWidget* parent, const char* name, QRect geometry)
{
    W* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

// Every control is placed in window coordinates; a page's area starts below the
// tab bar of the panel at (20, 20).
const QPoint kPageOrigin(22, 50);

QRect inPage(QPoint origin, int left, int top, int width, int height)
{
    return QRect(left - origin.x(), top - origin.y(), width, height);
}

QLabel* label(QWidget* page, const char* name, const QString& text, QRect geometry, bool wrap = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* l = make<QLabel>(page, name, geometry);
    l->setTextFormat(Qt::PlainText); // translations come from the translation service
    l->setText(text);
    l->setWordWrap(wrap);
    l->setAlignment(wrap ? (align | Qt::AlignTop) & ~Qt::AlignVCenter : align);
    mainwindow::fitLineHeight(l);
    return l;
}

QPushButton* button(QWidget* page, const char* name, const QString& text, QRect geometry, bool takesFocus = true)
{
    QPushButton* b = make<QPushButton>(page, name, geometry);
    b->setText(text);
    b->setAutoDefault(false);
    if (!takesFocus)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* checkBox(QWidget* page, const char* name, const QString& text, QRect geometry)
{
    QCheckBox* c = make<QCheckBox>(page, name, geometry);
    c->setText(text);
    return c;
}

QComboBox* comboBox(QWidget* page, const char* name, QRect geometry)
{
    QComboBox* c = make<QComboBox>(page, name, geometry);
    c->setEditable(true);
    c->setCompleter(nullptr);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

frmSetup::frmSetup()
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(583, 336);

    TabPanel1 = make<QTabWidget>(this, "TabPanel1", QRect(20, 20, 543, 296));
    QWidget* pages[4];
    const char* tabs[] = {"Location", "Options", "Users", "Software"};
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        TabPanel1->addTab(pages[i], QLatin1String(tabs[i]));
    }
    QWidget* location = pages[0];
    QWidget* options = pages[1];
    QWidget* users = pages[2];
    QWidget* software = pages[3];
    const auto at = [](QWidget*, int l, int t, int w, int h) { return inPage(kPageOrigin, l, t, w, h); };
    const auto inGroup = [](QGroupBox* g, int l, int t, int w, int h) {
        return inPage(kPageOrigin + g->pos(), l, t, w, h);
    };

    grpLocation = make<QGroupBox>(location, "grpLocation", at(location, 31, 60, 514, 124));
    grpLocation->setTitle(QStringLiteral("Country"));
    lblBlock = label(grpLocation, "lblBlock",
                     QStringLiteral("Some content may be blocked in your area.  Select your country to hide blocked "
                                    "content."),
                     inGroup(grpLocation, 44, 80, 489, 30), true);
    chkHideContent = checkBox(grpLocation, "chkHideContent", QStringLiteral("Hide blocked content"),
                              inGroup(grpLocation, 213, 152, 301, 20));
    cmbCountry = comboBox(grpLocation, "cmbCountry", inGroup(grpLocation, 213, 122, 141, 20));
    StaticText2 = label(grpLocation, "StaticText2", QStringLiteral("Country Code:"),
                        inGroup(grpLocation, 44, 123, 144, 20), false, Qt::AlignRight | Qt::AlignVCenter);
    GroupBox2 = make<QGroupBox>(location, "GroupBox2", at(location, 31, 196, 514, 104));
    GroupBox2->setTitle(QStringLiteral("Virtual Private Network"));
    lblVPN2 = label(GroupBox2, "lblVPN2",
                    QStringLiteral("You may be able to access regionally blocked content through the use of a VPN "
                                   "service."),
                    inGroup(GroupBox2, 49, 221, 484, 45), true);
    lblVPNs = label(GroupBox2, "lblVPNs", QStringLiteral("Recommended VPN:"), inGroup(GroupBox2, 42, 270, 146, 20),
                    false, Qt::AlignRight | Qt::AlignVCenter);
    PushButton1 = button(GroupBox2, "PushButton1", mediaSoftware::vpnName(), inGroup(GroupBox2, 213, 268, 143, 22));
    // Without a partner named at build time there is nothing to recommend.
    GroupBox2->setVisible(mediaSoftware::vpnOffered());

    grpSoftware = make<QGroupBox>(software, "grpSoftware", at(software, 36, 60, 511, 237));
    grpSoftware->setTitle(QStringLiteral("Recommended Software"));
    cmdAdobe = button(grpSoftware, "cmdAdobe", QStringLiteral("Adobe Flash Player"),
                      inGroup(grpSoftware, 51, 85, 150, 32), false);
    cmdWMP = button(grpSoftware, "cmdWMP", QStringLiteral("Windows Media Player"),
                    inGroup(grpSoftware, 51, 217, 150, 32), false);
    cmdQuicktime =
        button(grpSoftware, "cmdQuicktime", QStringLiteral("QuickTime"), inGroup(grpSoftware, 51, 173, 150, 32), false);
    cmdFilp4Mac =
        button(grpSoftware, "cmdFilp4Mac", QStringLiteral("Flip4Mac"), inGroup(grpSoftware, 51, 129, 150, 32), false);
    imgFlip4Mac = make<MarkCanvas>(grpSoftware, "imgFlip4Mac", inGroup(grpSoftware, 213, 129, 32, 32));
    imgQuicktime = make<MarkCanvas>(grpSoftware, "imgQuicktime", inGroup(grpSoftware, 213, 173, 32, 32));
    imgWMP = make<MarkCanvas>(grpSoftware, "imgWMP", inGroup(grpSoftware, 213, 217, 32, 32));
    BevelButton1 = button(grpSoftware, "BevelButton1", QStringLiteral("Check Online"),
                          inGroup(grpSoftware, 213, 85, 150, 32), false);
    BevelButton1->setIcon(::v_1_03081());
    lblDoubt = label(grpSoftware, "lblDoubt", QStringLiteral("When it doubt: if it works on Safari it will work here."),
                     inGroup(grpSoftware, 53, 262, 483, 20));

    chkCacheAll = checkBox(options, "chkCacheAll", QStringLiteral("Cache all images"), at(options, 32, 221, 514, 20));
    chkCacheFav =
        checkBox(options, "chkCacheFav", QStringLiteral("Cache favorite images"), at(options, 32, 189, 514, 20));
    chkFavorites =
        checkBox(options, "chkFavorites", QStringLiteral("Home - Show Favorites"), at(options, 32, 157, 514, 20));
    chkFeatured =
        checkBox(options, "chkFeatured", QStringLiteral("Home - Show Featured"), at(options, 32, 125, 514, 20));
    chkFullscreen2 = checkBox(options, "chkFullscreen2", QStringLiteral("Launch player fullscreen (Esc to close)"),
                              at(options, 32, 93, 514, 20));
    chkFullscreen = checkBox(options, "chkFullscreen", QStringLiteral("Resize videos to fit my screen"),
                             at(options, 32, 61, 514, 20));

    cmdOK = button(users, "cmdOK", QStringLiteral("Add"), at(users, 413, 122, 135, 22));
    cmdOK1 = button(users, "cmdOK1", QStringLiteral("Delete"), at(users, 413, 90, 135, 22));
    cmbUser = comboBox(users, "cmbUser", at(users, 186, 90, 215, 20));
    txtAddUser = make<QLineEdit>(users, "txtAddUser", at(users, 187, 122, 214, 22));
    StaticText3 = label(users, "StaticText3", QStringLiteral("New User:"), at(users, 34, 124, 141, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    StaticText1 = label(users, "StaticText1", QStringLiteral("Users:"), at(users, 34, 90, 140, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    Label1 = label(users, "Label1", QStringLiteral("Different users can keep separate favorite lists and ratings."),
                   at(users, 34, 60, 514, 18), true);

    connect(chkHideContent, &QCheckBox::clicked, this, &frmSetup::chkHideContent_Action);
    // A region is saved when a row is chosen (or a typed name confirmed), never per keystroke: each
    // save also empties the channel cache.
    connect(cmbCountry, &QComboBox::currentIndexChanged, this, &frmSetup::cmbCountry_Change);
    connect(cmbCountry->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!bLoading)
            modProgramSpecific::confirmTypedCountry(
                cmbCountry, modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")));
    });
    connect(PushButton1, &QPushButton::clicked, this, &frmSetup::PushButton1_Action);
    connect(cmdAdobe, &QPushButton::clicked, this, &frmSetup::cmdAdobe_Action);
    connect(cmdWMP, &QPushButton::clicked, this, &frmSetup::cmdWMP_Action);
    connect(cmdQuicktime, &QPushButton::clicked, this, &frmSetup::cmdQuicktime_Action);
    connect(cmdFilp4Mac, &QPushButton::clicked, this, &frmSetup::cmdFilp4Mac_Action);
    connect(BevelButton1, &QPushButton::clicked, this, &frmSetup::BevelButton1_Action);
    connect(chkCacheAll, &QCheckBox::clicked, this, &frmSetup::chkCacheAll_Action);
    connect(chkCacheFav, &QCheckBox::clicked, this, &frmSetup::chkCacheFav_Action);
    connect(chkFavorites, &QCheckBox::clicked, this, &frmSetup::chkFavorites_Action);
    connect(chkFeatured, &QCheckBox::clicked, this, &frmSetup::chkFeatured_Action);
    connect(chkFullscreen2, &QCheckBox::clicked, this, &frmSetup::chkFullscreen2_Action);
    connect(chkFullscreen, &QCheckBox::clicked, this, &frmSetup::chkFullscreen_Action);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetup::cmdOK_Action);
    connect(cmdOK1, &QPushButton::clicked, this, &frmSetup::cmdOK1_Action);
    // Choosing a row (or confirming a typed name) switches the user; single keystrokes do not, so
    // no user database is made for every half-typed name.
    connect(cmbUser, &QComboBox::currentIndexChanged, this, &frmSetup::cmbUser_Change);
    // A typed name that is no user does not stay shown once the typing ends: the box shows the
    // current user again. (A listed name stays, for Delete.)
    connect(cmbUser->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString typed = cmbUser->currentText();
        for (int i = 0; i < cmbUser->count(); ++i)
            if (cmbUser->itemText(i).compare(typed, Qt::CaseInsensitive) == 0)
                return;
        showCurrentUser();
    });
    // A click on Delete leaves the focus (and a typed name) where it is: Delete then speaks of the
    // name typed, never of the current user the box would go back to. Tab still reaches it.
    cmdOK1->setFocusPolicy(Qt::TabFocus);

    if (frmMain::exists()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(frmMain::instance()->geometry().center());
        move(frame.topLeft());
    }
}

void frmSetup::Event_Open()
{
    cmdWMP->hide();
    imgWMP->hide();
    bLoading = true;
    cmbCountry->setFocus();
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMSETUP"));
    const QString country = pref("cmbCountry", "None-Show all");
    modProgramSpecific::SetupCountryCombobox(cmbCountry);
    // Its row chosen too: the focus leaving the box then confirms nothing new and saves nothing.
    modProgramSpecific::showStoredCountry(cmbCountry, country);
    bLoading = false;

    chkHideContent->setChecked(prefBool("chkHideContent", false));
    chkFeatured->setChecked(prefBool("chkFeatured", true));
    chkFavorites->setChecked(prefBool("chkFavorites", true));
    chkFullscreen->setChecked(prefBool("chkFullScreen", true));
    chkFullscreen2->setChecked(prefBool("chkFullScreen2", false));
    chkCacheFav->setChecked(prefBool("chkCacheFav", true));
    chkCacheAll->setChecked(prefBool("chkCacheAll", false));

    fillUsers();
    lblDoubt->setText(modLanguages::getCaption(QStringLiteral("MSG_DOUBT02")));
    configure();
}

void frmSetup::cmbCountry_Change()
{
    if (bLoading)
        return;
    if (!modTessaly::savePrefsData(
            QStringLiteral("cmbCountry"),
            modProgramSpecific::countryStoredValue(cmbCountry->currentIndex(), cmbCountry->currentText()))) {
        // Not kept (told by the store): the box shows the stored region again.
        bLoading = true;
        modProgramSpecific::showStoredCountry(cmbCountry, pref("cmbCountry", "None-Show all"));
        bLoading = false;
        return;
    }
    settingsLinks::killCamCache();
}

void frmSetup::chkHideContent_Action()
{
    if (saveBox(chkHideContent, "chkHideContent", false))
        settingsLinks::killCamCache();
}

void frmSetup::chkFullscreen_Action()
{
    saveBox(chkFullscreen, "chkFullScreen", true);
}

void frmSetup::chkFullscreen2_Action()
{
    saveBox(chkFullscreen2, "chkFullScreen2", false);
}

void frmSetup::chkFeatured_Action()
{
    saveBox(chkFeatured, "chkFeatured", true);
}

void frmSetup::chkFavorites_Action()
{
    saveBox(chkFavorites, "chkFavorites", true);
}

void frmSetup::chkCacheFav_Action()
{
    saveBox(chkCacheFav, "chkCacheFav", true);
}

void frmSetup::chkCacheAll_Action()
{
    saveBox(chkCacheAll, "chkCacheAll", false);
}

// ---- users ----

void frmSetup::fillUsers()
{
    const QString defaultCaption = modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER"));
    const QStringList rows = userNames::listRows(defaultCaption, pref("Users", ""));
    const QSignalBlocker quiet(cmbUser); // the list is being built; the stored user stays as it is
    cmbUser->clear();
    cmbUser->addItems(rows);
    const QString current = pref("currUser", "Default");
    if (current.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
        cmbUser->setCurrentIndex(0);
    } else {
        cmbUser->setCurrentIndex(-1);
        cmbUser->setEditText(current);
    }
}

void frmSetup::retranslateTexts()
{
    {
        // The first row is the default user's, whatever words it shows.
        const QSignalBlocker quiet(cmbUser);
        const int index = cmbUser->currentIndex();
        const QString shown = cmbUser->currentText();
        if (cmbUser->count() > 0)
            cmbUser->setItemText(0, modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER")));
        cmbUser->setEditText(index == 0 ? cmbUser->itemText(0) : shown);
    }
    // Shown again, not chosen: nothing is stored.
    const bool loading = std::exchange(bLoading, true);
    modProgramSpecific::SetupCountryCombobox(cmbCountry);
    modProgramSpecific::showStoredCountry(cmbCountry, pref("cmbCountry", "None-Show all"));
    bLoading = loading;
    lblDoubt->setText(modLanguages::getCaption(QStringLiteral("MSG_DOUBT02")));
}

bool frmSetup::saveUsers()
{
    // The first row is the default user, which the list never stores.
    QStringList rows;
    for (int i = 1; i < cmbUser->count(); ++i)
        rows << cmbUser->itemText(i);
    return modTessaly::savePrefsData(
        QStringLiteral("Users"),
        userNames::storedList(rows, modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER"))));
}

void frmSetup::cmdOK_Action()
{
    const QString name = txtAddUser->text().trimmed();
    const QString refusal = userNames::refusal(name);
    // Composed and decomposed accents look the same: such a name is the listed one.
    const QString composed = name.normalized(QString::NormalizationForm_C);
    bool listed = false;
    QStringList rows;
    for (int i = 0; i < cmbUser->count(); ++i) {
        rows << cmbUser->itemText(i);
        listed =
            listed || rows.last().normalized(QString::NormalizationForm_C).compare(composed, Qt::CaseInsensitive) == 0;
    }
    if (!refusal.isEmpty()) {
        // The name is the whole answer: the store is not touched, so nothing else is told.
        platform::msgBox(refusal);
        return;
    }
    if (!listed) {
        addUser(name, rows);
        return;
    }
    // Nothing was added. The list is still written in its stored form, which only tidies what an
    // older version stored (blank entries): when the store has it so already there is nothing to
    // write, and a store that takes nothing (a full disk) has nothing to refuse that the user asked for.
    const QString tidy =
        userNames::storedList(rows.mid(1), modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER")));
    if (pref("Users", "") != tidy) {
        const modTessaly::QuietRefusal notAsked;
        saveUsers();
    }
}

void frmSetup::addUser(const QString& name, const QStringList& rows)
{
    // A new user starts without marks: what an earlier user of this name left is set aside.
    const QString blocked = userNames::setAsideUserData(name, pref("currUser", "Default"), rows);
    if (!blocked.isEmpty()) {
        storeCheck::tellStoreTrouble(blocked, userNames::userDataFile(name));
        return;
    }
    const QSignalBlocker quiet(cmbUser); // adding a row chooses no user
    const QString shown = cmbUser->currentText();
    const int index = cmbUser->currentIndex();
    cmbUser->addItem(name);
    cmbUser->setCurrentIndex(index);
    if (index < 0)
        cmbUser->setEditText(shown);
    // Told here in this window's words, with the store's reason.
    const modTessaly::QuietRefusal toldHere;
    if (!saveUsers()) {
        const QString why = modTessaly::lastSaveError();
        // A user the store did not take would be gone at the next start: not added at all.
        cmbUser->removeItem(cmbUser->count() - 1);
        cmbUser->setCurrentIndex(index);
        if (index < 0)
            cmbUser->setEditText(shown);
        storeCheck::tellStoreTrouble(
            platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERADD01"),
                                                         QStringLiteral("The user \"%1\" could not be added because "
                                                                        "the list of users could not be saved in "
                                                                        "\"%2\". %3.")),
                                 {name, platform::shownPath(modTessaly::DBPrefs), why}),
            modTessaly::DBPrefs);
        return;
    }
    // The new row is not chosen: the user learns it is there, and how to make it current.
    platform::msgBox(platform::boxMessage(
        modLanguages::captionOr(QStringLiteral("MSG_USERADD02"),
                                QStringLiteral("The user \"%1\" was added. Choose them in the list of "
                                               "users to make them the current user.")),
        {name}));
}

void frmSetup::cmdOK1_Action()
{
    const QString shown = cmbUser->currentText();
    const bool defaultRow = cmbUser->currentIndex() == 0 && shown == cmbUser->itemText(0);
    if (defaultRow ||
        shown.compare(modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER")), Qt::CaseInsensitive) == 0) {
        platform::msgBox(modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER2")));
        return;
    }
    // The row removed is the one the confirmation names: the shown user, chosen or typed.
    int row = -1;
    for (int i = 1; i < cmbUser->count() && row < 0; ++i) {
        if (cmbUser->itemText(i).compare(shown, Qt::CaseInsensitive) == 0)
            row = i;
    }
    if (row < 0) {
        // A typed name that is no user: nothing to delete, and the box shows the current user again.
        showCurrentUser();
        return;
    }
    bool sure = false;
    {
        // The question is a window of its own: the typed name loses the focus meanwhile, which the
        // list box takes as that name chosen. Asking to delete a user chooses nobody.
        const int chosen = cmbUser->currentIndex();
        const QSignalBlocker asking(cmbUser);
        sure = platform::msgBoxOkCancel(modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER3")) +
                                            QLatin1Char(' ') + shown + QLatin1Char('?'),
                                        QString(), modLanguages::getCaption(QStringLiteral("MSG_CANCEL")));
        if (cmbUser->currentIndex() != chosen) {
            cmbUser->setCurrentIndex(chosen);
            cmbUser->setEditText(shown);
        }
    }
    if (!sure)
        return;
    const QString deleted = cmbUser->itemText(row);
    const bool wasCurrent = pref("currUser", "Default").compare(deleted, Qt::CaseInsensitive) == 0;
    if (wasCurrent) {
        // The default user takes over first: until then the deleted user's data is in use. What
        // keeps it from taking over keeps the user from being deleted, and is told as such.
        {
            const QSignalBlocker quiet(cmbUser);
            cmbUser->setCurrentIndex(0);
        }
        const UserChoice taken = switchToShownUser();
        if (taken.outcome != UserChoice::Chosen) {
            showCurrentUser();
            if (taken.outcome == UserChoice::NotMade)
                storeCheck::tellStoreTrouble(
                    platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERDEL03"),
                                                                 QStringLiteral("The user \"%1\" was not deleted "
                                                                                "because the default user's data "
                                                                                "cannot be created in \"%2\". The "
                                                                                "disk may be full.")),
                                         {deleted, platform::shownPath(taken.path)}),
                    taken.path);
            else
                storeCheck::tellStoreTrouble(
                    platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERDEL04"),
                                                                 QStringLiteral("The user \"%1\" was not deleted "
                                                                                "because the default user could not "
                                                                                "be saved as the current user in "
                                                                                "\"%2\". %3.")),
                                         {deleted, platform::shownPath(modTessaly::DBPrefs), taken.why}),
                    modTessaly::DBPrefs);
            return;
        }
    }
    // The data is set aside before the name leaves the list, so a program ended in between never
    // leaves a file under a name that is gone (which a user typing that name would find again);
    // at worst the name stays listed and starts without marks. Kept aside, not reused: a user
    // added later under this name starts without them.
    QStringList rest;
    for (int i = 0; i < cmbUser->count(); ++i)
        if (i != row)
            rest << cmbUser->itemText(i);
    const channeldb::RetiredUser retired = userNames::retireUserData(deleted, pref("currUser", "Default"), rest);
    if (!retired.ok) {
        showCurrentUser();
        storeCheck::tellStoreTrouble(
            platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERDEL01"),
                                                         QStringLiteral("The user \"%1\" was not deleted because "
                                                                        "their data in \"%2\" could not be set aside "
                                                                        "(%3).")),
                                 {deleted, platform::shownPath(userNames::userDataFile(deleted)), retired.error}),
            userNames::userDataFile(deleted));
        return;
    }
    {
        // Qt would choose the next row, silently making another user current.
        const QSignalBlocker quiet(cmbUser);
        cmbUser->removeItem(row);
        cmbUser->setCurrentIndex(-1);
    }
    const modTessaly::QuietRefusal toldHere; // in this window's words, with the store's reason
    if (!saveUsers()) {
        // A delete the store did not take would undo itself at the next start, with the user's
        // data gone: neither happens.
        const QString why = modTessaly::lastSaveError();
        {
            const QSignalBlocker quiet(cmbUser);
            cmbUser->insertItem(row, deleted);
        }
        channeldb::restoreUserDatabase(deleted, retired);
        showCurrentUser();
        storeCheck::tellStoreTrouble(
            platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERDEL02"),
                                                         QStringLiteral("The user \"%1\" was not deleted because the "
                                                                        "list of users could not be saved in \"%2\". "
                                                                        "%3.")),
                                 {deleted, platform::shownPath(modTessaly::DBPrefs), why}),
            modTessaly::DBPrefs);
        return;
    }
    showCurrentUser();
    if (wasCurrent)
        platform::msgBox(modLanguages::captionOr(QStringLiteral("MSG_DEFAULTUSER4"),
                                                 QStringLiteral("The default user is now the current user.")));
}

// The combo box shows the current user again: its row, or its name when it has none.
void frmSetup::showCurrentUser()
{
    const QSignalBlocker quiet(cmbUser);
    const QString current = pref("currUser", "Default");
    if (current.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
        cmbUser->setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < cmbUser->count(); ++i) {
        if (cmbUser->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
            cmbUser->setCurrentIndex(i);
            return;
        }
    }
    cmbUser->setCurrentIndex(-1);
    cmbUser->setEditText(current);
}

void frmSetup::cmbUser_Change()
{
    chooseUser();
}

bool frmSetup::chooseUser()
{
    const QString shown = cmbUser->currentText();
    const UserChoice choice = switchToShownUser();
    switch (choice.outcome) {
    case UserChoice::Chosen:
        return true;
    case UserChoice::Refused:
        platform::msgBox(choice.why);
        return false;
    case UserChoice::NotMade:
        showCurrentUser();
        storeCheck::tellStoreTrouble(
            platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERSWITCH01"),
                                                         QStringLiteral("The user \"%1\" cannot be chosen because "
                                                                        "their data cannot be created in \"%2\". The "
                                                                        "disk may be full. \"%3\" stays the current "
                                                                        "user.")),
                                 {shown, platform::shownPath(choice.path), choice.inForce}),
            choice.path);
        break;
    case UserChoice::NotSaved:
        showCurrentUser();
        storeCheck::tellStoreTrouble(
            platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_USERSWITCH02"),
                                                         QStringLiteral("The user \"%1\" cannot be chosen because "
                                                                        "the choice could not be saved in \"%2\". "
                                                                        "%3. \"%4\" stays the current user.")),
                                 {shown, platform::shownPath(modTessaly::DBPrefs), choice.why, choice.inForce}),
            modTessaly::DBPrefs);
        break;
    }
    return false;
}

frmSetup::UserChoice frmSetup::switchToShownUser()
{
    UserChoice choice;
    const QString defaultCaption = modLanguages::getCaption(QStringLiteral("MSG_DEFAULTUSER"));
    const QString shown = cmbUser->currentText();
    // The first row is the default user's, whatever words it shows.
    const bool isDefault = (cmbUser->currentIndex() == 0 && shown == cmbUser->itemText(0)) ||
                           shown.compare(defaultCaption, Qt::CaseInsensitive) == 0;
    // A name that cannot be a user (typed, or stored by an older version) is not made current. A
    // stored name passes the checks that only keep new names from looking like another user's.
    const QStringList stored = userNames::listRows(QString(), pref("Users", "")) << pref("currUser", "Default");
    const QString refusal = isDefault || shown.isEmpty() ? QString() : userNames::refusal(shown, stored);
    if (!refusal.isEmpty()) {
        choice.outcome = UserChoice::Refused;
        choice.why = refusal;
        return choice;
    }
    const QString value = isDefault ? QStringLiteral("Default") : shown;
    const QString previous = pref("currUser", "Default");
    choice.inForce = previous.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ? defaultCaption : previous;
    // A user whose data cannot be made (a full disk) is not switched to: every mark would fail.
    const channeldb::UserStore store = channeldb::openUserDatabase(value);
    if (store.state == channeldb::UserStore::NotMade) {
        choice.outcome = UserChoice::NotMade;
        choice.path = store.path;
        return choice;
    }
    // Nor when the choice cannot be stored: the next start would open another user's data.
    {
        const modTessaly::QuietRefusal toldHere; // in the caller's words, with the store's reason
        if (!modTessaly::savePrefsData(QStringLiteral("currUser"), value)) {
            choice.outcome = UserChoice::NotSaved;
            choice.why = modTessaly::lastSaveError();
            return choice;
        }
    }
    settingsLinks::switchUser(pref("currUser", "Default"));
    return choice;
}

// ---- software ----

void frmSetup::configure()
{
    mediaSoftware::configure(imgQuicktime, cmdWMP, imgWMP, imgFlip4Mac);
}

void frmSetup::PushButton1_Action()
{
    platform::openUrl(mediaSoftware::vpnPage());
}

void frmSetup::cmdAdobe_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuFlash"));
}

void frmSetup::cmdWMP_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuWMP"));
}

void frmSetup::cmdQuicktime_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuQuicktime"));
}

void frmSetup::cmdFilp4Mac_Action()
{
    settingsLinks::handleMenu(QStringLiteral("mnuFlip"));
}

void frmSetup::BevelButton1_Action()
{
    platform::openUrl(mediaSoftware::flashCheckPage());
}
