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
#include <QScopeGuard>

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

    // Choosing the language in force from the chooser's list loads it again, and a pick loads
    // another; each translates the main window, whose design captions would then stand for the
    // opposite state. Only opening the list and closing it again loads nothing.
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
        QTRY_VERIFY_WITH_TIMEOUT(chooser->cmbLang->view()->isVisible(), 20000);
        chooser->cmbLang->hidePopup();
        QCoreApplication::processEvents();
        QCOMPARE(f.w->lblBrowse->text(), QStringLiteral("-")); // nothing loaded
        // The language in force chosen from the list: loaded and translated again.
        const int englishRow = chooser->cmbLang->findText(QStringLiteral("English - English"));
        QVERIFY(englishRow >= 0);
        chooser->cmbLang->setCurrentIndex(englishRow);
        emit chooser->cmbLang->activated(englishRow);
        QCOMPARE(f.w->lblBrowse->text(), QStringLiteral("Browse:"));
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

    // Texts the main window composes of its own words, each made again from what it tells when a
    // language is picked in the chooser; with translation switched off (Make File) nothing of the
    // window changes.
    void composedTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("translationOn");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        const QString damaged = " The file is damaged or is not a file of this program (Error 1).";
        const QString beschaedigt = " Die Datei ist beschädigt oder keine Datei dieses Programms (Fehler 1).";
        for (const bool on : {true, false}) {
            const auto row = [on](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QLatin1String(name) + (on ? "" : ", translation off")));
            };
            row("favourite caption") << "cmdFav" << on << "Add to Favorites"
                                     << "Zu Favoriten hinzufügen";
            row("no videos row") << "message row" << on << "No videos found"
                                 << "Keine Videos gefunden";
            row("channel list unread") << "channels" << on << "The channel list could not be read." + damaged
                                       << "Die Senderliste konnte nicht gelesen werden." + beschaedigt;
            row("seen channels unread") << "seen" << on << "Your seen channels could not be read." + damaged
                                        << "Ihre gesehenen Sender konnten nicht gelesen werden." + beschaedigt;
            row("sources unread") << "sources" << on << "The sources of this channel could not be read." + damaged
                                  << "Die Quellen dieses Senders konnten nicht gelesen werden." + beschaedigt;
        }
    }
    void composedTextsFollowTheLanguage()
    {
        QFETCH(QString, text);
        QFETCH(bool, translationOn);
        QFETCH(QString, english);
        QFETCH(QString, german);
        Window f;
        ShippedLanguages languages;
        const auto translationBack = qScopeGuard([] { modLanguages::bNoTrans = false; });
        // A table read that fails from the channel with id 4 on, as a damaged page does; tblData whole.
        const auto damage = [&f](const QString& path, const QString& table) {
            const QString failing = table == QLatin1String("tblData")
                                        ? QStringLiteral("abs(-9223372036854775808)")
                                        : QStringLiteral("case when channel_id >= 0 then abs(-9223372036854775808) "
                                                         "else 1 end");
            return f.db->exec(path, QStringLiteral("alter table %1 rename to %1_kept").arg(table)) &&
                   f.db->exec(path,
                              QStringLiteral("create view %1 as select * from %1_kept where %2").arg(table, failing));
        };
        // Alpha's first source lists a page, which does not come: the listing ends without items.
        QVERIFY(f.db->exec(f.db->dbTV(), "update tblFeeds set feed_list = 1 where feed_id = 11"));
        if (text == QLatin1String("channels"))
            QVERIFY(damage(f.db->dbTV(), "tblChannels"));
        else if (text == QLatin1String("seen"))
            QVERIFY(damage(f.db->dbTVUSER(), "tblData"));
        QVERIFY(f.load(QString(), QString()));
        if (text == QLatin1String("sources"))
            QVERIFY(damage(f.db->dbTV(), "tblFeeds"));
        if (text == QLatin1String("cmdFav") || text == QLatin1String("message row") ||
            text == QLatin1String("sources")) {
            f.select(0);
            QVERIFY(f.waitFor(f.w->ThreadFeed)); // the listing of a page that does not come ends empty
        }
        const auto shown = [&f, &text] {
            if (text == QLatin1String("cmdFav"))
                return f.w->cmdFav->text();
            if (text == QLatin1String("message row"))
                return f.w->lstCamShowsModel->rowCount() == 1
                           ? f.w->lstCamShowsModel->rowAt(0)->cells.value(0)
                           : QStringLiteral("<%1 rows>").arg(f.w->lstCamShowsModel->rowCount());
            return f.w->txtStatus->text();
        };
        QCOMPARE(shown(), english);

        modLanguages::bNoTrans = !translationOn;
        f.w->_mnuChangeLanguages_Action();
        frmLangs* chooser = frmLangs::instance();
        const int row = chooser->cmbLang->findText(QStringLiteral("German - Deutsch"));
        QVERIFY(row >= 0);
        chooser->cmbLang->setCurrentIndex(row);
        emit chooser->cmbLang->activated(row);
        QCOMPARE(modLanguages::getCaption("MSG_FAV01"), QStringLiteral("Zu Favoriten hinzufügen")); // loaded
        QCOMPARE(shown(), translationOn ? german : english);
    }
};

CORVANE_TEST(tst_StateCaptions)
#include "tst_StateCaptions.moc"
