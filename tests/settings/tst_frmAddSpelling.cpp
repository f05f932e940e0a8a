/*
 * Checks that typing into the description box of the frmAdd window underlines only the misspelt
 * word once spell checking finishes, and that the checker offers the correct spelling. Each test
 * gets a fresh Environment in init. Cleanup closes any open window, flushes deletes, restores the
 * global language and only then drops the environment.
 */
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "platform/SpellChecker.h"
#include "settings/frmAdd.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

using namespace settingstest;

// The suggestion's description is spell checked with the installed English dictionary.
class tst_frmAddSpelling : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    QString m_oldLang;

private slots:
    void init()
    {
        m_env = std::make_unique<Environment>();
        // Saved because the test overwrites the global language, which cleanup puts back.
        m_oldLang = modLanguages::strLang;
    }

    void cleanup()
    {
        if (frmAdd::exists())
            frmAdd::instance()->close();
        // Done after closing and before m_env.reset(), so whatever the close queued is handled
        // while the environment still exists.
        flushDeletes();
        modLanguages::strLang = m_oldLang;
        m_env.reset();
    }

    void misspeltDescriptionWordIsUnderlined()
    {
        modLanguages::strLang = QStringLiteral("English - English");
        QVERIFY2(!platform::spellDictionaryFor(modLanguages::strLang).isEmpty(),
                 "no English Hunspell dictionary (scripts/setup.sh installs hunspell-en-us)");
        frmAdd* w = frmAdd::instance();
        w->show();
        platform::SpellChecker* checker = platform::spellCheckerOf(w->taDesc);
        QVERIFY(checker);
        QTest::keyClicks(w->taDesc, QStringLiteral("A wonderfull channel about gardening"));
        // The check finishes asynchronously, so the test polls isReady for up to 60000 ms before
        // reading any formats.
        QTRY_VERIFY_WITH_TIMEOUT(checker->isReady(), 60000);

        QStringList underlined;
        const QTextBlock block = w->taDesc->document()->firstBlock();
        // Collects the text of every format range in the first block that uses the spell-check
        // underline. In the typed sentence only "wonderfull" should qualify, so exactly one entry
        // is expected.
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                underlined << block.text().mid(r.start, r.length);
        QCOMPARE(underlined, QStringList{QStringLiteral("wonderfull")});
        QVERIFY(checker->suggestions(QStringLiteral("wonderfull")).contains(QStringLiteral("wonderful")));
    }
};

CORVANE_TEST(tst_frmAddSpelling)
#include "tst_frmAddSpelling.moc"
