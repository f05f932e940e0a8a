#include "frmAdd.h"

#include "SettingsLinks.h"
#include "app/StoreCheck.h"
#include "app/modHalvern.h"
#include "channeldb/ChannelRows.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "modSubmit.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/SpellChecker.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <class W> W* make(QWidget* parent, const char* name, QRect geometry)
{
    W* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

// Positions are given in window coordinates; a control inside a group box is placed relative to it.
QRect in(QWidget* group, int left, int top, int width, int height)
{
    return QRect(left - group->x(), top - group->y(), width, height);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry, bool right = true)
{
    QLabel* l = make<QLabel>(parent, name, geometry);
    l->setTextFormat(Qt::PlainText); // translations come from the translation service
    l->setText(text);
    l->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    mainwindow::fitLineHeight(l);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry, bool enabled)
{
    QPushButton* b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setEnabled(enabled);
    return b;
}

QLineEdit* field(QWidget* parent, const char* name, const QString& cue, QRect geometry)
{
    QLineEdit* f = make<QLineEdit>(parent, name, geometry);
    f->setPlaceholderText(cue);
    f->setProperty("englishCue", cue); // what stands where a language has no cue of its own
    return f;
}

QString caption(const char* key)
{
    return modLanguages::getCaption(QLatin1String(key));
}

} // namespace

