#pragma once
// The main window: the hub that holds the state the channel list, the episode list, the update,
// the moderation panel and the player choice share, and most routines of those subsystems.
//
// Threads: only the GUI thread touches the controls and the properties below. The three loaders
// are platform::Job members whose bodies run on a worker thread: threadLoad_Run,
// threadLoadLoading_Run and ThreadFeed_Run (marked "worker" below). Each gets its own copy of its
// request as a parameter and may touch nothing of the window (no property, no control, no other
// member) except inside the calls it hands to ctx.post, which run on the GUI thread; its result
// leaves as a value through those calls. Every other member is for the GUI thread only.
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/clsFeed.h"
#include "channeldb/clsVideo.h"
#include "mainwindow/MainControls.h"
#include "platform/Job.h"
#include "platform/SingleWindow.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeView;
class QTreeWidget;
class MenuBar1;
class Toolbar1;
namespace browse {
struct BrowseRequest;
struct HomeRequest;
} // namespace browse

class frmMain : public QMainWindow, public platform::SingleWindow<frmMain>, public channeldb::TVDatabases {
    Q_OBJECT
public:
    // Bodies live in six files; each section below names its file, in this order:
    // src/mainwindow/frmMain.cpp, src/mainwindow/frmMain_admin.cpp, src/browse/frmMain_browse.cpp,
    // src/feeds/frmMain_feeds.cpp, src/playback/PlaybackHost.cpp, src/settings/frmMain_settings.cpp.
    // Members nothing in the program calls are grouped at the end.

    // ======== src/mainwindow/frmMain.cpp: construction; the properties and controls it sets up
    frmMain();
    ~frmMain() override;

    // ---- Properties (GUI thread). dbTV, dbTVUSER and bCreatedNewDB come from TVDatabases.
    clsVideoPtr objCurrentCam;
    QString CamListURL;
    QList<clsVideoPtr> aCams;
    qint32 iSearch = 0;
    qint32 iUpdate = 0;
    bool bCancelUpdate = false;
    QString sCat;
    QString htmlViewerSource;
    QString CamListURLBE;
    QString adminpass;
    clsFeedPtr objCurrentFeed;
    QString CamListURLER;
    bool bFavorite = false;
    QString mSearch;
    QString mCat;
    QList<clsVideoPtr> aCamsLoading;
    bool bHome = true;
    qint32 mFeedi = 0;
    bool bLoading = false;
    QString segLetter = QStringLiteral("A");
    QList<QImage> aPictures;

    // ---- Controls, in construction order; each objectName is its member's name.
    QLabel* txtStatus;
    QTimer* timBanner;
    mainwindow::ImageWell* imgBanner;
    mainwindow::Canvas* Frame1;
    mainwindow::Splitter* WindowSplitter1;
    mainwindow::Canvas* picMain;
    QTreeWidget* lstSource;
    QTextEdit* taDesc;
    QPushButton* cmdPlay;
    QComboBox* cmbCat;
    // A category's name as its source lists it; the row shows a bounded part of it.
    static constexpr int kCategoryNameRole = Qt::UserRole + 1;
    QLineEdit* txtAppSearch;
    QPushButton* cmdGoSearch;
    QTreeView* lstCamShows;
    mainwindow::ItemListModel* lstCamShowsModel;
    QLabel* lblAppSearch;
    QLabel* lblCategory;
    mainwindow::Splitter* WindowSplitter2;
    mainwindow::Canvas* picControls;
    QPushButton* cmdFav;
    QPushButton* cmdInactive;
    mainwindow::Canvas* stars[5];
    mainwindow::Canvas* star(int index) const; // 1 to 5, left to right; null otherwise
    QLabel* StaticText1;
    mainwindow::Canvas* imgShow;
    QLabel* lblName;
    QPushButton* cmdFav1;
    QLabel* lblEpisode;
    mainwindow::Canvas* tabPanel1;
    QLabel* lblSearch;
    QLineEdit* txtSearch;
    QTreeView* lstCams;
    mainwindow::ChannelListModel* lstCamsModel;
    QPushButton* cmdDelSearch;
    QLabel* lblLoading;
    mainwindow::ProgressWheel* pbSearch;
    mainwindow::SegmentedControl* SC1;
    QLabel* lblBrowse;
    platform::Job thrFeed;
    QTimer* timStart;
    platform::Job ThreadFeed;
    platform::Job threadLoad;
    platform::Job threadLoadLoading;
    QGroupBox* adminPanel;
    QPushButton* cmdAdminDB;
    QPushButton* cmdAdminBE;
    QPushButton* cmdAdminBEA;
    QPushButton* cmdAdminER;
    QPushButton* cmdAdminDC;
    QPushButton* cmdAdminVC;
    QPushButton* cmdAdminVC1;
    QPushButton* cmdAdminVC11;
    QPushButton* cmdAdminDF;
    QPushButton* cmdAdminVF;
    QPushButton* cmdAdminVF1;
    QComboBox* cmbCountry;
    QPushButton* cmdAuto;
    QPushButton* PushButton1;
    QTimer* timSearch;
    QProgressBar* pbLoading;
    Toolbar1* tbMain;

