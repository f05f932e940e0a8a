#include "frmProxy.h"

#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "net/ProxyDemand.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(18, 11);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::down);
}

SafeHtmlViewer::SafeHtmlViewer(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant SafeHtmlViewer::loadResource(int, const QUrl&)
{
    return QVariant(); // a remote page gets nothing from this machine: no files, no pictures
}

void SafeHtmlViewer::showPage(const QString& page)
{
    // Read in one linear pass, and a bounded part laid out: a text document would take the markup
    // apart in time that grows with the square of its nesting, on the window's thread.
    setPlainText(platform::pageText(page));
}

namespace {

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

frmProxy::frmProxy()
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Connection Settings"));
    setFixedSize(666, 416);

    grpProxy = new QGroupBox(QStringLiteral("Proxy Configuration"), this);
    grpProxy->setObjectName(QStringLiteral("grpProxy"));
    const struct {
        int index;
        const char* caption;
    } modes[] = {{0, "No proxy"}, {1, "Auto-detect settings for this network"}, {3, "Manual configuration:"}};
    for (const auto& m : modes) {
        auto* rb = new QRadioButton(QLatin1String(m.caption), grpProxy);
        rb->setObjectName(QStringLiteral("rbProxy"));
        rb->setProperty("index", m.index);
        rbProxy[m.index] = rb;
    }

    grpManual = new QGroupBox(grpProxy);
    grpManual->setObjectName(QStringLiteral("grpManual"));
    lblProxy = label(grpManual, "lblProxy", QStringLiteral("HTTP Proxy:"));
    txtServer = field(grpManual, "txtServer");
    lblPort = label(grpManual, "lblPort", QStringLiteral("Port:"));
    txtPort = field(grpManual, "txtPort");
    txtPort->setMaximumWidth(70);
    UpDownArrows1 = new UpDownArrows(grpManual);
    UpDownArrows1->setObjectName(QStringLiteral("UpDownArrows1"));
    chkAuth = new QCheckBox(QStringLiteral("Use authentication"), grpManual);
    chkAuth->setObjectName(QStringLiteral("chkAuth"));
    lblUsername = label(grpManual, "lblUsername", QStringLiteral("Username:"));
    txtUser = field(grpManual, "txtUser");
    lblPassword = label(grpManual, "lblPassword", QStringLiteral("Password:"));
    txtPass = field(grpManual, "txtPass");
    txtPass->setEchoMode(QLineEdit::Password);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(txtPort);
    portRow->addWidget(UpDownArrows1);
    portRow->addStretch();
    auto* manualLayout = new QFormLayout(grpManual);
    manualLayout->setLabelAlignment(Qt::AlignRight);
    manualLayout->addRow(lblProxy, txtServer);
    manualLayout->addRow(lblPort, portRow);
    manualLayout->addRow(QString(), chkAuth);
    manualLayout->addRow(lblUsername, txtUser);
    manualLayout->addRow(lblPassword, txtPass);
    grpManual->setEnabled(false);

    txtStatus = new QLabel(QStringLiteral("Proxy Status"), grpProxy);
    txtStatus->setObjectName(QStringLiteral("txtStatus"));
    txtStatus->setTextFormat(Qt::PlainText); // shows the desktop's proxy address
    txtStatus->setProperty("holdsData", true);
    txtStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* proxyLayout = new QVBoxLayout(grpProxy);
    proxyLayout->addWidget(rbProxy[0]);
    proxyLayout->addWidget(rbProxy[1]);
    proxyLayout->addWidget(rbProxy[3]);
    proxyLayout->addWidget(grpManual);
    proxyLayout->addWidget(txtStatus);
    proxyLayout->addStretch();

    grpTest = new QGroupBox(QStringLiteral("Connection Test"), this);
    grpTest->setObjectName(QStringLiteral("grpTest"));
    cmdGO = new QPushButton(QStringLiteral("Go"), grpTest);
    cmdGO->setObjectName(QStringLiteral("cmdGO"));
    cmdGO->setAutoDefault(false);
    cmdGO->setDefault(false);
    lblURL = label(grpTest, "lblURL", QStringLiteral("URL:"));
    HTMLViewer1 = new SafeHtmlViewer(grpTest);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setMinimumHeight(169);
    txtURL = field(grpTest, "txtURL");
    txtURL->setText(QStringLiteral("http://www.example.com/"));
    ta1 = new QPlainTextEdit(grpTest);
    ta1->setObjectName(QStringLiteral("ta1"));
    ta1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ta1->setMinimumHeight(128);

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(lblURL);
    urlRow->addWidget(txtURL, 1);
    urlRow->addWidget(cmdGO);
    auto* testLayout = new QVBoxLayout(grpTest);
    testLayout->addLayout(urlRow);
    testLayout->addWidget(ta1);
    testLayout->addWidget(HTMLViewer1, 1);

    auto* windowLayout = new QHBoxLayout(this);
    windowLayout->addWidget(grpProxy, 300);
    windowLayout->addWidget(grpTest, 314);

    setTabOrder(rbProxy[0], rbProxy[1]);
    setTabOrder(rbProxy[1], rbProxy[3]);
    setTabOrder(rbProxy[3], txtServer);
    setTabOrder(txtServer, txtPort);
    setTabOrder(txtPort, chkAuth);
    setTabOrder(chkAuth, txtUser);
    setTabOrder(txtUser, txtPass);
    setTabOrder(txtPass, txtURL);
    setTabOrder(txtURL, cmdGO);
    setTabOrder(cmdGO, ta1);
    setTabOrder(ta1, HTMLViewer1);

    for (int index : {0, 1, 3})
        connect(rbProxy[index], &QRadioButton::toggled, this, [this, index](bool on) {
            if (on)
                rbProxy_Action(index);
        });
    connect(UpDownArrows1, &UpDownArrows::down, this, &frmProxy::UpDownArrows1_Down);
    connect(UpDownArrows1, &UpDownArrows::up, this, &frmProxy::UpDownArrows1_Up);
    // Only the user's own changes are stored; filling the fields from code stores nothing.
    connect(chkAuth, &QCheckBox::clicked, this, &frmProxy::chkAuth_Action);
    connect(txtServer, &QLineEdit::textEdited, this, &frmProxy::txtServer_KeyUp);
    connect(txtPort, &QLineEdit::textEdited, this, &frmProxy::txtPort_KeyUp);
    connect(txtUser, &QLineEdit::textEdited, this, &frmProxy::txtUser_KeyUp);
    connect(txtPass, &QLineEdit::textEdited, this, &frmProxy::txtPass_KeyUp);
    connect(cmdGO, &QPushButton::clicked, this, &frmProxy::cmdGO_Action);
}

void frmProxy::closeEvent(QCloseEvent* event)
{
    // The user has seen the window the proxy's demand pointed to and put it away: a demand met from
    // now on is told again, even of settings told before.
    modUsefulFunctions::forgetProxyDemands();
    QWidget::closeEvent(event);
}

void frmProxy::Event_Open()
{
    modUsefulFunctions::AdjustButtons(this);
    modLanguages::translateForm(this, QStringLiteral("FRMPROXY"));
    const QString mode = modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1"));
    if (mode == QLatin1String("0") || mode == QLatin1String("1") || mode == QLatin1String("3")) {
        // Runs rbProxy_Action as a click would. A mode already stored is not saved again; the first
        // opening stores the default mode, which is the one in force already: opening changes
        // nothing, so a store that does not take it (a full disk) tells nobody of a change.
        m_showingStored = modTessaly::readPrefsData(QStringLiteral("iProxy")).status != modTessaly::PrefsValue::NotSet;
        const modTessaly::QuietRefusal nothingChanged;
        rbProxy[mode.toInt()]->setChecked(true);
        m_showingStored = false;
    }
    show();
}

void frmProxy::rbProxy_Action(int index)
{
    if (!m_showingStored && !modTessaly::savePrefsData(QStringLiteral("iProxy"), QString::number(index))) {
        // Not kept (told by the store): the stored mode is shown again.
        const QString stored = modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1"));
        if ((stored == QLatin1String("0") || stored == QLatin1String("1") || stored == QLatin1String("3")) &&
            stored.toInt() != index) {
            m_showingStored = true;
            rbProxy[stored.toInt()]->setChecked(true); // runs this handler for the stored mode
            m_showingStored = false;
            return;
        }
    }
    bool useProxy = false, useAuth = false;
    QString server, user, password;
    int port = 0;
    modUsefulFunctions::getProxySettings(useProxy, server, port, useAuth, user, password);

    showModeStatus(index);
    if (index == 0) {
        grpManual->setEnabled(false);
    } else if (index == 1) {
        grpManual->setEnabled(false);
        txtServer->clear();
        txtPort->clear();
        chkAuth->setChecked(false);
        txtUser->clear();
        txtPass->clear();
    } else if (index == 3) {
        grpManual->setEnabled(true);
        txtServer->setText(server);
        txtPort->setText(QString::number(port));
        chkAuth->setChecked(useAuth);
        txtUser->setText(user);
        txtPass->setText(password);
    }
}

void frmProxy::showModeStatus(int index)
{
    using modLanguages::getCaption;
    if (index == 0) {
        txtStatus->setText(getCaption(QStringLiteral("MSG_PROXY02")));
    } else if (index == 1) {
        // This mode takes whatever proxy the desktop names for an address (or none).
        const QString desktop =
            modLanguages::captionOr(QStringLiteral("MSG_PROXY05"), QStringLiteral("Desktop proxy settings"));
        txtStatus->setText(getCaption(QStringLiteral("MSG_PROXY03")) + QStringLiteral(": ") + desktop);
    } else if (index == 3) {
        // On while the manual mode is the one stored (as the fetch reads it).
        const bool useProxy =
            modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1")) == QLatin1String("3");
        txtStatus->setText(getCaption(QStringLiteral("MSG_PROXY04")) + QStringLiteral(": ") +
                           getCaption(useProxy ? QStringLiteral("MSG_PROXY01") : QStringLiteral("MSG_PROXY02")));
    }
}

void frmProxy::retranslateTexts()
{
    for (int index : {0, 1, 3})
        if (rbProxy[index]->isChecked())
            showModeStatus(index);
}

bool frmProxy::saveField(QLineEdit* field, const QString& key, const QString& defaultValue)
{
    if (modTessaly::savePrefsData(key, field->text()))
        return true;
    field->setText(modTessaly::getPrefsData(key, defaultValue));
    return false;
}

void frmProxy::showStoredFields()
{
    txtServer->setText(modTessaly::getPrefsData(QStringLiteral("sProxyServer"), QString()));
    txtPort->setText(modTessaly::getPrefsData(QStringLiteral("iProxyPort"), QStringLiteral("80")));
    chkAuth->setChecked(modTessaly::getPrefsBool(QStringLiteral("bProxyAuth"), false, Qt::CaseInsensitive));
    txtUser->setText(modTessaly::getPrefsData(QStringLiteral("sProxyUser"), QString()));
    txtPass->setText(modUsefulFunctions::getProxyPassword());
}

void frmProxy::stepPort(int delta)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    const QString text = txtPort->text();
    if (number.match(text).hasMatch())
        txtPort->setText(QString::number(qint64(modUsefulFunctions::cInt(text)) + delta));
    saveField(txtPort, QStringLiteral("iProxyPort"), QStringLiteral("80"));
}

