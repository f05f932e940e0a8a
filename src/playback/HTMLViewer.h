#pragma once
// The HTML viewer control of the player windows and of the hidden renderer: a web view that loads
// web addresses and local page files, and reports each completed document with its address.
// Pages it shows get no access to local files. Every viewer's page has one rule for its own
// dialogs (alert, confirm, prompt): see kPageDialogs below.
#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QWebEngineView>

class QWebEngineProfile;
class HTMLViewerPage;

class HTMLViewer : public QWebEngineView {
    Q_OBJECT
public:
    // With a profile, the viewer's page belongs to it (the profile must outlive the viewer);
    // otherwise to the default profile.
    explicit HTMLViewer(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);

    // Loads a web address (http, https or about:blank); false, loading nothing, for any other.
    bool LoadURL(const QString& address);
    // Shows a local HTML file. Its text is shown as a page of base (the web page it was made
    // from), never as a local file: a local page could reach neither the web nor, rightly, other
    // local files. An empty base gives the page an origin of its own.
    void LoadPage(const QString& file, const QUrl& base = QUrl());
    // Shows html as the page of that file, as it was written to it: a page that could not be
    // written is still the one shown, never what an earlier play left in the file.
    void LoadPage(const QString& file, const QUrl& base, const QString& html);

    // The web address a text names, or an invalid URL when it is not one LoadURL accepts.
    static QUrl webAddress(const QString& address);
    // The address last given to load (url() follows only once loading has begun); for a local
    // file, the file's URL.
    QUrl requestedUrl() const { return m_requested; }
    // The base the last local file was shown with.
    QUrl pageBase() const { return m_base; }
    // A local page is shown under an address of its own that no other document has: the base with
    // this mark as its fragment, or, without a base, a data address that holds only the mark (an
    // origin of its own as before). A script of the page can change its title, its markup and even
    // its address, but not the address its document was created at, which the program's own script
    // world notes before any of the page runs.
    QString pageMark() const { return m_mark; }
    // 32 hexadecimal digits from the system's random source: a name no page can guess.
    static QString randomName();
    bool showsLocalPage() const { return m_requested.isLocalFile(); }
    // What a local page that sets no background of its own is shown on. A web page is always shown
    // on white, as every browser shows it: a page without a background of its own stays readable.
    void setLocalPageBackground(const QColor& color) { m_localBackground = color; }

signals:
    // One of the page's boxes opened, and closed again (a play's clock does not run meanwhile).
    void PageDialogOpened();
    void PageDialogClosed();
    void DocumentComplete(const QString& address);
    // A line a script of the shown page wrote to its console, in any frame and any script world.
    void ConsoleMessage(const QString& message);
    // A load was asked for (LoadURL or LoadPage), before any of it has happened.
    void LoadRequested();

public:
    // The page's own dialogs. A page nobody sees (the hidden renderer, a viewer not shown) asks
    // nothing: its alert is dropped, its confirm and prompt answered Cancel. A shown page's alert and
    // confirm are the program's own boxes (platform::msgBox, msgBoxOkCancel), bounded as every box
    // is and titled with the page's host; a prompt is never shown (the program's boxes take no
    // typed text) and is answered Cancel. Dialogs that come less than kPageDialogGapMs after the
    // last one was answered are one run: after kPageDialogs boxes in a run, the dialogs of the load
    // the program asked for last are answered unshown until it loads another page, so a page that
    // asks in a loop, or reloads itself to ask again, cannot keep the user answering; a page that
    // asks now and then is not silenced. The question before leaving a page is never asked: the
    // user asked for the next page or closed the player.
    static constexpr int kPageDialogs = 3;
    static constexpr int kPageDialogGapMs = 10000;
    // Whether one of the page's boxes is open now; the viewer's window is deleted only after it
    // has closed (the engine's call that asked for it is still running under the box).
    bool pageDialogOpen() const { return m_dialogsOpen > 0; }

private:
    friend class HTMLViewerPage;
    enum class DialogKind { Alert, Confirm, Prompt };
    bool pageDialog(DialogKind kind, const QUrl& origin, const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QUrl m_requested;
    QUrl m_base;
    QString m_mark;
    QColor m_localBackground = Qt::white;
    // The dialogs of the pages of the load asked for last: since when the last one was answered,
    // how many boxes its run showed, and whether its pages were silenced.
    QElapsedTimer m_lastDialog;
    int m_dialogsInRun = 0;
    bool m_dialogsSilenced = false;
    int m_dialogsOpen = 0;
    QObject* m_deleteHeld = nullptr; // the window whose deletion waits for the open box
};