    // ---- Menu items of the window's menu bar, by name (null when the bar has none of that name).
    QAction* menuItem(const QString& name) const;
    QAction* mnuHelp() const { return menuItem(QStringLiteral("mnuHelp")); }
    QAction* mnuViewHelp() const { return menuItem(QStringLiteral("mnuViewHelp")); }
    QAction* mnuAbout() const { return menuItem(QStringLiteral("mnuAbout")); }
    QAction* mnuAboutThis() const { return menuItem(QStringLiteral("mnuAboutThis")); }
    QAction* mnuLanguages() const { return menuItem(QStringLiteral("mnuLanguages")); }
    QAction* mnuChangeLanguages() const { return menuItem(QStringLiteral("mnuChangeLanguages")); }
    QAction* EditMenu() const { return menuItem(QStringLiteral("EditMenu")); }
    QAction* EditSelectAll() const { return menuItem(QStringLiteral("EditSelectAll")); }
    QAction* UntitledMenu0() const { return menuItem(QStringLiteral("UntitledMenu0")); }
    QAction* EditClear() const { return menuItem(QStringLiteral("EditClear")); }
    QAction* EditPaste() const { return menuItem(QStringLiteral("EditPaste")); }
    QAction* EditCopy() const { return menuItem(QStringLiteral("EditCopy")); }
    QAction* EditCut() const { return menuItem(QStringLiteral("EditCut")); }
    QAction* UntitledMenu1() const { return menuItem(QStringLiteral("UntitledMenu1")); }
    QAction* EditUndo() const { return menuItem(QStringLiteral("EditUndo")); }
    QAction* FileMenu() const { return menuItem(QStringLiteral("FileMenu")); }
    QAction* FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }
    QAction* mnuProxy() const { return menuItem(QStringLiteral("mnuProxy")); }
    QAction* mnuSetup() const { return menuItem(QStringLiteral("mnuSetup")); }

    // ======== src/mainwindow/frmMain.cpp: construction, opening, menus, forwarded events, view state
    void AddMenuHandlers();

    // ---- Opening and closing
    void Event_Open();
    void Event_Close();
    void showHome(bool) {}
    // Test seam: the marker file looked for by the open handler (empty restores the default).
    static void setAdminMarkerPath(const QString& path);

    // ---- Menu handlers and the window's own control events
    bool _mnuAboutThis_Action();
    bool _mnuChangeLanguages_Action();
    bool _mnuViewHelp_Action();
    bool _mnuQuicktime_Action();
    bool _mnuWMP_Action();
    bool _mnuFlash_Action();
    bool _mnuFlip_Action();
    bool _mnuSetup_Action();
    bool _mnuProxy_Action();
    void timBanner_Action();
    bool imgBanner_MouseDown(int x, int y);
    void WindowSplitter1_Open();
    void WindowSplitter1_SplitterMoved(int a, int b);
    void WindowSplitter2_Open();
    void WindowSplitter2_SplitterMoved(int a, int b);
    void tbMain_Action(QAction* item);

    // ---- Toolbar items by name
    void changeToolbar(const QString& name, bool enabled);
    void enableAllButtons(bool enabled);
    void removeToolbar(const QString& name);

    // ---- View state (GUI thread)
    Q_INVOKABLE void initListColumns(); // also called by translateForm("FRMMAIN")
    // The status line shows what compose makes; a translation of the window asks it again, so the
    // line follows a change of language. An empty compose clears the line.
    void showStatus(std::function<QString()> compose);
    // Makes the texts the window composes itself (the status line, the loading title, the web-site
    // button, the category box's first row) again in the language now loaded, and the captions that
    // tell a state (favourite, video favourite, reported) again from that state; translateForm calls
    // it last.
    Q_INVOKABLE void retranslateTexts();
    void ShowSearch(bool visible);
    void ShowLoading(bool visible);
    void toggleMainSearch(bool enable);
    void toggleSplitterControls();
    void resetCamDisplay();
    void resetProgressBar(bool visible);
    void applyRating(qint32 rating);
    void toggleChannelControls(bool visible, const QString& name, const QString& episode, bool favourite,
                               bool canAddVideo, qint32 rating);
    void toggleChannelFavorite(bool favourite);
    // The report button tells whether the channel shown was reported (disabled then).
    void showReported(bool reported);
    void toggleFeedControls(bool visible, const QString& description, bool hasSearch, bool hasCategories,
                            const QString& catList, bool hasSources);
    void toggleCat(bool show);
    void toggleSearch(bool show);
    void toggleSource(bool show);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QString()> m_statusCompose;
    QString m_statusShown;  // what m_statusCompose made last; another text there is not ours
    QString m_loadingTitle; // the title shown while the home list loads
    // The states the pane's captions tell, kept so a translation can make them again: cmdFav's and
    // cmdFav1's favourite flag (none while the button keeps its design caption), and whether the
    // channel shown was reported.
    std::optional<bool> m_favoriteShown;
    std::optional<bool> m_videoFavoriteShown;
    bool m_reported = false;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void bindEditMenu();
    void layoutListColumns();
    // The marker file whose presence turns the moderation panel on.
    static QString adminMarkerPath();
    void makeRoomForAdminPanel();

