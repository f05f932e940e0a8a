// Window translation: titles, captions and menu texts looked up under the window's form key.
#include "LangText.h"
#include "app/modHalvern.h"
#include "modLanguages.h"
#include "platform/OutsideText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMovie>
#include <QPicture>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace modLanguages {

using namespace detail;

namespace detail {

QString controlKey(const QString& formKey, const QWidget* control)
{
    QString key = formKey + QLatin1Char('_') + control->objectName();
    const QVariant index = control->property("index");
    if (index.isValid() && index.toInt() > 0)
        key += QString::number(index.toInt());
    return key;
}

QString actionName(const QAction* action)
{
    if (action->menu() && !action->menu()->objectName().isEmpty())
        return action->menu()->objectName();
    return action->objectName();
}

QMenuBar* menuBarOf(QWidget* window)
{
    // QMainWindow::menuBar() would create a bar; only an existing one is used.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return qobject_cast<QMenuBar*>(main->menuWidget());
    return window->findChild<QMenuBar*>();
}

} // namespace detail

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void translateTabs(QTabWidget* tabs, const QString& formKey)
{
    for (int p = 0; p < tabs->count(); ++p) {
        const QString text = getCaption(formKey + QLatin1Char('_') + tabs->objectName() + QString::number(p));
        if (!text.isEmpty())
            tabs->setTabText(p, platform::shownTitle(text));
    }
}

void translateToolbar(QToolBar* bar, const QString& formKey)
{
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || a->objectName().isEmpty() || qobject_cast<QWidgetAction*>(a))
            continue;
        const QString text = getCaption(formKey + QLatin1Char('_') + a->objectName());
        if (!text.isEmpty())
            a->setText(platform::shownTitle(text));
    }
}

// A label that shows a picture (or is marked as a picture well whose picture comes later).
bool isPictureLabel(const QLabel* label)
{
    return !label->pixmap().isNull() || !label->picture().isNull() || label->movie() ||
           label->property("picture").toBool();
}

// A control that shows data (a channel's name, the status line, a count) rather than a caption,
// marked by the dynamic property holdsData: a translation would put its design caption in place
// of the data.
bool holdsData(const QWidget* control)
{
    return control->property("holdsData").toBool();
}

// A caption comes from a language file, the translation service's text: shown as text, never as
// markup; a label that wraps shows it bounded as a message box would (its long runs cut), a caption on
// one line (a button, a group's title, a label that does not wrap) at most as long as a title, so no
// caption widens its window past the screen.
void translateControlText(QWidget* w, const QString& text)
{
    if (holdsData(w))
        return;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A picture well is a label too; text would replace its picture.
        if (!isPictureLabel(label)) {
            label->setTextFormat(Qt::PlainText);
            label->setText(label->wordWrap() ? platform::shownInLabel(text) : platform::shownTitle(text));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A tool button that shows an action takes its text from that action.
        auto* tool = qobject_cast<QToolButton*>(w);
        if (!tool || !tool->defaultAction())
            button->setText(platform::shownTitle(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(platform::shownTitle(text));
    }
}

void translateMenus(QMenuBar* bar, const QString& formKey)
{
    for (QAction* top : bar->actions()) {
        if (top->isSeparator())
            continue;
        const QString name = actionName(top);
        if (!name.isEmpty()) {
            const QString text = getCaption(formKey + QLatin1Char('_') + name);
            if (!text.isEmpty())
                top->setText(platform::shownTitle(text));
        }
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        for (QAction* item : menu->actions()) {
            const QString itemName = actionName(item);
            if (item->isSeparator() || itemName.isEmpty())
                continue;
            const QString text = getCaption(formKey + QLatin1Char('_') + itemName);
            if (!text.isEmpty())
                item->setText(platform::shownTitle(text));
        }
    }
}

bool declares(const QObject* object, const char* signature)
{
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

// The main window sets its list headings in its slot initListColumns().
void refreshMainListColumns(QWidget* window)
{
    QObject* target = nullptr;
    if (declares(window, "initListColumns()")) {
        target = window;
    } else {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmMain") && declares(w, "initListColumns()")) {
                target = w;
                break;
            }
        }
    }
    if (target)
        QMetaObject::invokeMethod(target, "initListColumns", Qt::DirectConnection);
}

// A window that composes texts of its own from messages and data (a status line that counts what
// it loaded) makes them again in the language now loaded, in its slot retranslateTexts().
void refreshComposedTexts(QWidget* window)
{
    if (declares(window, "retranslateTexts()"))
        QMetaObject::invokeMethod(window, "retranslateTexts", Qt::DirectConnection);
}

// The form key a window was translated under, kept on the window.
const char* const kFormKey = "corvaneFormKey";

} // namespace

void translateForm(QWidget* window, const QString& formKey)
{
    if (!window)
        return;
    window->setProperty(kFormKey, formKey);
    const bool isMain = sameText(formKey, QStringLiteral("FRMMAIN"));
    if (!bNoTrans) {
        hvCaptionLocal = getCaption(QStringLiteral("HVPROGNAME"));
        if (!hvCaptionLocal.isEmpty() && modHalvern::hvCustID == 6 && isMain)
            window->setWindowTitle(platform::shownTitle(hvCaptionLocal));

        const QString title = getCaption(formKey + QStringLiteral("_CAPTION"));
        if (!title.trimmed().isEmpty())
            window->setWindowTitle(platform::shownTitle(title));

        const QList<QWidget*> controls = window->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (w->objectName().isEmpty())
                continue;
            if (auto* tabs = qobject_cast<QTabWidget*>(w))
                translateTabs(tabs, formKey);
            else if (auto* bar = qobject_cast<QToolBar*>(w))
                translateToolbar(bar, formKey);
            const QString text = getCaption(controlKey(formKey, w));
            if (!text.isEmpty())
                translateControlText(w, text);
        }

        if (QMenuBar* bar = menuBarOf(window))
            translateMenus(bar, formKey);
        // Texts the window composes of messages follow the language too; with translation off
        // the window keeps every text as it stands.
        refreshComposedTexts(window);
    }
    if (isMain)
        refreshMainListColumns(window);
}

void translateOpenWindows(const QList<QWidget*>& done)
{
    // The translation of one window may close or open another: the list is held by QPointer.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!done.contains(w) && !w->property(kFormKey).toString().isEmpty())
            open << w;
    for (const QPointer<QWidget>& w : std::as_const(open))
        if (w)
            translateForm(w, w->property(kFormKey).toString());
}

} // namespace modLanguages
