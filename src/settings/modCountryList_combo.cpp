#include "modCountryList.h"

#include <QComboBox>

// The country table's window side: filling and correcting a combo box.
namespace modProgramSpecific {

void SetupCountryCombobox(QComboBox* combo)
{
    if (!combo)
        return;
    const QStringList rows = countryRows();
    combo->clear();
    combo->addItems(rows);
    // Qt selects the first row of a filled box; the caller decides what is shown.
    combo->setCurrentIndex(-1);
}

void confirmTypedCountry(QComboBox* combo, const QString& stored)
{
    const int row = countryRowOfText(combo->currentText());
    if (row >= 0 && row != combo->currentIndex()) {
        combo->setCurrentIndex(row);
        return;
    }
    combo->setEditText(row >= 0 ? combo->itemText(row) : countryShownText(stored));
}

void showStoredCountry(QComboBox* combo, const QString& stored)
{
    const QString shown = countryShownText(stored);
    combo->setCurrentIndex(countryRowOfText(shown));
    combo->setEditText(shown);
}

} // namespace modProgramSpecific
