#pragma once
// The hidden page renderer: loads a page out of sight and hands the source of the document it
// ended on, as the server sends it, to the object finder through the main window's hand-over slot
// (playback::Host::setHtmlViewerSource).
#include "HTMLViewer.h"
#include "platform/SingleWindow.h"

#include <QWidget>

class QTimer;
class QWebEngineProfile;
namespace platform {
class Job;
}

class frmHTMLViewer : public QWidget, public platform::SingleWindow<frmHTMLViewer> {
    Q_OBJECT
public:
    frmHTMLViewer();
    ~frmHTMLViewer() override;

    HTMLViewer* HTMLViewer1;
    QTimer* Timer1; // second look at a page that came back as white space only

    // What a completed document leads to.
    enum class Completion { Ignore, HandOver, WaitAndRetry };
    static Completion onDocumentComplete(const QString& address, const QString& source);
    // The source as read: the text, or "ERROR" when it is empty.
    static QString sourceOrError(const QString& text);
    // The main document's source as the server sends it: a second download of the address
    // through the program's own fetch (blocking: a worker calls it); "ERROR" when none came.
    static QString fetchSource(const QString& address);

    void HTMLViewer1_DocumentComplete(const QString& address);
    void Timer1_Action();
    // Ends the renderer's work: nothing is handed over any more.
    void finish();

signals:
    // The slot was written.
    void sourceHandedOver();

private:
    void readSource(const QString& address, bool fromTimer);
    void handOver(const QString& source);

    QWebEngineProfile* m_profile; // off the record: the page leaves nothing behind
    platform::Job* m_reader;
    QString m_address; // the document that completed last
    bool m_finished = false;
};