void frmProxy::UpDownArrows1_Down()
{
    stepPort(-1);
}

void frmProxy::UpDownArrows1_Up()
{
    stepPort(+1);
}

void frmProxy::chkAuth_Action()
{
    if (!modTessaly::savePrefsData(QStringLiteral("bProxyAuth"),
                                   chkAuth->isChecked() ? QStringLiteral("True") : QStringLiteral("False")))
        chkAuth->setChecked(modTessaly::getPrefsBool(QStringLiteral("bProxyAuth"), false, Qt::CaseInsensitive));
}

void frmProxy::txtServer_KeyUp()
{
    saveField(txtServer, QStringLiteral("sProxyServer"), QString());
}

void frmProxy::txtPort_KeyUp()
{
    saveField(txtPort, QStringLiteral("iProxyPort"), QStringLiteral("80"));
}

void frmProxy::txtUser_KeyUp()
{
    saveField(txtUser, QStringLiteral("sProxyUser"), QString());
}

void frmProxy::txtPass_KeyUp()
{
    if (!modUsefulFunctions::saveProxyPassword(txtPass->text()))
        txtPass->setText(modUsefulFunctions::getProxyPassword());
}

void frmProxy::saveProxy()
{
    if (!rbProxy[3]->isChecked())
        return;
    // Only a field that reads otherwise than the store is saved: fields left as stored change
    // nothing, so a store that takes no writes (a full disk) has nothing to refuse for them.
    bool saved = true;
    const auto keep = [&saved](const QString& key, const QString& value, const QString& defaultValue) {
        if (saved && modTessaly::getPrefsData(key, defaultValue) != value)
            saved = modTessaly::savePrefsData(key, value);
    };
    keep(QStringLiteral("sProxyServer"), txtServer->text(), QString());
    keep(QStringLiteral("iProxyPort"), txtPort->text(), QStringLiteral("80"));
    if (saved &&
        modTessaly::getPrefsBool(QStringLiteral("bProxyAuth"), false, Qt::CaseInsensitive) != chkAuth->isChecked())
        saved = modTessaly::savePrefsData(QStringLiteral("bProxyAuth"),
                                          chkAuth->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    keep(QStringLiteral("sProxyUser"), txtUser->text(), QString());
    if (saved && modUsefulFunctions::getProxyPassword() != txtPass->text())
        saved = modUsefulFunctions::saveProxyPassword(txtPass->text());
    // What the store refused is not what the test below goes through: the fields show what is stored.
    if (!saved)
        showStoredFields();
}

void frmProxy::cmdGO_Action()
{
    saveProxy();
    ta1->clear();
    const QPointer<frmProxy> self(this);
    const modUsefulFunctions::FetchResult reply = modUsefulFunctions::fetch(txtURL->text(), ta1, 0, 30);
    // Ended by Escape, the window's close or the program's end: the log says so, the page stays.
    if (reply.cancelled || !self)
        return;
    QString page = reply.text;

    if (!page.contains(QLatin1String("<html>"), Qt::CaseInsensitive))
        page = QStringLiteral("<html><body>") + page + QStringLiteral("</body></html>");
    // The page is shown from memory either way, never an older file. The test page on disk is a
    // scratch copy that nobody asked to keep: a disk without room for it is not a failure of the
    // test, and tells nothing.
    const QString folder = modUsefulFunctions::getProgramFolder();
    if (!folder.isEmpty())
        platform::saveFile(folder + QStringLiteral("/temp.html"), page.toUtf8());
    HTMLViewer1->showPage(page);
    QTextCursor start = ta1->textCursor();
    start.setPosition(0);
    ta1->setTextCursor(start);
}
