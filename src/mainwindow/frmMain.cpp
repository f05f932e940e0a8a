/*
 * Builds and drives the main window. A toolbar and the shared menu bar sit on top, and the upper
 * pane holds the channel list with its letter bar and search. Below a splitter are the channel
 * controls on the left and the source pane on the right, with its episode list, categories and
 * description. The constructor places every control at design coordinates with lock flags, binds
 * menu items by object name and registers the panes with both splitters. Event_Open checks for the
 * admin marker, opens the channel databases, trims the toolbar and starts the loaders and the
 * start timer. The toggle methods show and hide panes, rearrange the source pane around what is
 * present, and clear the current channel or source when its pane goes. Texts built from language
 * keys are kept together with the state behind them, so retranslateTexts can rebuild them in
 * another language.
 */
#include "frmMain.h"

#include "MenuBar1.h"
#include "Toolbar1.h"
#include "app/App.h"
#include "app/Resources.h"
#include "app/modHalvern.h"
#include "app/modProgramSpecific.h"
#include "app/modTessaly.h"
#include "channeldb/Moderation.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/modLanguages.h"
#include "localization/modProgramSpecific_lang.h"
#include "mainwindow/modMainForm.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "platform/OutsideText.h"
#include "platform/RegularFile.h"
#include "platform/SpellChecker.h"
#include "settings/frmAdd.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <iterator>

using namespace mainwindow;

namespace {

// Nine entries, one for each channel-list column, which layoutListColumns passes to columnWidths
// with the viewport's width. The fifth entry, 0, belongs to column 4, which the list hides.
const char* const kCamsWidths = "25*,5*,20*,5*,0,5*,5*,30*,5*";
// Five entries, one for each episode-list column, mixing pixel counts, percentages and star shares
// for columnWidths.
const char* const kCamShowsWidths = "120,48,20%,*,10%";

// Set by setAdminMarkerPath. While it is empty, adminMarkerPath falls back to the program folder.
QString s_markerPath;

// The episode list's cells are painted by the window's paint handlers when they take them.
class CamShowsDelegate : public QStyledItemDelegate {
public:
    // The window is not owned by the delegate. The delegate's parent is the list, which lies
    // inside the window, so the delegate goes before the window does.
    CamShowsDelegate(frmMain* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Each paint handler gets its own saved painter state, so a pen, brush or clip set for the
        // background cannot leak into the text pass or into the default painting.
        painter->save();
        const bool background =
            m_window->lstCamShows_CellBackgroundPaint(*painter, index.row(), index.column(), option.rect);
        painter->restore();
        painter->save();
        const bool text = m_window->lstCamShows_CellTextPaint(*painter, index.row(), index.column(), option.rect);
        painter->restore();
        // The default painting runs only when neither handler took the cell; once either one
        // paints, the whole cell is theirs.
        if (!background && !text)
            QStyledItemDelegate::paint(painter, option, index);
    }
    // A text the row's height cuts off can be read whole as the cell's tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (!event || !view || event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The tooltip test measures the text the cell shows (after itemShownText) in the area
        // itemTextArea leaves, so it matches what was painted.
        const QString text = frmMain::itemShownText(index.data(Qt::DisplayRole).toString(), index.column());
        const QRect area = frmMain::itemTextArea(option.rect);
        // The height bound of 100000 lets word wrap run freely, so the height returned is what the
        // whole text needs. For example, text that wraps to two lines in a one-line cell gives a
        // height above area.height().
        const QRect needed = option.fontMetrics.boundingRect(QRect(area.topLeft(), QSize(area.width(), 100000)),
                                                             Qt::AlignLeft | Qt::TextWordWrap, text);
        if (!text.isEmpty() && (needed.height() > area.height() || needed.width() > area.width())) {
            // Names and descriptions come from pages: shown as text, never laid out as markup.
            QToolTip::showText(event->globalPos(), platform::plainToolTip(text), view->viewport(), option.rect);
            return true;
        }
        // A text that fits gets no tooltip: any tip still showing is hidden, and returning true
        // keeps the base delegate from showing its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    frmMain* m_window;
};

template <class Label = QLabel>
Label* makeLabel(QWidget* parent, const char* name, const char* text, Qt::Alignment align = Qt::AlignLeft)
{
    // Label is QLabel by default. OneLineLabel is passed for the channel and episode name lines.
    auto* l = new Label(parent);
    l->setText(QLatin1String(text));
    l->setTextFormat(Qt::PlainText); // channel and episode names come from the catalogue and pages
    l->setObjectName(QLatin1String(name));
    // Vertical centring is always added to whatever horizontal alignment is passed in.
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption)
{
    // Captions in other languages can be longer than the design's buttons.
    auto* b = new FittingButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QTimer* makeTimer(QObject* parent, const char* name, int period)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    // The period is in milliseconds. The timer is not started here: each timer is started, or set
    // to single shot, by the code that needs it.
    t->setInterval(period);
    return t;
}

Canvas* makeCanvas(QWidget* parent, const char* name)
{
    auto* c = new Canvas(parent);
    c->setObjectName(QLatin1String(name));
    // NoFocus keeps the canvases, the panes and the rating stars among them, out of keyboard focus
    // and the tab order.
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QTreeView* makeListView(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* v = new QTreeView(parent);
    v->setObjectName(QLatin1String(name));
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setDragEnabled(false);
    v->setSortingEnabled(false);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->header()->setStretchLastSection(false);
    v->header()->setSectionResizeMode(QHeaderView::Interactive);
    // A minimum section size of 0 lets a column be sized to zero width, as the 0 entry in
    // kCamsWidths asks.
    v->header()->setMinimumSectionSize(0);
    // A heading or cell longer than its column is cut with an ellipsis; its tooltip holds it whole.
    v->header()->setTextElideMode(Qt::ElideRight);
    v->setTextElideMode(Qt::ElideRight);
    // The episode list replaces this delegate with CamShowsDelegate right after it is made.
    v->setItemDelegate(new ElidedTipDelegate(v));
    return v;
}

QString loadingTitle()
{
    // The loading title is the program title, " - " and the loading message for key MSG_LOADING04.
    // The message is passed to captionOr together with an English text.
    return modHalvern::hvProgramTitle + QStringLiteral(" - ") +
           platform::shownTitle(modLanguages::captionOr(
               QStringLiteral("MSG_LOADING04"),
               QStringLiteral("Displaying Featured and Favorite channels while the main channel list loads")));
}

QString keyText(const QKeyEvent* e)
{
    // Return and Enter are given fixed one-character texts, 13 and 3, so the key handlers can tell
    // the two keys apart. Every other key passes its own text, which may be empty.
    if (e->key() == Qt::Key_Return)
        return QString(QChar(13));
    if (e->key() == Qt::Key_Enter)
        return QString(QChar(3));
    return e->text();
}

} // namespace

// ---------------------------------------------------------------- construction

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    // The three update addresses all start with the channel-database address and differ only in
    // the page name.
    CamListURL = modHalvern::hvChannelDBURL + QStringLiteral("/asp/getupdate2.asp");
    CamListURLBE = modHalvern::hvChannelDBURL + QStringLiteral("/asp/getupdateBE.asp");
    CamListURLER = modHalvern::hvChannelDBURL + QStringLiteral("/asp/getupdateER.asp");
    thrFeed.setObjectName(QStringLiteral("thrFeed"));
    ThreadFeed.setObjectName(QStringLiteral("ThreadFeed"));
    threadLoad.setObjectName(QStringLiteral("threadLoad"));
    threadLoadLoading.setObjectName(QStringLiteral("threadLoadLoading"));