public:
    // ======== src/mainwindow/frmMain_admin.cpp: the channel-database update and moderation
    // What every update run needs of this window: its databases, the snapshot to drop, the reload.
    channeldb::UpdateHooks updateHooks();
    // The channel-database update from the service, with the progress window; the moderators'
    // variants below.
    void UpdateNow();
    void UpdateNowBE(const QString& justDefs);
    void UpdateNowER();
    // Counts reports in iUpdate; every tenth (and a forced one) writes the progress window.
    void updateDLStatus(qint32 channels, qint32 feeds, qint32 other, qint32 bytes, bool force);
    void SendData(const QString& channelId, const QString& feedId, const QString& action, const QString& value);
    // The moderation requests; false when the wait was ended before the reply (Escape, the
    // program's end): the moderator stopped it, and nothing more is asked.
    bool validateChannel(bool valid, qint32 channelId);
    bool validateFeed(bool valid, qint32 feedId);
    bool featureChan(bool featured, qint32 channelId);
    bool changeRegion(qint32 feedId, const QString& region);
    void dbOutputAdmin();
    void cmdAdminDB_Action();
    void cmdAdminBE_Action();
    void cmdAdminBEA_Action();
    void cmdAdminER_Action();
    void cmdAdminDC_Action();
    void cmdAdminVC_Action();
    void cmdAdminVC1_Action();
    void cmdAdminVC11_Action();
    void cmdAdminDF_Action();
    void cmdAdminVF_Action();
    void cmdAdminVF1_Action();
    void cmdAuto_Action();
    void PushButton1_Action();

    // ======== src/browse/frmMain_browse.cpp: channel browsing
    void loadCams(const QString& searchText, const QString& category);
    void threadLoad_Run(platform::JobContext& ctx, const browse::BrowseRequest& request); // worker
    // Loads again what the list shows (after an update).
    void reloadCams();
    // The current user changed (dbTVUSER and the channel database's marks are the new user's): the
    // current channel's marks are read anew and the list is loaded again.
    void userSwitched();
    // From now on a copy of the marks that a lock held up reloads the lists once it is made.
    static void followMarksCopies();
    void deleteAllCams();
    QList<QImage> favoriteImages; // appended by addFavoriteImage; nothing reads it
    void deleteAllFavoriteImages();
    // Starts the home-list loader (kill, priority 10, run); the caller checks isRunning first.
    void runThreadLoadLoading();
    void threadLoadLoading_Run(platform::JobContext& ctx, const browse::HomeRequest& request); // worker
    bool isContentRegional();
    QString getLocale();
    void timStart_Action();
    void txtSearch_TextChange();
    bool txtSearch_KeyDown(const QString& key);
    void timSearch_Action();
    void cmdDelSearch_Action();
    void SC1_Action(qint32 index);
    // rowCam: the record of the selected row, which the entry must be (null: any).
    bool setCurrentCam(qint32 rowTag, const clsVideoPtr& rowCam = {});
    void lstCams_Change();
    void cmdFav_Action();
    void cmdInactive_Action();
    void star_MouseEnter(qint32 index);
    void star_MouseExit(qint32 index);
    bool star_MouseDown(qint32 index, qint32 x, qint32 y);
    // Store a favourite mark / rating of the channel in the user database (waiting briefly for a
    // store another writer holds); once stored, the record takes it and the screen shows it: the
    // favourite caption, the list's My Rating cell. False when the store did not take it, which the
    // user was told; record and screen are then left as they were.
    bool SaveFavorite(const clsVideoPtr& channel, bool favorite);
    bool SaveRating(const clsVideoPtr& channel, int rating);
    void cmdFav1_Action();
    QList<clsVideoPtr> aCamCache; // the channel snapshot; nothing fills it but makeCamCache
    void killCamCache();

    // ======== src/feeds/frmMain_feeds.cpp: feeds and episodes
    QString getImageCacheFile(const QString& key);
    // The toolbar icon that stands for a channel type; null for a type outside the five.
    QImage typeIcon(const QString& type) const;
    void getCamImage(const clsVideoPtr& channel);
    bool PopulateFeeds(const clsVideoPtr& channel);
    void displayFeedSources(const clsVideoPtr& channel);
    void displayFeed(qint32 index, bool flag);
    // Ends a running episode listing (what it still posts is dropped) and its pictures still
    // coming; the status line and the progress bar are cleared unless the listing had ended or the
    // channel-list loader owns them.
    void stopFeedListing();
    bool mBSearch = false; // the second argument of the last displayFeed
    // The ThreadFeed generation whose rows are all shown and whose end is told; its pictures may
    // still be coming.
    quint64 feedListed = 0;
    // What one episode listing hands its worker.
    struct FeedRun;
    void ThreadFeed_Run(platform::JobContext& ctx, const FeedRun& run); // worker
    bool lstCamShows_CellBackgroundPaint(QPainter& g, qint32 row, qint32 column, const QRect& cell);
    bool lstCamShows_CellTextPaint(QPainter& g, qint32 row, qint32 column, const QRect& cell);
    // Where an episode list cell's text is drawn, and the text drawn there: names and regions on
    // one line, isolated (platform::shownName); a description keeps its lines.
    static QRect itemTextArea(const QRect& cell);
    static QString itemShownText(const QString& text, qint32 column);
    bool lstCamShows_CellClick(qint32 row, qint32 column, qint32 x, qint32 y);
    void lstCamShows_MouseMove(qint32 x, qint32 y);
    void lstCamShows_MouseEnter();
    void lstCamShows_MouseExit();
    void lstSource_Change();
    void cmbCat_Change();
    bool txtAppSearch_KeyDown(const QString& key);
    void cmdGoSearch_Action();
    void searchNow();

    // ======== src/playback/PlaybackHost.cpp: playback reads and sets these through its host
    // Set while the movie window / the web window (with an Embedded Media page) is open.
    bool bPlayerVideoQTOpen = false;
    bool bPlayerWebOpen = false;

    // ======== src/settings/frmMain_settings.cpp: settings windows
    // Show the preferences window and the content submission window.
    void showSetupWindow();
    void showAddWindow();

    // ======== No caller in the program: kept for completeness and for the tests. Nothing else in
    // the program calls these (those reached only from others in this group count too); each stays
    // in the file its section above names.
    // -- src/mainwindow/frmMain.cpp
    void doInitialLoad() {}
    void resetPictures();
    void deleteAllFeeds(const clsVideoPtr& cam);
    void toggleFeedFavorite(bool favourite);
    // -- src/mainwindow/frmMain_admin.cpp
    // Shift every character code up to 255 by a fixed amount, wrapping within 0-255; decode undoes it.
    static QString Encode(const QString& text);
    static QString decode(const QString& text);
    // -- src/browse/frmMain_browse.cpp
    void addCam(const clsVideoPtr& channel);
    void addCamLoading(const clsVideoPtr& channel);
    void addFavoriteImage(const QImage& picture);
    void displayCams(bool flag); // with flag: initFavoriteCam, then the first entry's items
    void displayCamsLoading(bool flag);
    void makeCamCache();
    void makeCacheCopy(const QString& category, const QString& search);
    void initFavoriteCam();
    // -- src/feeds/frmMain_feeds.cpp (the loaders call the feeds:: and modScrape:: functions directly)
    void loadCachedPicture(const clsFeedPtr& source);  // called by initFavoriteCam only
    void saveImageCacheFile(const clsFeedPtr& source); // called by initFavoriteCam only
    void getFeedImage(const clsFeedPtr& source, qint32 index);
    void getFeedImages(const clsFeedPtr& source);
    void downloadFeedPicture(const clsFeedPtr& source);
    QStringList returnHTMLRSSData(const QString& source, const QString& rules, qint32 count, const QString& baseURL);
    void matchItem(QStringList& items, const QString& patterns);
    QString fixNames2(const QString& name);
    void loadFeedNoThread();
    void displayAllVideoFeeds();
    // -- src/playback/PlaybackHost.cpp: the body of thrFeed, which nothing starts.
    void thrFeed_Run(platform::JobContext& ctx);
};
