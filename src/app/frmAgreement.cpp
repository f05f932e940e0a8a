/*
 * Builds and runs the first-run user-agreement window. The constructor lays out the banner with
 * its heading, the agreement text, the consent box and two buttons at fixed positions, and wires
 * their signals. Event_Open translates the controls, fills in the text and sets the title. Ticking
 * the box enables Next. Next saves the answer, re-enters the start-up decision, marks the window
 * accepted and closes it. Cancel, or a close before acceptance, ends the program, and resizing
 * stretches only the text area.
 */
#include "frmAgreement.h"

#include "app/App.h"
#include "app/Resources.h"
#include "app/frmStartup.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/SpellChecker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int kWidth = 541;
constexpr int kHeight = 417;
// txtEULA keeps these distances to the window's right and bottom edges as the window is resized.
constexpr int kEulaRightGap = kWidth - (20 + 501);
// From the starting 541×417 size these work out to 20 and 93 pixels, the margins around txtEULA's
// starting box at (20, 99, 501, 225).
constexpr int kEulaBottomGap = kHeight - (99 + 225);

// Creates a W owned by parent, so Qt deletes it with the window, then names it and places it in
// parent's coordinates.
template <class W> W* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}
} // namespace

frmAgreement::frmAgreement()
{
    setObjectName(QStringLiteral("frmAgreement"));
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    cmdNext = makeControl<QPushButton>(this, "cmdNext", 420, 368, 101, 29);
    cmdNext->setText(QStringLiteral("Next"));
    // Next stays off until chkUser is ticked, and chkUser_Action keeps the two in step.
    cmdNext->setEnabled(false);
    cmdNext->setAutoDefault(false);
    cmdCancel = makeControl<QPushButton>(this, "cmdCancel", 20, 368, 101, 29);
    cmdCancel->setText(QStringLiteral("Cancel"));
    cmdCancel->setAutoDefault(false);

    imgBanner = makeControl<QLabel>(this, "imgBanner", 20, 14, 501, 73);
    imgBanner->setPixmap(programbanner());
    // The heading lies on the banner; its position is given in window coordinates.
    txtAgree = makeControl<QLabel>(imgBanner, "txtAgree", 31 - 20, 20 - 14, 461, 61);
    txtAgree->setTextFormat(Qt::PlainText);
    txtAgree->setText(QStringLiteral("User Agreement"));
    QFont heading = txtAgree->font();
    heading.setPointSize(20);
    txtAgree->setFont(heading);
    txtAgree->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtAgree->setWordWrap(false);
    txtAgree->setTextInteractionFlags(Qt::NoTextInteraction);
    // Both the attribute and the style sheet make the label transparent, so the banner picture
    // shows behind the heading.
    txtAgree->setAttribute(Qt::WA_TranslucentBackground);
    txtAgree->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    txtEULA = makeControl<QPlainTextEdit>(this, "txtEULA", 20, 99, 501, 225);
    txtEULA->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtEULA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtEULA->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtEULA->setTabChangesFocus(true);
    QPalette pal = txtEULA->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    txtEULA->setPalette(pal);
    // The language is handed over as a lambda rather than a value, so the checker reads strLang as
    // it stands whenever it calls it.
    platform::attachSpellChecker(txtEULA, [] { return modLanguages::strLang; });

    chkUser = makeControl<QCheckBox>(this, "chkUser", 20, 336, 501, 20);
    chkUser->setText(QStringLiteral("I agree to the User Agreement"));

    // Tab order runs text, box, Cancel, Next, matching the layout from top to bottom and left to
    // right.
    setTabOrder(txtEULA, chkUser);
    setTabOrder(chkUser, cmdCancel);
    setTabOrder(cmdCancel, cmdNext);

    connect(cmdNext, &QPushButton::clicked, this, &frmAgreement::cmdNext_Action);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAgreement::cmdCancel_Action);
    connect(chkUser, &QCheckBox::toggled, this, &frmAgreement::chkUser_Action);

    centreOnMainScreen(this);
}

void frmAgreement::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMAGREEMENT"));
    txtEULA->setPlainText(QString::fromUtf8(installagreement()));
    // The cursor starts at the top, so the reader sees the beginning of the agreement rather than
    // its end.
    txtEULA->moveCursor(QTextCursor::Start);
    // After the translation, so the title is always the program's name.
    setWindowTitle(modHalvern::hvProgName);
}

void frmAgreement::chkUser_Action()
{
    // Unticking the box turns Next off again.
    cmdNext->setEnabled(chkUser->isChecked());
}

void frmAgreement::cmdNext_Action()
{
    // Kept for this run when the store refuses it (the user is told), so the road goes on.
    modTessaly::saveFirstRunAnswer(QStringLiteral("UserAgreement2"), QStringLiteral("True"));
    // The next window is up before this one goes, so the program never stands without a window.
    frmStartup::instance()->doOpen();
    // Set before close(), so closeEvent does not take this close as a refusal and quit.
    m_accepted = true;
    close();
}

void frmAgreement::cmdCancel_Action()
{
    App::quitProgram();
}

void frmAgreement::closeEvent(QCloseEvent* event)
{
    // The close box declines the agreement like Cancel does.
    if (!m_accepted)
        App::quitProgram();
    event->accept();
}

void frmAgreement::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 641×517 the text area becomes 641−20−20 = 601 wide and 517−99−93 = 325 high. At the 64×64
    // minimum the height would come out negative, so qMax holds it at 0.
    txtEULA->setGeometry(20, 99, qMax(0, width() - 20 - kEulaRightGap), qMax(0, height() - 99 - kEulaBottomGap));
}
