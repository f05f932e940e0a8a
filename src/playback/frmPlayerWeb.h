#pragma once
// The web player window: one HTML viewer filling the window. Pages and the Embedded Media page
// play here.
#include "HTMLViewer.h"
#include "channeldb/clsFeed.h"
#include "platform/SingleWindow.h"

#include <QMainWindow>

class QTimer;
class QWebEngineLoadingInfo;

class frmPlayerWeb : public QMainWindow, public platform::SingleWindow<frmPlayerWeb> {
    Q_OBJECT
public:
    frmPlayerWeb();
    ~frmPlayerWeb() override;

    HTMLViewer* HTMLViewer1;
    QTimer* timLoad; // one reload with escaped blanks, a second after creation

    // The source whose address was loaded directly; null while the Embedded Media page shows.
    clsFeedPtr tempFeed;

    void Event_Open();
    void timLoad_Action();

    // Lets the window system give a new window its final size before anything is sized to it.
    void waitForFinalSize();
    // Shows the Embedded Media page html, the text of file. With the address of the page its
    // media was cut from, the page is shown as part of that page, and the page itself is shown
    // instead when the media turns out not to play.
    void showEmbedPage(const QString& file, const QString& html, const QString& pageUrl);
    // The page shown instead of the Embedded Media page when its media cannot play; empty when
    // there is none or it has been used.
    QString embedFallback() const { return m_fallback; }

signals:
    // The Embedded Media page's media could not play and the whole page was loaded instead.
    void fellBackToPage(const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void checkEmbeddedMedia(quint64 serial, int triesLeft);
    void embeddedMediaState(quint64 serial, int triesLeft, const QString& state);
    void loadingChanged(const QWebEngineLoadingInfo& info);

    QString m_fallback;
    quint64 m_pageSerial = 0; // counts local pages shown, so an old check leaves a new page alone
};