    // The order matters. AddMenuHandlers needs the menu bar that Layout installs, and the two
    // splitter setups need the panes that CreateControls makes.
    Layout();
    CreateControls();
    AddMenuHandlers();
    WindowSplitter1_Open();
    WindowSplitter2_Open();

    // A function is registered, not a fixed list, so each window is fetched through its instance()
    // every time translation runs.
    modProgramSpecific::setTranslationWindows([] {
        QList<QPair<QWidget*, QString>> windows;
        // Each window is paired with its form key, the same kind of name frmAbout passes to
        // translateForm as FRMABOUT.
        windows.append({frmMain::instance(), QStringLiteral("FRMMAIN")});
        windows.append({frmAdd::instance(), QStringLiteral("FRMADD")});
        windows.append({frmUpdate::instance(), QStringLiteral("FRMUPDATE")});
        windows.append({frmSetup::instance(), QStringLiteral("FRMSETUP")});
        windows.append({frmLocation::instance(), QStringLiteral("FRMLOCATION")});
        return windows;
    });
}

frmMain::~frmMain()
{
    // The loaders must not outlive what their posted results refer to.
    thrFeed.kill();
    ThreadFeed.kill();
    threadLoad.kill();
    threadLoadLoading.kill();
}

void frmMain::Layout()
{
    // setMenuBar makes this window the bar's owner. Destroying the window destroys the bar, and
    // MenuBar1::instance() then builds a new one for the next window.
    setMenuBar(MenuBar1::instance());
    MenuBar1::instance()->setVisible(true);
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void frmMain::CreateControls()
{
    auto* client = new Canvas(this);
    client->setObjectName(QStringLiteral("frmMainClient"));
    client->setProperty("designRoot", true);
    client->resize(1108, 660);
    client->relayout();
    setCentralWidget(client);

    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    // Each single-line label is fitted to its font's line height only once all three creation
    // steps have made every one of them.
    for (QLabel* line :
         {txtStatus, lblAppSearch, lblCategory, StaticText1, lblName, lblEpisode, lblSearch, lblLoading, lblBrowse})
        fitLineHeight(line);
    // The default size is the content's: the menu bar and the toolbar come on top of it.
    resize(1108, 660);
    if (layout()) {
        layout()->activate();
        // The central area comes out shorter by what the menu bar and the toolbar take, and the
        // window grows by that much so the content keeps its 660 design height. For example, bars
        // taking 60 leave the client 600 high, and the window becomes 720 high.
        resize(1108, 660 + qMax(0, 660 - client->height()));
        layout()->activate(); // a window not shown yet lays out only when asked
    }
    // Column widths follow the viewports' final widths, so they are laid out only after the
    // window's size is settled.
    layoutListColumns();
}

void frmMain::_CreateControls0()
{
    QWidget* client = centralWidget();

    txtStatus = makeLabel(client, "txtStatus", "");
    txtStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    txtStatus->setProperty("holdsData", true); // a translation of the window leaves it to showStatus
    place(txtStatus, 0, 642, 1108, 18, LockLeft | LockRight | LockBottom);

    // Once started, it ticks every second into timBanner_Action, which hands each tick to
    // modMainForm's banner handling.
    timBanner = makeTimer(this, "timBanner", 1000);
    connect(timBanner, &QTimer::timeout, this, &frmMain::timBanner_Action);

    imgBanner = new ImageWell(client);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setProperty("picture", true); // its picture arrives later; translation leaves it alone
    place(imgBanner, 661, 14, 25, 25, LockNone);
    imgBanner->hide();
    connect(imgBanner, &ImageWell::mouseDown, this, &frmMain::imgBanner_MouseDown);

    Frame1 = makeCanvas(client, "Frame1");
    place(Frame1, 0, 0, 1108, 640, LockLeft | LockTop | LockRight | LockBottom);

    WindowSplitter1 = new Splitter(true, Frame1);
    WindowSplitter1->setObjectName(QStringLiteral("WindowSplitter1"));
    place(WindowSplitter1, 0, 279, 1108, 14, LockLeft | LockRight);
    // With MinBeforeArea 0 the upper pane may close completely, while the lower panes keep at
    // least 225. makeRoomForAdminPanel can raise that minimum but never lowers it.
    WindowSplitter1->MinBeforeArea = 0;
    WindowSplitter1->MinAfterArea = 225;
    WindowSplitter1->DockBefore = true;
    WindowSplitter1->DockBeforeSize = 40;
    // The channel list and the lower panes share the window's height as the bar divides it.
    WindowSplitter1->KeepShare = true;
    WindowSplitter1->hide();
    connect(WindowSplitter1, &Splitter::SplitterMoved, this, &frmMain::WindowSplitter1_SplitterMoved);

    picMain = makeCanvas(Frame1, "picMain");
    place(picMain, 253, 295, 855, 345, LockLeft | LockTop | LockRight | LockBottom);
    // Hidden at first; toggleFeedControls shows it when a source is shown.
    picMain->hide();

    lstSource = new QTreeWidget(picMain);
    lstSource->setObjectName(QStringLiteral("lstSource"));
    lstSource->setColumnCount(1);
    lstSource->setRootIsDecorated(false);
    lstSource->setUniformRowHeights(true);
    lstSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstSource->header()->setStretchLastSection(true);
    lstSource->header()->setSectionsMovable(false);
    place(lstSource, 262, 444, 133, 196, LockLeft | LockTop | LockBottom);
    lstSource->hide();
    lstSource->setItemDelegate(new ElidedTipDelegate(lstSource)); // source names come from the catalogue
    connect(lstSource, &QTreeWidget::currentItemChanged, this, [this] { lstSource_Change(); });

    taDesc = new QTextEdit(picMain);
    taDesc->setObjectName(QStringLiteral("taDesc"));
    taDesc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    taDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(taDesc, 262, 377, 826, 60, LockLeft | LockRight);
    // The language is asked for at each check through the lambda, so a change of strLang reaches
    // the spell checker without attaching it again.
    platform::attachSpellChecker(taDesc, [] { return modLanguages::strLang; });

    cmdPlay = makeButton(picMain, "cmdPlay", "");
    // The play picture is optional. If the resource is null, the button keeps its empty caption
    // and has no icon; otherwise the icon is shown at the picture's own size.
    if (!v_1_07071().isNull()) {
        cmdPlay->setIcon(QIcon(v_1_07071()));
        cmdPlay->setIconSize(v_1_07071().size());
    }
    place(cmdPlay, 262, 305, 133, 60, LockNone);
    cmdPlay->hide();

    cmbCat = new QComboBox(picMain);
    cmbCat->setObjectName(QStringLiteral("cmbCat"));
    place(cmbCat, 374, 305, 714, 20, LockLeft | LockRight);
    cmbCat->hide();
    // activated fires only on a user's choice. The clearing and filling done in toggleCat and
    // toggleFeedControls therefore never run cmbCat_Change.
    connect(cmbCat, &QComboBox::activated, this, [this] { cmbCat_Change(); });

    txtAppSearch = new QLineEdit(picMain);
    txtAppSearch->setObjectName(QStringLiteral("txtAppSearch"));
    place(txtAppSearch, 374, 337, 622, 22, LockLeft | LockRight);
    txtAppSearch->hide();
    // Key presses go first to this window's eventFilter, which hands them to txtAppSearch_KeyDown.
    txtAppSearch->installEventFilter(this);

    cmdGoSearch = makeButton(picMain, "cmdGoSearch", "Go");
    place(cmdGoSearch, 1008, 336, 80, 22, LockRight);
    cmdGoSearch->hide();
    connect(cmdGoSearch, &QPushButton::clicked, this, &frmMain::cmdGoSearch_Action);

    lstCamShowsModel = new ItemListModel(this);
    lstCamShows = makeListView(picMain, "lstCamShows", lstCamShowsModel);
    lstCamShows->setItemDelegate(new CamShowsDelegate(this, lstCamShows));
    lstCamShows->setMouseTracking(true);
    // The filter on the viewport sees mouse presses, moves, enters and leaves over the rows. The
    // filter on the view itself sees its resizes, which re-lay the columns.
    lstCamShows->viewport()->installEventFilter(this);
    lstCamShows->installEventFilter(this);
    place(lstCamShows, 413, 444, 675, 196, LockLeft | LockTop | LockRight | LockBottom);
    lstCamShows->hide();

    lblAppSearch = makeLabel(picMain, "lblAppSearch", "Search:", Qt::AlignRight);
    QFont bold = lblAppSearch->font();
    bold.setBold(true);
    lblAppSearch->setFont(bold);
    place(lblAppSearch, 262, 339, 100, 20, LockNone);
    lblAppSearch->hide();

    lblCategory = makeLabel(picMain, "lblCategory", "Category:", Qt::AlignRight);
    lblCategory->setFont(bold);
    place(lblCategory, 262, 307, 100, 20, LockNone);
    lblCategory->hide();

    WindowSplitter2 = new Splitter(false, Frame1);
    WindowSplitter2->setObjectName(QStringLiteral("WindowSplitter2"));
    place(WindowSplitter2, 236, 295, 14, 345, LockTop | LockBottom);
    WindowSplitter2->MinBeforeArea = 0;
    WindowSplitter2->MinAfterArea = 35;
    WindowSplitter2->DockBefore = true;
    WindowSplitter2->DockBeforeSize = 40;
    WindowSplitter2->hide();
    connect(WindowSplitter2, &Splitter::SplitterMoved, this, &frmMain::WindowSplitter2_SplitterMoved);

    picControls = makeCanvas(Frame1, "picControls");
    place(picControls, 0, 295, 231, 345, LockTop | LockBottom);
    picControls->hide();

    cmdFav = makeButton(picControls, "cmdFav", "Add Channel to Favorites");
    place(cmdFav, 9, 387, 215, 22, LockNone);
    connect(cmdFav, &QPushButton::clicked, this, &frmMain::cmdFav_Action);

    cmdInactive = makeButton(picControls, "cmdInactive", "Report Inactive");
    place(cmdInactive, 9, 444, 215, 22, LockNone);
    connect(cmdInactive, &QPushButton::clicked, this, &frmMain::cmdInactive_Action);

    // Left edges of the five rating stars, from left to right.
    const int starLefts[5] = {91, 118, 146, 174, 200};
    for (int i = 0; i < 5; ++i) {
        Canvas* s = makeCanvas(picControls, "star");
        // Stars are numbered 1 to 5, as star() and applyRating expect. Each star's handlers
        // capture the same number.
        s->setProperty("index", i + 1);
        // Every star starts with the picture that applyRating uses for stars above the rating.
        s->setBackdrop(v_1_0501BW());
        place(s, starLefts[i], 358, 24, 24, LockNone);
        const int index = i + 1;
        connect(s, &Canvas::mouseDown, this, [this, index](int x, int y) { star_MouseDown(index, x, y); });
        connect(s, &Canvas::mouseEnter, this, [this, index] { star_MouseEnter(index); });
        connect(s, &Canvas::mouseExit, this, [this, index] { star_MouseExit(index); });
        stars[i] = s;
    }

    StaticText1 = makeLabel(picControls, "StaticText1", "Rate:", Qt::AlignRight);
    place(StaticText1, 9, 358, 70, 20, LockNone);

    imgShow = makeCanvas(picControls, "imgShow");
    // The channel picture was fitted to the pane when it came; a splitter move or a resize must not
    // distort it.
    imgShow->setBackdropKeepsAspect(true);
    place(imgShow, 9, 476, 215, 164, LockLeft | LockTop | LockRight | LockBottom);

    // The pane has room for one line of each: a longer name is cut there and shows whole in the
    // label's tooltip.
    lblName = makeLabel<OneLineLabel>(picControls, "lblName", "Show Name");
    lblName->setProperty("holdsData", true); // the channel's name, whatever the language
    QFont big = lblName->font();
    // The episode line gets the same 12-point size as the name, but not the bold.
    big.setPointSize(12);
    {
        QFont f = big;
        f.setBold(true);
        lblName->setFont(f);
    }
    place(lblName, 9, 306, 215, 17, LockLeft | LockRight);

    cmdFav1 = makeButton(picControls, "cmdFav1", "Add Video to Favorites");
    // It stays disabled until toggleChannelControls passes canAddVideo.
    cmdFav1->setEnabled(false);
    place(cmdFav1, 9, 415, 215, 22, LockNone);
    connect(cmdFav1, &QPushButton::clicked, this, &frmMain::cmdFav1_Action);

    lblEpisode = makeLabel<OneLineLabel>(picControls, "lblEpisode", "");
    lblEpisode->setProperty("holdsData", true);
    lblEpisode->setFont(big);
    place(lblEpisode, 9, 329, 215, 17, LockLeft | LockRight);
}

void frmMain::_CreateControls1()
{
    tabPanel1 = makeCanvas(Frame1, "tabPanel1");
    place(tabPanel1, 0, 0, 1108, 277, LockLeft | LockTop | LockRight);

    lblSearch = makeLabel(tabPanel1, "lblSearch", "Search:", Qt::AlignRight);
    place(lblSearch, 9, 8, 153, 20, LockNone);

    txtSearch = new QLineEdit(tabPanel1);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    // Disabled until toggleMainSearch enables it, together with cmdDelSearch.
    txtSearch->setEnabled(false);
    place(txtSearch, 174, 6, 873, 22, LockLeft | LockRight);
    txtSearch->installEventFilter(this);
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearch_TextChange(); });

    lstCamsModel = new ChannelListModel(this);
    lstCams = makeListView(tabPanel1, "lstCams", lstCamsModel);
    lstCams->installEventFilter(this);
    place(lstCams, 9, 73, 1079, 197, LockLeft | LockTop | LockRight | LockBottom);
    // Column 4 stays hidden; its entry in kCamsWidths is 0.
    lstCams->header()->setSectionHidden(4, true);
    // The selection, not the current row: a mouse press moves the current row before it selects.
    connect(lstCams->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { lstCams_Change(); });

    cmdDelSearch = makeButton(tabPanel1, "cmdDelSearch", "X");
    cmdDelSearch->setEnabled(false);
    place(cmdDelSearch, 1056, 6, 32, 22, LockRight);
    connect(cmdDelSearch, &QPushButton::clicked, this, &frmMain::cmdDelSearch_Action);

    lblLoading = makeLabel(tabPanel1, "lblLoading",
                           "While the main channel list is loading you can view your Favorite and Featured channels "
                           "from the Home section.");
    lblLoading->setAttribute(Qt::WA_TranslucentBackground);
    place(lblLoading, 43, 8, 1045, 26, LockLeft | LockTop | LockRight);

    pbSearch = new ProgressWheel(tabPanel1);
    pbSearch->setObjectName(QStringLiteral("pbSearch"));
    place(pbSearch, 9, 14, 16, 16, LockLeft | LockTop);

    SC1 = new SegmentedControl(tabPanel1);
    SC1->setObjectName(QStringLiteral("SC1"));
    place(SC1, 174, 37, 914, 24, LockLeft | LockTop | LockRight);
    // This gives 28 segments: A to Z at indices 0 to 25, "#" at 26 and "All" at 27. The last one
    // is renamed by initListColumns in the user's language.
    for (char c = 'A'; c <= 'Z'; ++c)
        SC1->addSegment(QString(QChar(c)), 28);
    SC1->addSegment(QStringLiteral("#"), 28);
    SC1->addSegment(QStringLiteral("All"), 28);
    SC1->SizeToFit();
    connect(SC1, &SegmentedControl::Action, this, &frmMain::SC1_Action);
    SC1->setCurrentIndex(0); // segLetter starts on "A"

    lblBrowse = makeLabel(tabPanel1, "lblBrowse", "Browse:", Qt::AlignRight);
    place(lblBrowse, 9, 39, 153, 20, LockLeft | LockTop);

    // Event_Open makes this timer single-shot and starts it, so timStart_Action runs once, 500 ms
    // after the window opens.
    timStart = makeTimer(this, "timStart", 500);
    connect(timStart, &QTimer::timeout, this, &frmMain::timStart_Action);

    adminPanel = new QGroupBox(QStringLiteral("AdminPanel"), Frame1);
    adminPanel->setObjectName(QStringLiteral("adminPanel"));
    // It stays at the foot of the channel pane, whatever the window's height (Event_Open makes
    // room for it there).
    place(adminPanel, 9, 523, 215, 105, LockLeft | LockBottom);
    adminPanel->hide();

    struct AdminButton {
        QPushButton** member;
        const char* name;
        const char* caption;
        int x, y, w, h;
        void (frmMain::*handler)();
    };
    // Each row names the member to fill, its design rectangle and its click handler, so the one
    // loop below creates all eleven admin buttons.
    const AdminButton admin[] = {
        {&cmdAdminDB, "cmdAdminDB", "Reset DB", 17, 535, 52, 22, &frmMain::cmdAdminDB_Action},
        {&cmdAdminBE, "cmdAdminBE", "BE Update", 17, 558, 52, 22, &frmMain::cmdAdminBE_Action},
        {&cmdAdminBEA, "cmdAdminBEA", "Data Update", 69, 558, 53, 22, &frmMain::cmdAdminBEA_Action},
        {&cmdAdminER, "cmdAdminER", "Load Errors", 69, 535, 53, 22, &frmMain::cmdAdminER_Action},
        {&cmdAdminDC, "cmdAdminDC", "Decline Chan", 9, 606, 70, 22, &frmMain::cmdAdminDC_Action},
        {&cmdAdminVC, "cmdAdminVC", "Verify Chan", 9, 582, 70, 22, &frmMain::cmdAdminVC_Action},
        {&cmdAdminVC1, "cmdAdminVC1", "Featured", 125, 534, 42, 22, &frmMain::cmdAdminVC1_Action},
        {&cmdAdminVC11, "cmdAdminVC11", "Unfeatured", 125, 556, 42, 22, &frmMain::cmdAdminVC11_Action},
        {&cmdAdminDF, "cmdAdminDF", "Decline Feed", 81, 606, 70, 22, &frmMain::cmdAdminDF_Action},
        {&cmdAdminVF, "cmdAdminVF", "Verify Feed", 81, 582, 70, 22, &frmMain::cmdAdminVF_Action},
        {&cmdAdminVF1, "cmdAdminVF1", "Change Region", 155, 582, 63, 22, &frmMain::cmdAdminVF1_Action},
    };
    for (const AdminButton& b : admin) {
        *b.member = makeButton(adminPanel, b.name, b.caption);
        place(*b.member, b.x, b.y, b.w, b.h, LockLeft | LockTop);
        // The handler is a member-function pointer taken from the table. clicked's bool argument
        // is dropped, because none of the handlers takes one.
        connect(*b.member, &QPushButton::clicked, this, b.handler);
    }

    cmbCountry = new QComboBox(adminPanel);
    cmbCountry->setObjectName(QStringLiteral("cmbCountry"));
    // The region list fills the box, and the first region is selected.
    cmbCountry->addItems(modProgramSpecific::regionList());
    cmbCountry->setCurrentIndex(0);
    place(cmbCountry, 174, 558, 44, 20, LockLeft | LockTop);

    cmdAuto = makeButton(adminPanel, "cmdAuto", "Au");
    place(cmdAuto, 194, 535, 20, 22, LockLeft | LockTop);
    connect(cmdAuto, &QPushButton::clicked, this, &frmMain::cmdAuto_Action);

    PushButton1 = makeButton(adminPanel, "PushButton1", "Out Admin");
    place(PushButton1, 155, 605, 63, 18, LockLeft | LockTop);
    connect(PushButton1, &QPushButton::clicked, this, &frmMain::PushButton1_Action);

    // A 250 ms timer for the search; it is not started here.
    timSearch = makeTimer(this, "timSearch", 250);
    connect(timSearch, &QTimer::timeout, this, &frmMain::timSearch_Action);
}

