#pragma once
// The hidden page renderer: loads a page out of sight and hands its source to the object finder
// through the main window's hand-over slot (playback::Host::setHtmlViewerSource).
#include "HTMLViewer.h"
#include "platform/SingleWindow.h"

#include <QWidget>

class QTimer;

class frmHTMLViewer : public QWidget, public platform::SingleWindow<frmHTMLViewer> {
    Q_OBJECT
public:
    frmHTMLViewer();

    HTMLViewer* HTMLViewer1;
    QTimer* Timer1; // second look at a page that came back as white space only

    // What a completed document leads to.
    enum class Completion { Ignore, HandOver, WaitAndRetry };
    static Completion onDocumentComplete(const QString& address, const QString& source);
    // The source as read: the text, or "ERROR" when it is empty.
    static QString sourceOrError(const QString& text);

    void HTMLViewer1_DocumentComplete(const QString& address);
    void Timer1_Action();
    // Ends the renderer's work: nothing is handed over any more.
    void finish();

signals:
    // The slot was written.
    void sourceHandedOver();

private:
    void handOver(const QString& source);
    bool m_finished = false;
};