frmAdd::frmAdd()
{
    setObjectName(QStringLiteral("frmAdd"));
    setWindowTitle(QStringLiteral("Add Content"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(1022, 519);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    QFont bold = font();
    bold.setBold(true);

    StaticText2 = label(this, "StaticText2", QStringLiteral("Suggest Content"), QRect(20, 14, 971, 20), false);
    StaticText2->setFont(bold);
    GroupBox1 = make<QGroupBox>(this, "GroupBox1", QRect(20, 46, 982, 153));
    GroupBox1->setTitle(QStringLiteral("Content Description"));
    lblName1 = label(GroupBox1, "lblName1", QStringLiteral("URL:"), in(GroupBox1, 31, 69, 100, 20));
    txtURLSend = field(GroupBox1, "txtURLSend", QString(), in(GroupBox1, 139, 67, 850, 22));
    lblName11 = label(GroupBox1, "lblName11", QStringLiteral("Description:"), in(GroupBox1, 31, 101, 100, 20));
    taDesc = make<QPlainTextEdit>(GroupBox1, "taDesc", in(GroupBox1, 139, 99, 850, 49));
    taDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    taDesc->setTabChangesFocus(true);
    platform::attachSpellChecker(taDesc, [] { return modLanguages::strLang; });
    cmdSend = button(GroupBox1, "cmdSend", QStringLiteral("Send"), in(GroupBox1, 909, 160, 80, 22), false);

    StaticText1 = label(this, "StaticText1", QStringLiteral("Add content directly"), QRect(20, 211, 971, 20), false);
    StaticText1->setFont(bold);
    frmStep[0] = make<QGroupBox>(this, "frmStep", QRect(20, 243, 471, 222));
    frmStep[0]->setTitle(QStringLiteral("Channel Type"));
    frmStep[0]->setProperty("index", 0);
    m_kinds = new QButtonGroup(this);
    const struct {
        int index;
        const char* text;
        int top;
    } kinds[] = {
        {0, "Webpage with embedded video", 265},
        {1, "Streaming video ", 297},
        {2, "Streaming Audio", 327},
        {4, "A video file (WMV, MOV, MP4)", 359},
        {3, "An embed tag (<object>, <video>)", 393},
    };
    for (const auto& k : kinds) {
        QRadioButton* rb = make<QRadioButton>(frmStep[0], "rbObject", in(frmStep[0], 31, k.top, 450, 20));
        rb->setText(QLatin1String(k.text));
        rb->setProperty("index", k.index);
        rbObject[k.index] = rb;
        m_kinds->addButton(rb, k.index);
    }
    frmStep[1] = make<QGroupBox>(this, "frmStep", QRect(514, 243, 488, 222));
    frmStep[1]->setTitle(QStringLiteral("Channel Description"));
    frmStep[1]->setProperty("index", 1);
    frmStep[1]->setEnabled(false);
    QGroupBox* d = frmStep[1];
    lblName = label(d, "lblName", QStringLiteral("Name:"), in(d, 525, 265, 100, 20));
    txtName = field(d, "txtName", QStringLiteral("My Channel Name"), in(d, 637, 265, 352, 22));
    lblURL = label(d, "lblURL", QStringLiteral("URL:"), in(d, 525, 297, 100, 20));
    txtURL = field(d, "txtURL", QStringLiteral("http://www.example.com/page.html"), in(d, 637, 295, 352, 22));
    lblCats = label(d, "lblCats", QStringLiteral("Categories:"), in(d, 525, 327, 100, 20));
    txtCats = field(d, "txtCats", QStringLiteral("Entertainment Sports Action Adventure"), in(d, 637, 325, 352, 22));
    lblDescr = label(d, "lblDescr", QStringLiteral("Description:"), in(d, 525, 359, 100, 20));
    txtDescr =
        field(d, "txtDescr", QStringLiteral("This is a great show about stuff I like"), in(d, 637, 357, 352, 22));
    lblLangs = label(d, "lblLangs", QStringLiteral("Languages:"), in(d, 525, 393, 100, 20));
    txtLangs = field(d, "txtLangs", QStringLiteral("English French Spanish"), in(d, 637, 391, 352, 22));
    lblImage = label(d, "lblImage", QStringLiteral("Image URL:"), in(d, 525, 427, 100, 20));
    txtImage = field(d, "txtImage", QStringLiteral("http://www.example.com/image.jpg"), in(d, 637, 425, 352, 22));

    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancel"), QRect(20, 477, 80, 22), true);
    cmdRevert = button(this, "cmdRevert", QStringLiteral("Revert"), QRect(112, 477, 80, 22), true);
    cmdTest = button(this, "cmdTest", QStringLiteral("Test First"), QRect(750, 477, 160, 22), false);
    cmdSave = button(this, "cmdSave", QStringLiteral("Save"), QRect(922, 477, 80, 22), false);
    txtStatus = label(this, "txtStatus", QString(), QRect(204, 477, 534, 22), false);
    txtStatus->setProperty("holdsData", true); // a wait's own text, never a caption of the language file

    // Buttons follow key releases in the fields, never other changes of their text.
    for (QWidget* w : {static_cast<QWidget*>(txtURLSend), static_cast<QWidget*>(taDesc), static_cast<QWidget*>(txtName),
                       static_cast<QWidget*>(txtURL), static_cast<QWidget*>(txtCats), static_cast<QWidget*>(txtDescr),
                       static_cast<QWidget*>(txtLangs), static_cast<QWidget*>(txtImage)})
        w->installEventFilter(this);

    connect(m_kinds, &QButtonGroup::idClicked, this, &frmAdd::rbObject_Action);
    connect(cmdSend, &QPushButton::clicked, this, &frmAdd::cmdSend_Action);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAdd::cmdCancel_Action);
    connect(cmdRevert, &QPushButton::clicked, this, &frmAdd::cmdRevert_Action);
    connect(cmdTest, &QPushButton::clicked, this, &frmAdd::cmdTest_Action);
    connect(cmdSave, &QPushButton::clicked, this, &frmAdd::cmdSave_Action);
    // Save submits the address that was tested: any change of it (typed, pasted, dropped) asks for a
    // new test first.
    connect(txtURL, &QLineEdit::textChanged, cmdSave, [this] { cmdSave->setEnabled(false); });
}

void frmAdd::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMADD"));
    retranslateTexts();
}