void frmMain::_CreateControls2()
{
    // The progress bar is placed on the client area itself, not inside one of the panes.
    pbLoading = new QProgressBar(centralWidget());
    pbLoading->setObjectName(QStringLiteral("pbLoading"));
    pbLoading->setRange(0, 100);
    pbLoading->setValue(0);
    place(pbLoading, 262, 640, 826, 20, LockLeft | LockRight | LockBottom);
    pbLoading->hide();

    tbMain = new Toolbar1(this);
    addToolBar(Qt::TopToolBarArea, tbMain);
    // Each toolbar item's click reaches tbMain_Action with its action.
    connect(tbMain, &QToolBar::actionTriggered, this, &frmMain::tbMain_Action);
}

void frmMain::AddMenuHandlers()
{
    struct Binding {
        const char* name;
        bool (frmMain::*handler)();
    };
    const Binding bindings[] = {
        {"mnuAboutThis", &frmMain::_mnuAboutThis_Action},
        {"mnuChangeLanguages", &frmMain::_mnuChangeLanguages_Action},
        {"mnuViewHelp", &frmMain::_mnuViewHelp_Action},
        {"mnuQuicktime", &frmMain::_mnuQuicktime_Action},
        {"mnuWMP", &frmMain::_mnuWMP_Action},
        {"mnuFlash", &frmMain::_mnuFlash_Action},
        {"mnuFlip", &frmMain::_mnuFlip_Action},
        {"mnuSetup", &frmMain::_mnuSetup_Action},
        {"mnuProxy", &frmMain::_mnuProxy_Action},
    };
    // The bar is shared by every main window there has been: each binds its own handlers and
    // drops them when it goes.
    for (const Binding& b : bindings) {
        // A name that itemNamed does not find gives null, and that binding is skipped without a
        // connection.
        if (QAction* item = menuItem(QLatin1String(b.name))) {
            auto handler = b.handler;
            // Passing this window as the context object is what removes the connection when the
            // window is destroyed, while the shared bar lives on.
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
    }
    // Quit ends the program through App, not just this window.
    if (QAction* quit = menuItem(QStringLiteral("FileQuit")))
        connect(quit, &QAction::triggered, this, [] { App::quitProgram(); });
    bindEditMenu();
}

// The platform's text controls do the standard editing commands; the Edit items pass the
// command on to the focused one.
void frmMain::bindEditMenu()
{
    const std::pair<const char*, const char*> commands[] = {
        {"EditUndo", "undo"},   {"EditCut", "cut"},   {"EditCopy", "copy"},
        {"EditPaste", "paste"}, {"EditClear", "del"}, {"EditSelectAll", "selectAll"},
    };
    for (const auto& [name, slot] : commands) {
        QAction* item = menuItem(QLatin1String(name));
        if (!item)
            continue;
        // The slot name is copied into a QByteArray that the lambda keeps, because the table is
        // local to this call.
        const QByteArray method(slot);
        connect(item, &QAction::triggered, this, [method] {
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                return;
            // For a focused QTextEdit, Delete removes the selection through its cursor instead of
            // invoking a method named del.
            if (auto* edit = qobject_cast<QTextEdit*>(focus); edit && method == "del") {
                edit->textCursor().removeSelectedText();
                return;
            }
            // invokeMethod by name reaches only slots and invokable methods. A focused widget that
            // has none of that name leaves the command undone, and invokeMethod returns false.
            QMetaObject::invokeMethod(focus, method.constData());
        });
    }
}

QAction* frmMain::menuItem(const QString& name) const
{
    // The bar is taken from this window, not from MenuBar1::instance(). A window whose menu widget
    // is not a MenuBar1 gets null for every name.
    auto* bar = qobject_cast<MenuBar1*>(menuWidget());
    return bar ? bar->itemNamed(name) : nullptr;
}

Canvas* frmMain::star(int index) const
{
    // Stars are numbered from 1, so index 1 is stars[0]. Any index outside 1 to 5 gives null.
    return index >= 1 && index <= 5 ? stars[index - 1] : nullptr;
}

// ---------------------------------------------------------------- opening and closing

QString frmMain::adminMarkerPath()
{
    // The administrator's marker file lives in the program folder.
    if (!s_markerPath.isEmpty())
        return s_markerPath;
    // With no path set, the marker is a fixed file name in the program folder.
    return modTessaly::programFolder() + QStringLiteral("/zelbaradmin.txt");
}

void frmMain::setAdminMarkerPath(const QString& path)
{
    s_markerPath = path;
}

void frmMain::Event_Open()
{
    // A marker that cannot be read (a FIFO in its place among them) counts as none.
    QFile marker;
    // A readable marker shows the admin panel, makes room for it and shrinks the channel list by
    // the panel's height. The moderation password is then read from the opened file. Without a
    // marker the panel is hidden and any password is cleared.
    if (platform::openRegularFile(marker, adminMarkerPath())) {
        adminPanel->show();
        makeRoomForAdminPanel();
        // For example, a list 197 high and a panel 105 high leave the list 92 high.
        lstCams->resize(lstCams->width(), lstCams->height() - adminPanel->height());
        adminpass = channeldb::moderationPassword(marker);
    } else {
        adminPanel->hide();
        adminpass.clear();
    }
    modProgramSpecific::showSegment(false);
    setWindowState(windowState() | Qt::WindowMaximized);
    modMainForm::handleFormOpen();

    dbCreateDBTV(false);
    // The user's marks database is opened under the saved currUser preference, with "Default"
    // passed for when none is saved.
    dbCreateDBTVUser(modTessaly::getPrefsData(QStringLiteral("currUser"), QStringLiteral("Default")));
    // Also when the channel database was not new: it may still hold the marks of another user (the
    // current user changed while it was not running, or the preferences were lost).
    followMarksCopies();
    MarkFavorites();

    // For one program name, the Radio and Add items are taken off the toolbar. An app-store build
    // loses Add as well; removing an item already gone does nothing.
    if (modHalvern::hvProgName.compare(QLatin1String("Sorvatel"), Qt::CaseInsensitive) == 0) {
        removeToolbar(QStringLiteral("tiRadio"));
        removeToolbar(QStringLiteral("tiAdd"));
    }
    if (modHalvern::hvAppStore)
        removeToolbar(QStringLiteral("tiAdd"));
    // After the home view is shown, every item that enableAllButtons lists is disabled. Home and
    // the website item are not in that list, so they stay usable.
    showHome(true);
    enableAllButtons(false);

    // A loader still running is not started a second time. Otherwise, search is hidden, the
    // loading bar and message are shown, and the title is set to the loading text. That text is
    // kept so retranslateTexts can recognise the title later.
    if (!threadLoadLoading.isRunning()) {
        ShowSearch(false);
        ShowLoading(true);
        m_loadingTitle = loadingTitle();
        setWindowTitle(m_loadingTitle);
        runThreadLoadLoading();
    }
    // The start timer fires once, 500 ms later, into timStart_Action.
    timStart->setSingleShot(true);
    timStart->start();
}

void frmMain::makeRoomForAdminPanel()
{
    // The panel lies at the foot of the channel pane: the picture ends above it, the pane's own
    // buttons and some of the picture stay above it however far the splitter is dragged, and it is
    // never wider than the pane.
    constexpr int gap = 4;
    constexpr int leastPicture = 40;
    const int paneBottom = picControls->y() + picControls->height();
    // The panel's top is measured on Frame1; subtracting the pane's top gives a row inside
    // picControls. For example, a panel top at 523 and a pane top at 295 make the picture end
    // before row 519 of the pane, 4 above the panel.
    const int pictureBottom = adminPanel->y() - gap - picControls->y();
    QRect picture = imgShow->geometry();
    // The picture's bottom moves up to that line, but never above the picture's own top, so the
    // height never goes negative.
    picture.setBottom(qMax(picture.top(), pictureBottom - 1));
    setGeometryOf(imgShow, picture);
    const int barToPane = picControls->y() - (WindowSplitter1->y() + WindowSplitter1->height());
    // The clear height inside the pane reaches down to whichever is lower: the bottom of the
    // Report Inactive button, or 40 rows into the picture.
    const int above = qMax(cmdInactive->geometry().bottom() + 1, imgShow->y() + leastPicture);
    // The splitter's lower minimum becomes the gap from the bar to the pane, plus that clear
    // height, the 4 gap and the panel's height inside the pane. It changes only if this is larger
    // than the current minimum, so a drag cannot push the panel over the buttons.
    WindowSplitter1->MinAfterArea =
        qMax(WindowSplitter1->MinAfterArea, barToPane + above + gap + (paneBottom - adminPanel->y()));
    const int designWidth = adminPanel->width();
    auto fitWidth = [this, designWidth] {
        // The room runs from the panel's left edge to the pane's right edge, less 7, and qBound
        // keeps the width between 0 and the design width. For example, a pane ending at 231 with
        // the panel at 9 gives 215, the design width.
        const int room = picControls->x() + picControls->width() - adminPanel->x() - 7;
        adminPanel->resize(qBound(0, room, designWidth), adminPanel->height());
    };
    // The width is fitted again each time picControls lays out, for instance after a splitter drag
    // narrows it. With adminPanel as the context object, the connection goes when the panel does.
    connect(picControls, &Canvas::laidOut, adminPanel, fitWidth);
    fitWidth();
}

void frmMain::Event_Close()
{
    modProgramSpecific::eventFormUnload();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The close is accepted before the unload work runs, so Event_Close cannot refuse it.
    event->accept();
    Event_Close();
}

// ---------------------------------------------------------------- menus and forwarded events

bool frmMain::_mnuAboutThis_Action()
{
    // Most menu handlers pass their item's name to modMainForm's global menu handling; only
    // Preferences opens the setup window here. Every one of them returns true.
    modMainForm::handleMenuGlobal(QStringLiteral("mnuAboutThis"));
    return true;
}

bool frmMain::_mnuChangeLanguages_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuChangeLanguages"));
    return true;
}

