#pragma once
// The progress window of a channel-database update: four counters, a result line and one button
// that cancels the run while it goes on and closes the window afterwards.
#include "channeldb/ChannelUpdate.h"
#include "platform/SingleWindow.h"

#include <QDialog>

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitTextLine(QLabel* label);
};