void frmAdd::retranslateTexts()
{
    // The cue texts are examples in the user's language; the example addresses stay as they are.
    const std::pair<QLineEdit*, const char*> cues[] = {
        {txtName, "MSG_ADDCUE01"}, {txtCats, "MSG_ADDCUE02"}, {txtDescr, "MSG_ADDCUE03"}, {txtLangs, "MSG_ADDCUE04"}};
    for (const auto& [field, key] : cues)
        field->setPlaceholderText(
            modLanguages::captionOr(QLatin1String(key), field->property("englishCue").toString()));
    // A test that still looks for its video says so in the language now loaded.
    if (m_testing && txtStatus->text() == m_testStatus) {
        m_testStatus = modLanguages::captionOr(QStringLiteral("MSG_FIND01"),
                                               QStringLiteral("Looking for the video... Press Esc to stop."));
        txtStatus->setText(m_testStatus);
    }
}

bool frmAdd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        if (watched == txtURLSend || watched == taDesc)
            checkEnable1();
        else
            checkEnable();
    }
    return QWidget::eventFilter(watched, event);
}

bool frmAdd::describedEnough() const
{
    return !txtName->text().isEmpty() && !txtURL->text().isEmpty() && !txtDescr->text().isEmpty() &&
           !txtLangs->text().isEmpty() && !txtCats->text().isEmpty();
}

QStringList frmAdd::described() const
{
    return {QString::number(chosenKind()),
            txtName->text(),
            txtURL->text(),
            txtCats->text(),
            txtDescr->text(),
            txtLangs->text(),
            txtImage->text()};
}

void frmAdd::checkEnable()
{
    cmdSave->setEnabled(false);
    // A test that still runs keeps its button off until it has ended.
    if (describedEnough() && !m_testing)
        cmdTest->setEnabled(true);
}

void frmAdd::checkEnable1()
{
    cmdSend->setEnabled(!taDesc->toPlainText().isEmpty() && !txtURLSend->text().isEmpty());
}

void frmAdd::rbObject_Action(int)
{
    frmStep[1]->setEnabled(true);
    checkEnable();
}

int frmAdd::chosenKind() const
{
    return m_kinds->checkedId();
}

void frmAdd::Revert()
{
    for (QLineEdit* f : {txtCats, txtDescr, txtImage, txtLangs, txtName, txtURL})
        f->clear();
    m_kinds->setExclusive(false); // an exclusive group keeps one button on
    for (QRadioButton* rb : rbObject)
        rb->setChecked(false);
    m_kinds->setExclusive(true);
    frmStep[1]->setEnabled(false);
    cmdSave->setEnabled(false);
    cmdTest->setEnabled(false);
    m_revertedWhileTesting = m_testing;
    txtURLSend->clear();
    cmdSend->setEnabled(false);
    taDesc->clear();
}

void frmAdd::cmdRevert_Action()
{
    Revert();
}

void frmAdd::cmdCancel_Action()
{
    close();
}

void frmAdd::cmdSend_Action()
{
    // The window can be closed while the request waits; what was typed is read before.
    const QPointer<frmAdd> self(this);
    const modUsefulFunctions::FetchResult reply = modUsefulFunctions::fetch(
        modSubmit::suggestionAddress(modHalvern::hvChannelDBURL, txtURLSend->text(), taDesc->toPlainText()), nullptr, 0,
        30);
    // Escape, the window's close or the program's end: the user stopped it, nothing to tell.
    if (reply.cancelled)
        return;
    if (!modSubmit::isAccepted(reply)) {
        platform::msgBox(modSubmit::refusalText(reply));
        return;
    }
    platform::msgBox(caption("MSG_TY01"));
    if (!self)
        return;
    txtURLSend->clear();
    taDesc->clear();
    checkEnable1();
}