bool frmMain::_mnuViewHelp_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuViewHelp"));
    return true;
}

bool frmMain::_mnuQuicktime_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuQuicktime"));
    return true;
}

bool frmMain::_mnuWMP_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuWMP"));
    return true;
}

bool frmMain::_mnuFlash_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuFlash"));
    return true;
}

bool frmMain::_mnuFlip_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuFlip"));
    return true;
}

bool frmMain::_mnuSetup_Action()
{
    showSetupWindow();
    return true;
}

bool frmMain::_mnuProxy_Action()
{
    modMainForm::handleMenuGlobal(QStringLiteral("mnuProxy"));
    return true;
}

void frmMain::timBanner_Action()
{
    modMainForm::handleTimBanner();
}

bool frmMain::imgBanner_MouseDown(int, int)
{
    modMainForm::handleBannerMousedown();
    return false;
}

void frmMain::WindowSplitter1_Open()
{
    // tabPanel1 is registered with true, and the lower panes, the second splitter among them, with
    // false. This first bar sits between the upper pane and all of these.
    WindowSplitter1->AddControl(tabPanel1, true);
    WindowSplitter1->AddControl(picMain, false);
    WindowSplitter1->AddControl(WindowSplitter2, false);
    WindowSplitter1->AddControl(picControls, false);
}

