#include "frmLangs.h"

#include "app/Resources.h"
#include "app/frmStartup.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "localization/modProgramSpecific_lang.h"
#include "mainwindow/MainControls.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {
QPushButton* button(QWidget* parent, const char* name, const char* text, const QRect& geometry, bool visible)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    b->setVisible(visible);
    return b;
}
} // namespace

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
    lblLanguage->setTextFormat(Qt::PlainText);
    lblLanguage->setGeometry(20, 85, 81, 20);
    lblLanguage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cmbLang = new QComboBox(this);
    cmbLang->setObjectName(QStringLiteral("cmbLang"));
    cmbLang->setGeometry(113, 85, 195, 20);
    cmbLang->setEditable(true);
    cmbLang->setInsertPolicy(QComboBox::NoInsert);
    cmbLang->setCompleter(nullptr);

    cmdOK = button(this, "cmdOK", "OK", {320, 83, 161, 22}, true);
    cmdUpdates = button(this, "cmdUpdates", "Check for updates", {334, 229, 161, 22}, false);
    cmdTrans = button(this, "cmdTrans", "Add a translation", {334, 184, 161, 22}, false);

    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setGeometry(0, 0, 501, 73);
    imgBanner->setPixmap(programbanner());
    imgBanner->setProperty("picture", true);
    txtProgramName = new QLabel(QStringLiteral("Untitled"), imgBanner);
    txtProgramName->setObjectName(QStringLiteral("txtProgramName"));
    txtProgramName->setTextFormat(Qt::PlainText);
    txtProgramName->setProperty("holdsData", true); // the brand's name, set after each translation
    txtProgramName->setGeometry(20, 0, 461, 73);
    QFont big = txtProgramName->font();
    big.setPointSize(20);
    txtProgramName->setFont(big);
    txtProgramName->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    PushButton1 = button(this, "PushButton1", "Make File", {0, 128, 89, 22}, false);
    PushButton2 = button(this, "PushButton2", "List Langs", {20, 173, 141, 22}, false);
    lblSource = new QLabel(QStringLiteral("Translation Source: Human"), this);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    lblSource->setTextFormat(Qt::PlainText); // names what a downloaded language file says
    lblSource->setProperty("holdsData", true);
    lblSource->setGeometry(113, 110, 195, 20);
    lblSource->setVisible(false);
    for (QLabel* line : {lblLanguage, lblSource})
        mainwindow::fitLineHeight(line);

    // A pick is a row chosen from the list or a name confirmed with Return; a name typed is also
    // picked when the field is left; single keystrokes load nothing. Leaving the field untouched
    // picks nothing: it may show the stored language while the one picked last is loaded.
    connect(cmbLang, &QComboBox::activated, this, &frmLangs::cmbLang_Change);
    connect(cmbLang->lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(cmbLang->lineEdit(), &QLineEdit::returnPressed, this, &frmLangs::cmbLang_Change);
    connect(cmbLang->lineEdit(), &QLineEdit::editingFinished, this, &frmLangs::pickTyped);
    connect(cmdOK, &QPushButton::clicked, this, &frmLangs::cmdOK_Action);
    connect(cmdUpdates, &QPushButton::clicked, this, &frmLangs::cmdUpdates_Action);
    connect(cmdTrans, &QPushButton::clicked, this, &frmLangs::cmdTrans_Action);
    connect(PushButton1, &QPushButton::clicked, this, &frmLangs::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmLangs::PushButton2_Action);
    centreOnMainScreen(this);
}

