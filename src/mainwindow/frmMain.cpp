#include "frmMain.h"

#include "app/modDoHalvern.h"
#include "app/modHalvern.h"
#include "app/modProgramSpecific.h"
#include "app/showWindow.h"
#include "localization/modLanguages.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeWidget>

namespace {
QTreeWidget* makeList(QWidget* parent, const char* name, int columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    return list;
}

void setHeadings(QTreeWidget* list, std::initializer_list<const char*> keys)
{
    QStringList headings;
    for (const char* key : keys)
        headings << modLanguages::getCaption(QLatin1String(key));
    list->setHeaderLabels(headings);
}
} // namespace

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    resize(900, 600);

    MenuBar1 = new QMenuBar(this);
    MenuBar1->setObjectName(QStringLiteral("MenuBar1"));
    setMenuBar(MenuBar1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    lstCams = makeList(split, "lstCams", 9);
    auto* right = new QSplitter(Qt::Vertical, split);
    lstSource = makeList(right, "lstSource", 1);
    lstCamShows = makeList(right, "lstCamShows", 5);
    right->setStretchFactor(1, 3);
    setCentralWidget(split);
    centreOnMainScreen(this);
}

void frmMain::Event_Open()
{
    if (!modLanguages::bNoTrans)
        modLanguages::translateForm(this, QStringLiteral("FRMMAIN"));
    initListColumns();
    setWindowTitle(modHalvern::hvProgramTitle.isEmpty() ? modHalvern::hvProgName : modHalvern::hvProgramTitle);
    modDoHalvern::doCustomChanges();
}

void frmMain::initListColumns()
{
    setHeadings(lstCams, {"MSG_COL01", "MSG_COL02", "MSG_COL03", "MSG_COL04", "MSG_COL05", "MSG_COL06", "MSG_COL07",
                          "MSG_COL08", "MSG_COL09"});
    setHeadings(lstCamShows, {"MSG_COL13", "MSG_COL14", "MSG_COL01", "MSG_COL10", "MSG_COL12"});
    setHeadings(lstSource, {"MSG_COL11"});
}

void frmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    modProgramSpecific::eventFormUnload();
}
