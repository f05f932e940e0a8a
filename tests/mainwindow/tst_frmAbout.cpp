/*
 * Tests the about window through its single instance. init saves the brand globals and the
 * language code and puts probe values in their place. cleanup closes any open window, waits until
 * none exists and restores the saved values, so each test builds its window afresh from the values
 * it set. Texts are read by object name from the labels of the current instance, so values changed
 * before the first lookup are the ones the window shows.
 */
#include "DialogRecorder.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmAbout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

// The about window's texts come from the brand values, the version and the chosen language.
class tst_frmAbout : public QObject {
    Q_OBJECT
    QString m_name, m_company, m_caption, m_url, m_short;

    // Calls instance(), which builds the window when none exists, so the first lookup in a test
    // fixes the texts from the brand and language values set before it.
    static QString text(const char* name)
    {
        auto* label = frmAbout::instance()->findChild<QLabel*>(QLatin1String(name));
        // An absent label reads as "<missing>", which no expected value equals, so it is never
        // confused with a label that is present but empty.
        return label ? label->text() : QStringLiteral("<missing>");
    }

private slots:
    // Probe brand values make the checks independent of the real ones; the saved copies go back in
    // cleanup.
    void init()
    {
        using namespace modHalvern;
        m_name = hvProgName;
        m_company = hvCompany;
        m_caption = hvWebsiteCaption;
        m_url = hvWebsiteURL;
        m_short = modLanguages::strLangShort;
        hvProgName = QStringLiteral("Probe TV");
        hvCompany = QStringLiteral("Probe Works");
        hvWebsiteCaption = QStringLiteral("probe.example");
        hvWebsiteURL = QStringLiteral("http://probe.example/?r=s");
    }
    void cleanup()
    {
        if (frmAbout::exists())
            frmAbout::instance()->close();
        // Closing need not end the window at once: polling until exists() is false makes the next
        // test's instance() build a new window.
        QTRY_VERIFY(!frmAbout::exists());
        using namespace modHalvern;
        hvProgName = m_name;
        hvCompany = m_company;
        hvWebsiteCaption = m_caption;
        hvWebsiteURL = m_url;
        modLanguages::strLangShort = m_short;
        modLanguages::bNoTrans = false;
        // Empty language data leaves the labels at their English texts, as showsBrandAndVersion
        // expects.
        modLanguages::detail::setLangData({});
    }

    void showsBrandAndVersion()
    {
        modLanguages::detail::setLangData({});
        frmAbout* w = frmAbout::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Probe TV"));
        QCOMPARE(text("txtProgramName"), QStringLiteral("Probe TV"));
        // The version row shows major.minor from the build's version macros.
        QCOMPARE(text("txtVersion"), QStringLiteral("%1.%2").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
        QCOMPARE(text("txtOwner"), QStringLiteral("Probe Works"));
        QCOMPARE(text("txtWebsite"), QStringLiteral("probe.example"));
        QCOMPARE(text("lblVersion"), QStringLiteral("Version:"));
        QCOMPARE(text("lblOwner"), QStringLiteral("Owner:"));
        QCOMPARE(text("lblWebsite"), QStringLiteral("Website:"));
        QCOMPARE(w->minimumSize(), QSize(501, 232));
    }

    void emptyBrandValuesLeaveRowsEmpty()
    {
        modHalvern::hvCompany.clear();
        modHalvern::hvWebsiteCaption.clear();
        // A cleared brand value leaves its row's text empty, while the row's label keeps its text.
        QCOMPARE(text("txtOwner"), QString());
        QCOMPARE(text("txtWebsite"), QString());
        QCOMPARE(text("lblOwner"), QStringLiteral("Owner:"));
    }

    void translatedUnlessTranslationIsOff_data()
    {
        QTest::addColumn<bool>("noTrans");
        QTest::newRow("translated") << false;
        QTest::newRow("translation off") << true;
    }
    void translatedUnlessTranslationIsOff()
    {
        QFETCH(bool, noTrans);
        modLanguages::bNoTrans = noTrans;
        // The caption entry holds only blanks, and the label entry is a translation; with bNoTrans
        // set, the label keeps "Version:".
        modLanguages::detail::setLangData({QStringLiteral("<FRMABOUT_CAPTION>   </FRMABOUT_CAPTION>"),
                                           QStringLiteral("<FRMABOUT_LBLVERSION>Fassung:</FRMABOUT_LBLVERSION>")});
        QCOMPARE(frmAbout::instance()->windowTitle(), QStringLiteral("Probe TV")); // a blank title is no title
        QCOMPARE(text("lblVersion"), noTrans ? QStringLiteral("Version:") : QStringLiteral("Fassung:"));
    }

    void websiteClickOpensTheSite_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("langShort");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("opened");
        QTest::newRow("english") << "probe.example"
                                 << "en"
                                 << "http://probe.example/?r=s"
                                 << "http://probe.example/?r=s";
        // An empty caption still leaves a clickable row that opens the address.
        QTest::newRow("empty line still opens") << ""
                                                << "en"
                                                << "http://probe.example/?r=s"
                                                << "http://probe.example/?r=s";
        // For a language other than "en" the opened address is the site with "#googtrans/en/" and
        // the language code appended, so "de" gives ".../#googtrans/en/de".
        QTest::newRow("translated page") << "x"
                                         << "de"
                                         << "http://www.tessaly.example/"
                                         << "http://www.tessaly.example/#googtrans/en/de";
    }
    void websiteClickOpensTheSite()
    {
        QFETCH(QString, caption);
        QFETCH(QString, langShort);
        QFETCH(QString, site);
        QFETCH(QString, opened);
        modHalvern::hvWebsiteCaption = caption;
        modHalvern::hvWebsiteURL = site;
        modLanguages::strLangShort = langShort;
        // The recorder's opened list gets each address the click asks to open; exactly one is
        // expected.
        testsupport::DialogRecorder dialogs;
        frmAbout* w = frmAbout::instance();
        w->show();
        // The click lands two pixels in, inside the row even when its caption is empty.
        QTest::mouseClick(w->txtWebsite, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(dialogs.opened.size(), 1);
        QCOMPARE(dialogs.opened.first().toString(), opened);
    }

    void oneWindowAtATime()
    {
        frmAbout* first = frmAbout::instance();
        QCOMPARE(frmAbout::instance(), first);
        modHalvern::hvProgName = QStringLiteral("Renamed");
        // The existing window keeps its title: instance() returned it again rather than rebuilding
        // it with the new name.
        QCOMPARE(first->windowTitle(), QStringLiteral("Probe TV")); // not opened again
        first->close();
        QTRY_VERIFY(!frmAbout::exists());
        QCOMPARE(frmAbout::instance()->windowTitle(), QStringLiteral("Renamed"));
    }
};

CORVANE_TEST(tst_frmAbout)
#include "tst_frmAbout.moc"