void frmAdd::cmdTest_Action()
{
    const modSubmit::ChannelKind kind = modSubmit::channelKind(chosenKind());
    auto feed = std::make_shared<clsFeed>();
    feed->Video = kind.video;
    feed->Web = kind.web;
    feed->Embed = kind.embed;
    feed->Name = txtName->text();
    feed->URL = txtURL->text();
    feed->encodeUrlBlanks();
    tempFeed = feed;
    const QStringList tested = described();
    // Until the play has opened or failed, or Escape has stopped it, this window says so (the main
    // window's status line is behind it) and takes no second test.
    m_testing = true;
    m_revertedWhileTesting = false;
    cmdTest->setEnabled(false);
    m_testStatus = modLanguages::captionOr(QStringLiteral("MSG_FIND01"),
                                           QStringLiteral("Looking for the video... Press Esc to stop."));
    txtStatus->setText(m_testStatus);
    // The play may wait (the finder looks for the page's video) while the window is closed and gone:
    // the play holds its own reference to the source, is called off by the close, and the window is
    // touched only if it is still there.
    const QPointer<frmAdd> self(this);
    settingsLinks::testFeed(feed, this, [self] {
        if (self)
            self->testEnded();
    });
    // The user's input goes on while the play looks for the page's video: a form reverted or
    // changed meanwhile is not the one that was tested, and Save stays off for it.
    if (self && described() == tested)
        cmdSave->setEnabled(true);
}

void frmAdd::testEnded()
{
    m_testing = false;
    // A wait of a request that took the line meanwhile keeps its own text.
    if (txtStatus->text() == m_testStatus)
        txtStatus->clear();
    // Once on, Test First stays on until Revert, as before the test.
    cmdTest->setEnabled(!m_revertedWhileTesting || describedEnough());
}

void frmAdd::cmdSave_Action()
{
    const modSubmit::ChannelKind kind = modSubmit::channelKind(chosenKind());
    const QDateTime added = modUsefulFunctions::Now();
    modSubmit::ChannelSubmission c;
    c.name = txtName->text();
    c.type = kind.type;
    c.language = txtLangs->text();
    if (tempFeed) {
        c.video = tempFeed->Video;
        c.web = tempFeed->Web;
        c.embed = tempFeed->Embed;
    }
    c.category = txtCats->text();
    c.description = txtDescr->text();
    c.image = txtImage->text();
    c.url = txtURL->text();

    // From here on only copies are read: the window may be closed while the request waits.
    const modUsefulFunctions::FetchResult reply =
        modUsefulFunctions::fetch(modSubmit::channelAddress(modHalvern::hvChannelDBURL, c), nullptr, 0, 30);
    if (reply.cancelled) // stopped by the user or the program's end: nothing stored, nothing told
        return;
    int channelId = 0;
    int feedId = 0;
    // Rows are written only under the ids the service gave; a reply without them stores nothing.
    if (!modSubmit::isAccepted(reply) || !modSubmit::replyIds(reply.text, &channelId, &feedId)) {
        platform::msgBox(modSubmit::refusalText(reply));
        return;
    }
    channeldb::ChannelRow channel;
    channel.channel_id = channelId;
    channel.channel_name = c.name;
    channel.channel_type = c.type;
    channel.channel_language = c.language;
    channel.channel_favorites = 1;
    channel.channel_rating = 0;
    channel.channel_adddate = added;
    channel.channel_featured = false;
    channel.channel_category = c.category;
    channel.channel_notes = c.description;
    channel.channel_votes = 0;
    channel.channel_image = c.image;
    channel.channel_offline = false;
    channel.channel_favorite = true;

    channeldb::FeedRow feed;
    feed.feed_id = feedId;
    feed.channel_id = channelId;
    feed.feed_url = c.url;
    feed.feed_source = QStringLiteral("User");
    feed.feed_video = c.video;
    feed.feed_web = c.web;
    feed.feed_embed = c.embed;
    feed.feed_locale = QStringLiteral("All");

    // The thanks are said only for what was stored; a refused step is named instead.
    const modSubmit::StoreResult stored =
        modSubmit::storeAcceptedChannel(settingsLinks::channelDatabase(), settingsLinks::userDatabase(), channel, feed);
    if (!stored.ok()) {
        storeCheck::tellStoreTrouble(modSubmit::storeFailureText(stored),
                                     stored.failed == modSubmit::StoreStep::Favorite
                                         ? settingsLinks::userDatabase()
                                         : settingsLinks::channelDatabase());
        return;
    }
    platform::msgBox(caption("MSG_TY04"));
}
