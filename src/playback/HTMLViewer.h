#pragma once
// The HTML viewer control of the player windows and of the hidden renderer: a web view that loads
// web addresses and local page files, and reports each completed document with its address.
// Pages it shows get no access to local files.
#include <QColor>
#include <QString>
#include <QWebEngineView>

class QWebEngineProfile;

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
    bool showsLocalPage() const { return m_requested.isLocalFile(); }
    // What a local page that sets no background of its own is shown on. A web page is always shown
    // on white, as every browser shows it: a page without a background of its own stays readable.
    void setLocalPageBackground(const QColor& color) { m_localBackground = color; }

signals:
    void DocumentComplete(const QString& address);
    // A line a script of the shown page wrote to its console, in any frame and any script world.
    void ConsoleMessage(const QString& message);
    // A load was asked for (LoadURL or LoadPage), before any of it has happened.
    void LoadRequested();

private:
    QUrl m_requested;
    QUrl m_base;
    QColor m_localBackground = Qt::white;
};