void frmMain::WindowSplitter1_SplitterMoved(int, int)
{
    // A splitter move only asks the window for a repaint here.
    update();
}

void frmMain::WindowSplitter2_Open()
{
    // Here picControls is registered with true and picMain with false, matching the vertical bar
    // between them.
    WindowSplitter2->AddControl(picControls, true);
    WindowSplitter2->AddControl(picMain, false);
}

void frmMain::WindowSplitter2_SplitterMoved(int, int)
{
    update();
}

void frmMain::tbMain_Action(QAction* item)
{
    // Only the item's objectName is passed on to modMainForm, so that name is what tells the
    // toolbar items apart. A null action is ignored.
    if (item)
        modMainForm::handleTbMainClickGlobal(item->objectName());
}

// ---------------------------------------------------------------- toolbar items by name

void frmMain::changeToolbar(const QString& name, bool enabled)
{
    // Every toolbar among the window's children is searched, comparing names without regard to
    // case; separators are skipped and an empty name matches nothing.
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->objectName().compare(name, Qt::CaseInsensitive) == 0 && !name.isEmpty())
                a->setEnabled(enabled);
}

void frmMain::enableAllButtons(bool enabled)
{
    // Home and the website item are not listed, so enableAllButtons leaves them as they are.
    static const char* const names[] = {"tiAll",       "tiTV",       "tiStreams", "tiVideo",  "tiRadio",   "tiApps",
                                        "tiFavorites", "tiFeatured", "tiAdd",     "tiUpdate", "tiSettings"};
    for (const char* n : names)
        changeToolbar(QLatin1String(n), enabled);
}

