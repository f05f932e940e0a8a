#include "frmUpdate.h"

#include "UpdateRunner.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "platform/OutsideText.h"
#include "platform/WrapAnywhereLabel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // lines can carry the service's words
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(align);
    label->setWordWrap(wrap);
    return label;
}
} // namespace

frmUpdate::frmUpdate()
{
    setWindowTitle(QStringLiteral("Update"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    resize(428, 238);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    lblDownload =
        makeLabel(this, "lblDownload", QStringLiteral("Downloading and applying updates.  Please be patient."),
                  QRect(20, 14, 388, 15), Qt::AlignLeft | Qt::AlignVCenter, true);
    lblDL = makeLabel(this, "lblDL", QStringLiteral("Downloaded bytes:"), QRect(20, 41, 134, 20), right);
    lblChannels = makeLabel(this, "lblChannels", QStringLiteral("Channels:"), QRect(20, 73, 134, 20), right);
    lblFeeds = makeLabel(this, "lblFeeds", QStringLiteral("Feeds:"), QRect(20, 105, 134, 20), right);
    lblOther = makeLabel(this, "lblOther", QStringLiteral("Other:"), QRect(20, 137, 134, 20), right);
    txtDL = makeLabel(this, "txtDL", QStringLiteral("0"), QRect(166, 41, 100, 20));
    txtChannels = makeLabel(this, "txtChannels", QStringLiteral("0"), QRect(166, 73, 100, 20));
    txtFeeds = makeLabel(this, "txtFeeds", QStringLiteral("0"), QRect(166, 105, 100, 20));
    txtOther = makeLabel(this, "txtOther", QStringLiteral("0"), QRect(166, 137, 100, 20));
    lblSuccess = makeLabel(this, "lblSuccess", QStringLiteral("Updates successful!  You may now close this window."),
                           QRect(20, 169, 388, 15), Qt::AlignLeft | Qt::AlignVCenter, true);
    lblSuccess->setVisible(false);
    // What went wrong may name a store's path: shown whole, wrapped inside it where it must.
    lblError = new platform::WrapAnywhereLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setGeometry(QRect(20, 160, 388, 34));
    lblError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblError->setVisible(false);
    // Counts and the reason a run failed: a translation of the window keeps them.
    for (QLabel* value : {txtDL, txtChannels, txtFeeds, txtOther, lblError})
        value->setProperty("holdsData", true);
    // Each line as high as its font needs, at any desktop font size; a longer text that wraps
    // grows its label further when the window is translated (fitTextLine).
    for (QLabel* line :
         {lblDownload, lblDL, lblChannels, lblFeeds, lblOther, txtDL, txtChannels, txtFeeds, txtOther, lblSuccess})
        mainwindow::fitLineHeight(line);

    cmdClose = new QPushButton(QStringLiteral("Cancel"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(166, 196, 96, 22);
    // Neither Return nor Escape may press it.
    cmdClose->setAutoDefault(false);
    cmdClose->setDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &frmUpdate::cmdClose_Action);

    show();
}

void frmUpdate::Event_Open()
{
    modLanguages::translateForm(this, QStringLiteral("frmUpdate"));
    fitTextLine(lblDownload);
    fitTextLine(lblSuccess);
}

void frmUpdate::fitTextLine(QLabel* label)
{
    // The layout gives each of these texts one line; a translation that needs more would be cut
    // off. The label grows instead, and everything below it moves down by as much.
    const int extra = label->heightForWidth(label->width()) - label->height();
    if (extra <= 0)
        return;
    const int below = label->geometry().bottom();
    label->resize(label->width(), label->height() + extra);
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != label && control->y() > below)
            control->move(control->x(), control->y() + extra);
    resize(width(), height() + extra);
}

void frmUpdate::cmdClose_Action()
{
    channeldb::UpdateRunner::instance().cancel();
    close();
}

void frmUpdate::updateDLStatus(int channels, int feeds, int other, int downloaded)
{
    txtChannels->setText(QString::number(channels));
    txtFeeds->setText(QString::number(feeds));
    txtOther->setText(QString::number(other));
    txtDL->setText(QString::number(downloaded));
}

void frmUpdate::beginRun()
{
    // An open window may lie behind the main window (or be minimised): the run is shown in front.
    showWindow(this);
    m_ended.reset();
    lblSuccess->setVisible(false);
    lblError->setVisible(false);
    showOutcome();
    updateDLStatus(0, 0, 0, 0);
}

void frmUpdate::endRun(const channeldb::UpdateResult& result)
{
    m_ended = result;
    updateDLStatus(result.counts.channels, result.counts.feeds, result.counts.other, result.counts.downloaded);
    showOutcome();
}

void frmUpdate::retranslateTexts()
{
    fitTextLine(lblDownload);
    fitTextLine(lblSuccess);
    showOutcome();
}

void frmUpdate::showOutcome()
{
    cmdClose->setText(m_ended ? modLanguages::captionOr(QStringLiteral("MSG_CLOSE"), QStringLiteral("Close"))
                              : modLanguages::captionOr(QStringLiteral("MSG_CANCEL"), QStringLiteral("Cancel")));
    if (!m_ended)
        return;
    if (channeldb::updateSucceeded(*m_ended)) {
        lblSuccess->setVisible(true);
        return;
    }
    // It may carry the service's words and record names: bounded as a message box bounds them.
    lblError->setText(platform::shownMessage(channeldb::updateOutcomeText(*m_ended)));
    // Room for a longer explanation: the button moves below it.
    const int height = qMax(34, lblError->heightForWidth(lblError->width()));
    lblError->resize(lblError->width(), height);
    cmdClose->move(cmdClose->x(), qMax(196, lblError->y() + height + 8));
    if (cmdClose->geometry().bottom() + 20 > this->height())
        resize(width(), cmdClose->geometry().bottom() + 20);
    lblError->setVisible(true);
}

void frmUpdate::closeEvent(QCloseEvent* event)
{
    // Closing the window in any way stops a run that is still going on.
    channeldb::UpdateRunner::instance().cancel();
    QDialog::closeEvent(event);
}

void frmUpdate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
