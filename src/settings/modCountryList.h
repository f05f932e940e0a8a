#pragma once
// The region choices of the country combo boxes (preferences and getting-started windows).
#include <QString>
#include <QStringList>

class QComboBox;

namespace modProgramSpecific {

// The stored value of the show-all row, whatever language its caption is shown in.
inline constexpr char kShowAllValue[] = "None-Show All";

// The 253 rows in order: the show-all caption of the chosen language, five leading regions, every
// region in code order, "Other-Not listed".
QStringList countryRows();
// Replaces every row of combo with countryRows() in one batch and leaves no row selected.
void SetupCountryCombobox(QComboBox* combo);

// What the country combo box shows for a stored cmbCountry value: the show-all caption for the
// show-all values (letter case ignored), else the value itself.
QString countryShownText(const QString& stored);
// The value to store after a change of the combo box: the show-all value for the first row or for
// no row, else the shown text.
QString countryStoredValue(int index, const QString& text);

} // namespace modProgramSpecific