void frmMain::removeToolbar(const QString& name)
{
    if (name.isEmpty())
        return;
    // removeAction takes the item off the bar without deleting it, so the matching Toolbar1 member
    // still points at a live action.
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->objectName().compare(name, Qt::CaseInsensitive) == 0)
                bar->removeAction(a);
}

// ---------------------------------------------------------------- view state

void frmMain::initListColumns()
{
    // Headings and the letter bar's word come from language files: each on one line, as a title.
    auto heading = [](QAbstractItemModel* model, int column, const char* key) {
        model->setHeaderData(column, Qt::Horizontal,
                             platform::shownTitle(modLanguages::getCaption(QLatin1String(key))));
    };
    const char* const cams[] = {"MSG_COL01", "MSG_COL02", "MSG_COL03", "MSG_COL04", "MSG_COL05",
                                "MSG_COL06", "MSG_COL07", "MSG_COL08", "MSG_COL09"};
    // Each static_assert ties a key list to its model's column count, so a column added without a
    // heading key stops the build.
    static_assert(std::size(cams) == ChannelColumn::Count);
    for (int c = 0; c < ChannelColumn::Count; ++c)
        heading(lstCamsModel, c, cams[c]);
    lstCamsModel->setYesText(modLanguages::getCaption(QStringLiteral("MSG_YES")));
    layoutListColumns(); // headings of another language may need other widths
    // MSG_COL01 serves as the heading of both the channel list's first column and the episode
    // list's third.
    const char* const shows[] = {"MSG_COL13", "MSG_COL14", "MSG_COL01", "MSG_COL10", "MSG_COL12"};
    static_assert(std::size(shows) == ItemColumn::Count);
    for (int c = 0; c < ItemColumn::Count; ++c)
        heading(lstCamShowsModel, c, shows[c]);
    lstSource->setHeaderLabels({platform::shownTitle(modLanguages::getCaption(QStringLiteral("MSG_COL11")))});
    // The letter bar's last segment is a word, not a letter.
    if (QAbstractButton* all = SC1->segment(SC1->segmentCount() - 1))
        all->setText(platform::shownTitle(modLanguages::captionOr(QStringLiteral("MSG_ALL"), QStringLiteral("All"))));
}

