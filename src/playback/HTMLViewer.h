#pragma once
// The HTML viewer control of the player windows and of the hidden renderer: a web view that loads
// web addresses and local page files, and reports each completed document with its address.
// Pages it shows get no access to local files beyond the page itself.
#include <QString>
#include <QWebEngineView>

class HTMLViewer : public QWebEngineView {
    Q_OBJECT
public:
    explicit HTMLViewer(QWidget* parent = nullptr);

    // Loads a web address (http, https or about:blank); false, loading nothing, for any other.
    bool LoadURL(const QString& address);
    // Loads a local HTML file.
    void LoadPage(const QString& file);

    // The web address a text names, or an invalid URL when it is not one LoadURL accepts.
    static QUrl webAddress(const QString& address);
    // The address last given to load (url() follows only once loading has begun).
    QUrl requestedUrl() const { return m_requested; }

signals:
    void DocumentComplete(const QString& address);

private:
    QUrl m_requested;
};
