#pragma once
// The progress window of a channel-database update: four counters, a result line and one button
// that cancels the run while it goes on and closes the window afterwards.
#include "channeldb/ChannelUpdate.h"
#include "platform/SingleWindow.h"

#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;

class frmUpdate : public QDialog, public platform::SingleWindow<frmUpdate> {
    Q_OBJECT
public:
    frmUpdate();
    void Event_Open();

    QLabel* lblDownload;
    QLabel* lblDL;
    QLabel* lblChannels;
    QLabel* lblFeeds;
    QLabel* lblOther;
    QLabel* txtDL;
    QLabel* txtChannels;
    QLabel* txtFeeds;
    QLabel* txtOther;
    QLabel* lblSuccess;
    QLabel* lblError; // what went wrong, in place of the success line
    QPushButton* cmdClose;

    void cmdClose_Action();
    // Writes the four counters, in this order.
    void updateDLStatus(int channels, int feeds, int other, int downloaded);
    // The start of a run: counters at 0, result lines hidden, the button cancels.
    void beginRun();
    // The end of a run: final counters, the success line or what went wrong, the button closes.
    void endRun(const channeldb::UpdateResult& result);
    // After a change of language: the button and the outcome of the run read in it.
    Q_INVOKABLE void retranslateTexts();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitTextLine(QLabel* label);
    // The button's caption and the outcome line, made from the run's state.
    void showOutcome();
    std::optional<channeldb::UpdateResult> m_ended; // the outcome of the run shown; none while it runs
};
