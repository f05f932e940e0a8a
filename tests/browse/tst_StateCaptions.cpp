// Captions that tell a state (favourite, video favourite, reported) and the category box's first
// row, through a change of language made in the language chooser opened from the main menu.
#include "BrowseWindowFixture.h"
#include "TestRegistry.h"

#include "localization/frmLangs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace browsetest;

namespace {

enum class State { Favorite, NotFavorite, VideoFavorite, VideoNotFavorite, Reported, NotReported, Categories };

// The shipped language files with English loaded, as at start-up; the chooser closed again and
// nothing of German left behind for the next test.
struct ShippedLanguages {
    ShippedLanguages()
    {
        modLanguages::createLanguageFiles();
        modLanguages::aLangList = modLanguages::ListLangs();
        modLanguages::strLang = QStringLiteral("English - English");
        modLanguages::LoadLang(modLanguages::strLang);
    }
    ~ShippedLanguages()
    {
        if (frmLangs::exists())
            frmLangs::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modLanguages::frmCalling = nullptr;
        modLanguages::detail::setLangData({});
    }
};

QString shownCaption(QWidget* control)
{
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->itemText(0);
    return qobject_cast<QAbstractButton*>(control)->text();
}

} // namespace

Q_DECLARE_METATYPE(State)

class tst_StateCaptions : public QObject {
    Q_OBJECT
private slots:
    void captionsFollowTheirStateThroughALanguageChange_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("favourite") << State::Favorite << "cmdFav"
                                   << "Remove Favorite"
                                   << "Favorit entfernen";
        QTest::newRow("not a favourite") << State::NotFavorite << "cmdFav"
                                         << "Add to Favorites"
                                         << "Zu Favoriten hinzufügen";
        QTest::newRow("video favourite") << State::VideoFavorite << "cmdFav1"
                                         << "Remove Favorite"
                                         << "Favorit entfernen";
        QTest::newRow("video not a favourite") << State::VideoNotFavorite << "cmdFav1"
                                               << "Add to Favorites"
                                               << "Zu Favoriten hinzufügen";
        QTest::newRow("reported") << State::Reported << "cmdInactive"
                                  << "Reported"
                                  << "Gemeldet";
        QTest::newRow("not reported") << State::NotReported << "cmdInactive"
                                      << "Report Inactive"
                                      << "Als inaktiv melden";
        QTest::newRow("category box") << State::Categories << "cmbCat"
                                      << "Default"
                                      << "Standard";
    }

    // Opening the chooser's list loads the language in force again, and a pick loads another; each
    // translates the main window, whose design captions would then stand for the opposite state.
    void captionsFollowTheirStateThroughALanguageChange()
    {
        QFETCH(State, state);
        QFETCH(QString, control);
        QFETCH(QString, english);
        QFETCH(QString, german);

        Window f;
        ShippedLanguages languages;
        QVERIFY(f.db->exec(f.db->dbTV(), "update tblFeeds set feed_InputCat=1, feed_catList='News|news,Sport|sport' "
                                         "where feed_id=11"));
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Alpha"));
        switch (state) {
        case State::Favorite:
            QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
            break;
        case State::VideoFavorite:
        case State::VideoNotFavorite:
            f.w->toggleFeedFavorite(state == State::VideoFavorite);
            break;
        case State::Reported:
            QTest::mouseClick(f.w->cmdInactive, Qt::LeftButton);
            break;
        default:
            break;
        }
        QWidget* shown = f.w->findChild<QWidget*>(control);
        QVERIFY(shown);
        QCOMPARE(shownCaption(shown), english);

        // The chooser from the menu; its list opened and closed again, nothing picked.
        f.w->_mnuChangeLanguages_Action();
        QVERIFY(frmLangs::exists());
        frmLangs* chooser = frmLangs::instance();
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser, 20000));
        chooser->cmbLang->lineEdit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(chooser->cmbLang->lineEdit()->hasFocus(), 20000);
        f.w->lblBrowse->setText(QStringLiteral("-"));
        chooser->cmbLang->showPopup();
        QTRY_COMPARE_WITH_TIMEOUT(f.w->lblBrowse->text(), QStringLiteral("Browse:"), 20000); // translated again
        chooser->cmbLang->hidePopup();
        QCOMPARE(shownCaption(shown), english);

        const int row = chooser->cmbLang->findText(QStringLiteral("German - Deutsch"));
        QVERIFY(row >= 0);
        chooser->cmbLang->setCurrentIndex(row);
        emit chooser->cmbLang->activated(row);
        QCOMPARE(f.w->lblBrowse->text(), QStringLiteral("Stöbern:"));
        QCOMPARE(shownCaption(shown), german);

        if (control == QLatin1String("cmdInactive"))
            QCOMPARE(f.w->cmdInactive->isEnabled(), state != State::Reported);
        if (control == QLatin1String("cmdFav")) {
            // The click does what the caption offers.
            const bool before = state == State::Favorite;
            QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
            QCOMPARE(
                f.db->value(f.db->dbTVUSER(), "select channel_favorite from tblChannels where channel_id=1").toBool(),
                !before);
            QCOMPARE(f.w->cmdFav->text(),
                     before ? QStringLiteral("Zu Favoriten hinzufügen") : QStringLiteral("Favorit entfernen"));
        }
    }
};

CORVANE_TEST(tst_StateCaptions)
#include "tst_StateCaptions.moc"