void frmMain::showStatus(std::function<QString()> compose)
{
    m_statusCompose = std::move(compose);
    // The composer is kept so retranslateTexts can build the line again in a new language. An
    // empty function shows an empty line.
    m_statusShown = m_statusCompose ? m_statusCompose() : QString();
    txtStatus->setText(m_statusShown);
}

void frmMain::retranslateTexts()
{
    // A text another part of the program put on the line since (a play's wait) is its own to
    // restore; only what showStatus put there is made again.
    if (m_statusCompose && txtStatus->text() == m_statusShown) {
        m_statusShown = m_statusCompose();
        txtStatus->setText(m_statusShown);
    }
    // The title is rebuilt only while it still reads as the loading title, so a title set since
    // then is left alone.
    if (!m_loadingTitle.isEmpty() && windowTitle() == m_loadingTitle) {
        m_loadingTitle = loadingTitle();
        setWindowTitle(m_loadingTitle);
    }
    modMainForm::translateWebsiteButton(this);
    // A translation puts the design caption back on these buttons; what they tell comes from the
    // state they show, so a click never finds the opposite of what it offers.
    if (m_favoriteShown)
        toggleChannelFavorite(objCurrentCam ? objCurrentCam->Favorite : *m_favoriteShown);
    // As with the channel button just above, where the current channel's own Favorite flag wins
    // over the remembered state, the video button is captioned again from the state it last
    // showed. A button never captioned by its toggle is left alone.
    if (m_videoFavoriteShown)
        toggleFeedFavorite(*m_videoFavoriteShown);
    showReported(m_reported);
    lstCamShowsModel->setMessageText(modLanguages::getCaption(QStringLiteral("MSG_EPISODES02")));
    // Item 0 carries true as data only when toggleFeedControls added the default entry, so only
    // that entry is retranslated.
    if (cmbCat->count() > 0 && cmbCat->itemData(0).toBool())
        cmbCat->setItemText(0, modLanguages::getCaption(QStringLiteral("MSG_DEFAULT")));
}

void frmMain::layoutListColumns()
{
    QList<int> cams = columnWidths(QLatin1String(kCamsWidths), lstCams->viewport()->width());
    // The rating column holds its heading in the user's language and a rating of "10.0"; what it
    // needs beyond its share comes out of the details column.
    const int rating = std::max(lstCams->header()->sectionSizeHint(ChannelColumn::Rating),
                                lstCams->fontMetrics().horizontalAdvance(QStringLiteral("10.0")) + 12);
    // The rating column needs whichever is larger: its heading's size hint, or the width of "10.0"
    // plus 12. The size check makes sure both the rating and details entries exist.
    if (cams.size() > ChannelColumn::Details && cams.at(ChannelColumn::Rating) < rating) {
        const int extra =
            std::min(rating - cams.at(ChannelColumn::Rating), std::max(0, cams.at(ChannelColumn::Details) - 40));
        cams[ChannelColumn::Rating] += extra;
        cams[ChannelColumn::Details] -= extra;
    }
    // Every column except the favourites column gets its computed width; the favourites column
    // keeps the width it has.
    for (int c = 0; c < cams.size(); ++c)
        if (c != ChannelColumn::Favorites)
            lstCams->header()->resizeSection(c, cams.at(c));
    const QList<int> shows = columnWidths(QLatin1String(kCamShowsWidths), lstCamShows->viewport()->width());
    for (int c = 0; c < shows.size(); ++c)
        lstCamShows->header()->resizeSection(c, shows.at(c));
}

void frmMain::ShowSearch(bool visible)
{
    lblSearch->setVisible(visible);
    txtSearch->setVisible(visible);
    cmdDelSearch->setVisible(visible);
}

void frmMain::ShowLoading(bool visible)
{
    pbLoading->setVisible(visible);
    lblLoading->setVisible(visible);
}

void frmMain::toggleMainSearch(bool enable)
{
    txtSearch->setEnabled(enable);
    cmdDelSearch->setEnabled(enable);
}

void frmMain::toggleSplitterControls()
{
    const bool both = !picControls->isHidden() && !picMain->isHidden();
    // The horizontal bar always shows; the vertical bar shows only while both lower panes do.
    WindowSplitter1->setVisible(true);
    WindowSplitter2->setVisible(both);
}

void frmMain::resetCamDisplay()
{
    // A listing still running would fill the emptied list again.
    stopFeedListing();
    cmdFav1->setEnabled(false);
    lblEpisode->clear();
    lstCamShowsModel->clear();
}

void frmMain::resetProgressBar(bool visible)
{
    pbLoading->setValue(0);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    pbLoading->setMaximum(0);
    pbLoading->setVisible(visible);
}

void frmMain::resetPictures()
{
    // Every slot of aPictures becomes a null image; the number of slots stays the same.
    for (QImage& p : aPictures)
        p = QImage();
}

void frmMain::deleteAllFeeds(const clsVideoPtr& cam)
{
    // A null channel skips the clearing, but the current feed is dropped in every case.
    if (cam)
        cam->Feeds.clear();
    objCurrentFeed.reset();
}

void frmMain::applyRating(qint32 rating)
{
    // A rating outside 0 to 5 leaves the stars unchanged. For example, a rating of 3 gives stars 1
    // to 3 the rated picture and stars 4 and 5 the unrated one, and 0 makes all five unrated.
    if (rating < 0 || rating > 5)
        return;
    for (int i = 1; i <= 5; ++i)
        star(i)->setBackdrop(i <= rating ? v_1_05011() : v_1_0501BW());
}

void frmMain::toggleChannelControls(bool visible, const QString& name, const QString& episode, bool, bool canAddVideo,
                                    qint32 rating)
{
    picControls->setVisible(visible);
    if (!visible) {
        // No channel is shown any more: nothing may act on it or its sources, and its listing
        // must not write into the window or make its source current again; what of the listing
        // had come already goes with it.
        objCurrentCam.reset();
        objCurrentFeed.reset();
        stopFeedListing();
        imgShow->setBackdrop(QPixmap());
        showReported(false);
        lblEpisode->clear();
        lstCamShowsModel->clear();
    } else {
        // One line each, cut where the pane ends; the tooltip shows the whole name.
        if (!name.isEmpty())
            lblName->setText(platform::shownCutLine(name));
        // An empty name leaves the previous name in place, while the episode line is always
        // replaced.
        lblEpisode->setText(platform::shownCutLine(episode));
        cmdFav1->setEnabled(canAddVideo);
        applyRating(rating);
    }
    toggleSplitterControls();
}