void frmLangs::setSourceLabel()
{
    QString key = QStringLiteral("MSG_UNKNOWN");
    if (modLanguages::langTransSource.compare(QLatin1String("Computer"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("MSG_COMPUTER");
    else if (modLanguages::langTransSource.compare(QLatin1String("Human"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("MSG_HUMAN");
    lblSource->setText(modLanguages::getCaption(QStringLiteral("MSG_TRANSSOURCE")) + QStringLiteral(": ") +
                       modLanguages::getCaption(key));
}

void frmLangs::Event_Open()
{
    PushButton1->hide();
    PushButton2->hide();
    modUsefulFunctions::AdjustButtons(this);
    cmbLang->clear();
    cmbLang->addItems(modLanguages::aLangList);
    cmbLang->setEditText(modLanguages::strLang);
    m_openedWith = modLanguages::strLang;
    m_lastPick.clear();
    m_typed = false;
    setSourceLabel();
    modLanguages::translateForm(this, QStringLiteral("FRMLANGS"));
    txtProgramName->setText(modHalvern::hvProgName);
    if (modHalvern::hvAppStore)
        cmdUpdates->hide();
}

void frmLangs::cmbLang_Change()
{
    const QString language = cmbLang->currentText();
    if (language.isEmpty() || language == m_lastPick)
        return;
    m_lastPick = language;
    m_typed = false;
    if (language.compare(QLatin1String("English - English"), Qt::CaseInsensitive) != 0)
        modLanguages::createLanguageFiles();
    modLanguages::LoadLang(language);
    // From the source the help window reads, so an open help window shows the page of the language
    // picked, whichever way the pick goes.
    modLanguages::loadHelpPage(language);
    modLanguages::translateForm(this, QStringLiteral("FRMLANGS"));
    setSourceLabel();
    const QString& caller = modLanguages::frmCallingName;
    if (!caller.isEmpty() && caller.compare(QLatin1String("Startup"), Qt::CaseInsensitive) != 0 &&
        modLanguages::frmCalling)
        modLanguages::translateForm(modLanguages::frmCalling, caller);
    // The other windows open now (preferences, connection settings, an update's progress) follow
    // too: what they tell of their state reads in one language with the rest.
    modLanguages::translateOpenWindows({this, modLanguages::frmCalling.data()});
}

void frmLangs::cmdOK_Action()
{
    const QString language = cmbLang->currentText();
    // A name typed but not yet confirmed counts as picked when OK confirms it.
    cmbLang_Change();
    const bool startup = modLanguages::frmCallingName.compare(QLatin1String("Startup"), Qt::CaseInsensitive) == 0;
    if (startup) {
        // The first run goes on with the language picked even when the store refuses it (told).
        modTessaly::saveFirstRunAnswer(QStringLiteral("Language"), language);
        modTessaly::saveFirstRunAnswer(QStringLiteral("ChoseLang"), QStringLiteral("True"));
    } else if (!modTessaly::savePrefsData(QStringLiteral("Language"), language)) {
        // Not kept (told by the store): the program goes back to the language it has stored, and the
        // chooser stays open showing it.
        cmbLang->setEditText(m_openedWith);
        cmbLang_Change();
        return;
    } else {
        modTessaly::savePrefsData(QStringLiteral("ChoseLang"), QStringLiteral("True"));
    }
    modLanguages::strLang = language;
    modLanguages::bChoseLang = true;
    if (startup) {
        modLanguages::frmCallingName.clear();
        frmStartup::instance()->doOpen();
    }
    modLanguages::frmCallingName.clear();
    close();
}

bool frmLangs::newLangVersion(bool* cancelled)
{
    const QString url = modHalvern::hvTranslationURL + QStringLiteral("/checkvers.asp?doc_id=") +
                        QString::number(modProgramSpecific::hvLanguageID) + QStringLiteral("&vers=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(modLanguages::langVersion));
    const modUsefulFunctions::FetchResult reply = modUsefulFunctions::fetch(url, nullptr, 0, 30);
    if (cancelled)
        *cancelled = reply.cancelled;
    return modLanguages::isNewerVersion(modLanguages::langVersion, reply.text);
}

void frmLangs::cmdUpdates_Action()
{
    // A check the user stopped says nothing: "No updates available" would not be known.
    bool cancelled = false;
    const bool newer = newLangVersion(&cancelled);
    if (cancelled)
        return;
    if (!newer) {
        platform::msgBox(modLanguages::getCaption(QStringLiteral("MSG_NOUPDATES")));
        return;
    }
    bool downloaded = false;
    {
        // Each file that could not be written is named in the one message of the click.
        const modLanguages::GatheredMessages oneMessage;
        downloaded = modLanguages::downloadLanguageFiles();
    }
    if (!downloaded)
        return;
    modLanguages::LoadLang(modLanguages::strLang);
    modLanguages::LoadHelp(modLanguages::strLang);
    // The version is the downloaded file's own word: only its start is shown.
    platform::msgBox(modLanguages::getCaption(QStringLiteral("MSG_LANGUAGEUPDATE")) + QLatin1Char(' ') +
                     platform::shownReply(modLanguages::langVersion) + QLatin1Char('.'));
}

void frmLangs::cmdTrans_Action()
{
    platform::openUrl(QUrl(modHalvern::hvTranslationURL + QStringLiteral("/addtrans.asp?doc_id=") +
                           QString::number(modProgramSpecific::hvLanguageID) + modLanguages::googleLangString()));
}

void frmLangs::PushButton1_Action()
{
    modLanguages::bNoTrans = true;
    // The main window comes back with its own, untranslated texts: closed here, made anew by the exported
    // windows' provider (through its instance()) and shown, so the program keeps a main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QPair<QWidget*, QString>> windows = modProgramSpecific::translationWindows();
    for (const auto& w : windows)
        if (w.first && w.second.compare(QLatin1String("FRMMAIN"), Qt::CaseInsensitive) == 0)
            showWindow(w.first);
    // Both files and the translation page in one message, should any of them fail.
    const modLanguages::GatheredMessages oneMessage;
    modProgramSpecific::makeLanguageFile(windows);
    modLanguages::makeTransTemplate();
    modLanguages::LaunchTransWindows(QString());
}

void frmLangs::PushButton2_Action()
{
    const QString folder = modLanguages::defaultFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + QStringLiteral("/langs.txt");
    QString text;
    for (const QString& name : modLanguages::aLangList)
        text += name + QLatin1Char('\n');
    // A list that could not be written is not opened: an older one would show instead.
    const platform::SaveResult saved = platform::saveFile(path, text.toUtf8());
    if (!saved) {
        platform::msgBox(modLanguages::fileNotWritten(path, saved));
        return;
    }
    modLanguages::openExport(path);
}

void frmLangs::pickTyped()
{
    if (m_typed)
        cmbLang_Change();
}

void frmLangs::closeEvent(QCloseEvent* event)
{
    // A name typed and not yet confirmed is picked now, as the field's focus leaving would pick it
    // a moment later: while the calling window is still known, so it reads in that language too.
    // An untouched field picks nothing, so the language picked last stays loaded.
    pickTyped();
    modLanguages::frmCallingName.clear();
    event->accept();
}
