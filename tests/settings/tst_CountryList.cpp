/*
 * Checks the country list helpers against a fixed table of rows and against German texts.
 * `countryRows` and `countryValues` give the shown and stored form of each row, and
 * `SetupCountryCombobox` fills a combo box with the rows. `countryShownText`, `countryStoredValue`
 * and `countryRowOfText` convert between stored values, shown text and row numbers. QtTest runs
 * the slots in declaration order, so the German test clears its texts again with `setLangData({})`
 * before the last test runs.
 */
#include "TestRegistry.h"

#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "settings/modCountryList.h"

#include <QComboBox>
#include <QTest>

using namespace modProgramSpecific;

class tst_CountryList : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the English rows expected below are built from the
    // messages set here.
    void initTestCase() { modLanguages::setMessages(); }

    void listHasItsFixedShape()
    {
        const QStringList rows = countryRows();
        // 253 = 1 show-all row + 5 rows picked out at the top (1..5) + 246 alphabetical rows
        // (6..251) + the closing "Other" row.
        QCOMPARE(rows.size(), 253);
        QCOMPARE(rows.first(), QStringLiteral("None - Show All"));
        QCOMPARE(rows.mid(1, 5),
                 (QStringList{"US-United States", "UK-United Kingdom", "CA-Canada", "DE-Germany", "AU-Australia"}));
        QCOMPARE(rows.at(6), QStringLiteral("AD-Andorra"));
        // The United States appears twice, once among the rows at the top and again in its
        // alphabetical place.
        QCOMPARE(rows.at(233), QStringLiteral("US-United States"));
        QCOMPARE(rows.at(251), QStringLiteral("ZW-Zimbabwe"));
        QCOMPARE(rows.last(), QStringLiteral("Other-Not listed"));

        // Rows 7..252: strictly ascending two-letter codes, each once, no empty row.
        QString previous;
        for (int i = 6; i < 252; ++i) {
            // `section` keeps only the text before the first '-', so "GW-Guinea-Bissau" still
            // yields "GW" even though the name itself holds a hyphen.
            const QString code = rows.at(i).section(QLatin1Char('-'), 0, 0);
            QVERIFY2(code.size() == 2 && code == code.toUpper(), qPrintable(rows.at(i)));
            // Strict `>` rejects a repeated code as well as one out of order. The empty starting
            // value is below any code, so the first row always passes.
            QVERIFY2(code > previous, qPrintable(rows.at(i)));
            previous = code;
        }
        // Names holding a hyphen or an apostrophe must survive whole.
        QVERIFY(rows.contains(QStringLiteral("GW-Guinea-Bissau")));
        QVERIFY(rows.contains(QStringLiteral("CI-Cote D'Ivoire (Ivory Coast)")));
    }

    void fillingReplacesRowsAndSelectsNothing()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("old 1"), QStringLiteral("old 2")});
        // Filling twice must replace the rows, not add to them: 253 items remain, not 255 from the
        // old items or 506 from doubling.
        SetupCountryCombobox(&combo);
        SetupCountryCombobox(&combo);
        QCOMPARE(combo.count(), 253);
        // The box is editable, so with no row selected the edit text is empty as well.
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.currentText().isEmpty());
        QCOMPARE(combo.itemText(252), QStringLiteral("Other-Not listed"));
    }

    void storedValueAndShownText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The show-all row may be stored in several spellings and cases. Each one is shown as the
        // single canonical text, while any other value, unknown or empty, is shown unchanged.
        QTest::newRow("reading default") << "None-Show all"
                                         << "None - Show All";
        QTest::newRow("written show-all") << "None-Show All"
                                          << "None - Show All";
        QTest::newRow("capitals") << "NONE-SHOW ALL"
                                  << "None - Show All";
        QTest::newRow("old wording") << "None-Show all content"
                                     << "None - Show All";
        QTest::newRow("region") << "DE-Germany"
                                << "DE-Germany";
        QTest::newRow("no such row") << "XX-Nowhere"
                                     << "XX-Nowhere";
        QTest::newRow("unreadable store") << ""
                                          << "";
    }

    void storedValueAndShownText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(countryShownText(stored), shown);
    }

    void regionNamesAreShownInTheChosenLanguage()
    {
        // The German group of the shipped program texts.
        const QString file = QString::fromUtf8(modLanguages::detail::bundleText(QStringLiteral("Localization1.txt")));
        // `findGroup` may find nothing, so `QVERIFY` guards the dereference of `german` below.
        const auto german = modLanguages::detail::findGroup(file, QStringLiteral("German - Deutsch"));
        QVERIFY(german);
        modLanguages::detail::setLangData(
            modLanguages::detail::splitLines(modLanguages::detail::itemsPart(german->text)));
        const QStringList rows = countryRows();
        const QStringList values = countryValues();
        QCOMPARE(rows.size(), values.size());
        // Index 4 is Germany among the rows at the top (US, UK, CA, DE, AU at 1..5).
        QCOMPARE(rows.at(0), QStringLiteral("Keine - Alle zeigen"));
        QCOMPARE(rows.at(4), QStringLiteral("DE-Deutschland"));
        QCOMPARE(rows.last(), QStringLiteral("Other-Nicht aufgeführt"));
        // Starts at 1 to skip the show-all row. Each code, "Other" included, needs its own
        // `MSG_COUNTRY_<CODE>` caption.
        for (int i = 1; i < values.size(); ++i) {
            const QString code = values.at(i).section(QLatin1Char('-'), 0, 0);
            QVERIFY2(!modLanguages::getCaption("MSG_COUNTRY_" + code.toUpper()).isEmpty(), qPrintable(values.at(i)));
            QCOMPARE(rows.at(i).section(QLatin1Char('-'), 0, 0), code); // the code never changes
        }
        // A lower-case English stored value still finds the translated row.
        QCOMPARE(countryShownText(QStringLiteral("de-germany")), QStringLiteral("DE-Deutschland"));
        // The stored value stays English even though the shown text is German.
        QCOMPARE(countryStoredValue(4, rows.at(4)), QStringLiteral("DE-Germany"));
        // Lookup trims spaces and ignores case, and it accepts both the translated and the English
        // text. Text matching no row gives -1.
        QCOMPARE(countryRowOfText(QStringLiteral(" de-DEUTSCHLAND ")), 4);
        QCOMPARE(countryRowOfText(QStringLiteral("DE-Germany")), 4);
        QCOMPARE(countryRowOfText(QStringLiteral("Atlantis")), -1);
        modLanguages::detail::setLangData({});
    }

    // Row 0 and no row (-1) both store the untranslated show-all value, whatever text the box
    // holds. Other rows store the English text as given.
    void showAllIsStoredUntranslated()
    {
        QCOMPARE(countryStoredValue(0, QStringLiteral("Keine - Alle zeigen")), QStringLiteral("None-Show All"));
        QCOMPARE(countryStoredValue(-1, QStringLiteral("typed")), QStringLiteral("None-Show All"));
        QCOMPARE(countryStoredValue(1, QStringLiteral("US-United States")), QStringLiteral("US-United States"));
    }
};

CORVANE_TEST(tst_CountryList)
#include "tst_CountryList.moc"