void frmMain::toggleChannelFavorite(bool favourite)
{
    m_favoriteShown = favourite;
    // MSG_FAV02 is the caption when the channel already is a favourite, MSG_FAV01 otherwise. The
    // state is kept for retranslateTexts.
    cmdFav->setText(modLanguages::getCaption(favourite ? QStringLiteral("MSG_FAV02") : QStringLiteral("MSG_FAV01")));
}

void frmMain::toggleFeedFavorite(bool favourite)
{
    m_videoFavoriteShown = favourite;
    cmdFav1->setText(modLanguages::getCaption(favourite ? QStringLiteral("MSG_FAV02") : QStringLiteral("MSG_FAV01")));
}

void frmMain::showReported(bool reported)
{
    m_reported = reported;
    cmdInactive->setText(
        modLanguages::getCaption(reported ? QStringLiteral("MSG_REPORTED") : QStringLiteral("MSG_REPORT")));
    // A reported channel cannot be reported again: the button stays disabled for as long as it is
    // marked reported.
    cmdInactive->setEnabled(!reported);
}

void frmMain::toggleFeedControls(bool visible, const QString& description, bool hasSearch, bool hasCategories,
                                 const QString& catList, bool hasSources)
{
    picMain->setVisible(visible);
    // Categories and search are set whether or not the pane is shown, because both move taDesc.
    toggleCat(hasCategories);
    // toggleSearch runs after toggleCat, so its placement of taDesc is the one that stays.
    toggleSearch(hasSearch);
    if (!visible) {
        // The source is no longer shown: the moderation buttons and a late listing leave it alone.
        objCurrentFeed.reset();
        stopFeedListing();
        cmbCat->clear();
        taDesc->clear();
    } else {
        // A category list without a comma adds no rows at all, so the box stays empty.
        if (hasCategories && catList.contains(QLatin1Char(','))) {
            // The row is known by its data, not by its text, which follows the language.
            const QString def = modLanguages::getCaption(QStringLiteral("MSG_DEFAULT"));
            cmbCat->addItem(def, true);
            // The default row is the current one.
            cmbCat->setCurrentIndex(cmbCat->count() - 1);
            for (const QString& entry : catList.split(QLatin1Char(','))) {
                // Each entry has the form name|rest. Only the part before the bar is shown, and it
                // is kept under kCategoryNameRole; entries without a bar are skipped. For example,
                // "News|12,Sport|7" gives the rows Default, News and Sport.
                const qsizetype bar = entry.indexOf(QLatin1Char('|'));
                if (bar >= 0) {
                    cmbCat->addItem(platform::shownTitle(entry.left(bar)));
                    cmbCat->setItemData(cmbCat->count() - 1, entry.left(bar), kCategoryNameRole);
                }
            }
        }
        taDesc->setPlainText(platform::shownInArea(description)); // from the catalogue
        toggleSource(hasSources);
    }
    lstCamShows->setVisible(visible);
    toggleSplitterControls();
}

void frmMain::toggleCat(bool show)
{
    // The position 14 below the play button is where the description goes, 64 high, when
    // categories show. Without categories it stays there if the app search shows, and otherwise
    // moves up to the play button's top and grows to 130.
    const int below = cmdPlay->y() + cmdPlay->height() + 14;
    if (show) {
        lblCategory->show();
        cmbCat->show();
        cmbCat->clear();
        taDesc->setGeometry(taDesc->x(), below, taDesc->width(), 64);
    } else {
        if (!txtAppSearch->isHidden())
            taDesc->setGeometry(taDesc->x(), below, taDesc->width(), 64);
        else
            taDesc->setGeometry(taDesc->x(), cmdPlay->y(), taDesc->width(), 130);
        lblCategory->hide();
        cmbCat->hide();
    }
}

void frmMain::toggleSearch(bool show)
{
    if (show) {
        lblAppSearch->show();
        txtAppSearch->clear();
        txtAppSearch->show();
        cmdGoSearch->show();
        taDesc->setGeometry(taDesc->x(), cmdPlay->y() + cmdPlay->height() + 14, taDesc->width(), 64);
    } else {
        // While categories are still shown, the description starts at the app-search row and is
        // 100 high.
        if (!cmbCat->isHidden())
            taDesc->setGeometry(taDesc->x(), txtAppSearch->y(), taDesc->width(), 100);
        else
            taDesc->setGeometry(taDesc->x(), cmdPlay->y(), taDesc->width(), 130);
        lblAppSearch->hide();
        txtAppSearch->clear();
        txtAppSearch->hide();
        cmdGoSearch->hide();
    }
}

void frmMain::toggleSource(bool show)
{
    lstSource->setVisible(show);
    // With sources, the episode list starts 20 to the right of the source list and narrows by that
    // list's width. Without them, it starts at the source list's left edge and takes the pane's
    // width less 34.
    if (show)
        lstCamShows->setGeometry(lstSource->x() + lstSource->width() + 20, lstCamShows->y(),
                                 picMain->width() - 34 - lstSource->width(), lstCamShows->height());
    else
        lstCamShows->setGeometry(lstSource->x(), lstCamShows->y(), picMain->width() - 34, lstCamShows->height());
}

// ---------------------------------------------------------------- control events

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == txtSearch || watched == txtAppSearch)) {
        const QString key = keyText(static_cast<QKeyEvent*>(event));
        // A key handler returning true consumes the key, so the line edit never sees it.
        const bool handled = watched == txtSearch ? txtSearch_KeyDown(key) : txtAppSearch_KeyDown(key);
        if (handled)
            return true;
    } else if (type == QEvent::Resize && (watched == lstCams || watched == lstCamShows)) {
        // The columns are laid out on the next turn of the event loop, once the view has finished
        // resizing its viewport.
        QTimer::singleShot(0, this, [this] { layoutListColumns(); });
    } else if (watched == lstCamShows->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            const QModelIndex index = lstCamShows->indexAt(pos);
            if (index.isValid()) {
                const QRect cell = lstCamShows->visualRect(index);
                // The coordinates passed are relative to the cell: the press minus the cell's
                // top-left corner. For example, a press at (130, 45) in a cell at (120, 40) passes
                // (10, 5).
                if (lstCamShows_CellClick(index.row(), index.column(), pos.x() - cell.x(), pos.y() - cell.y()))
                    return true;
            }
        } else if (type == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            lstCamShows_MouseMove(pos.x(), pos.y());
        } else if (type == QEvent::Enter) {
            lstCamShows_MouseEnter();
        } else if (type == QEvent::Leave) {
            lstCamShows_MouseExit();
        }
    }
    // Every event not consumed above, including the key presses the handlers leave, continues to
    // QMainWindow's filter.
    return QMainWindow::eventFilter(watched, event);
}
