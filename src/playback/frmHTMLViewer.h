#pragma once
// The hidden page renderer: loads a page out of sight and hands the document it ended on, as its
// viewer holds it once the page's scripts have run, to the object finder through the main window's
// hand-over slot (playback::Host::setHtmlViewerSource).
#include "HTMLViewer.h"
#include "platform/SingleWindow.h"

#include <QWidget>

class QTimer;
class QWebEngineProfile;

class frmHTMLViewer : public QWidget, public platform::SingleWindow<frmHTMLViewer> {
    Q_OBJECT
public:
    frmHTMLViewer();
    ~frmHTMLViewer() override;

    HTMLViewer* HTMLViewer1;
    QTimer* Timer1; // second look at a page that came back with nothing in it

    // What a completed document leads to. A document with nothing in it (read as empty or white
    // space) gets a second look: its scripts may still fill it.
    enum class Completion { Ignore, HandOver, WaitAndRetry };
    static Completion onDocumentComplete(const QString& address, const QString& source);
    // The source as handed over: the text, or "ERROR" when it is empty.
    static QString sourceOrError(const QString& text);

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
    QString m_address;            // the document that completed last
    quint64 m_reads = 0;          // counts source reads, so only the newest answer counts
    bool m_finished = false;
};
