#pragma once
// The region choices of the country combo boxes (preferences and getting-started windows).
#include <QString>
#include <QStringList>

class QComboBox;

namespace modProgramSpecific {

// The stored value of the show-all row, whatever language its caption is shown in.
inline constexpr char kShowAllValue[] = "None-Show All";

// The one table of regions: every region row in code order, from "AD-Andorra" to "ZW-Zimbabwe", with
// its English name. Two lists are built from it on purpose: the country choice below (show-all row,
// five leading regions, the table, "Other-Not listed"), whose rows the cmbCountry preference stores,
// and the moderation panel's region list ("All-All countries", the table, "Other-Not listed"), of
// which only the code is used.
QStringList regionRowsInCodeOrder();

// The 253 rows in order: the show-all caption of the chosen language, five leading regions, every
// region in code order, "Other-Not listed". Region names are shown in the chosen language (keys
// MSG_COUNTRY_<code>, English built in); the code before the first "-" never changes.
QStringList countryRows();
// The values the rows stand for, in the same order: "None-Show All", then the English region rows
// ("DE-Germany"), which is what the cmbCountry preference stores whatever the language.
QStringList countryValues();
// Replaces every row of combo with countryRows() in one batch and leaves no row selected.
void SetupCountryCombobox(QComboBox* combo);

// What the country combo box shows for a stored cmbCountry value: the show-all caption for the
// show-all values (letter case ignored), the row in the chosen language for a stored row, else the
// value itself.
QString countryShownText(const QString& stored);
// The value to store for row index of a filled box: the show-all value for the first row or for no
// row, else the row's value (text for an index beyond the list).
QString countryStoredValue(int index, const QString& text);
// The row whose shown text or stored value equals text (letter case and outer blanks ignored), or -1.
int countryRowOfText(const QString& text);

// A typed text confirmed (Return or leaving the field): a text naming a row chooses that row (the
// box's index changes, so its owner saves it); any other text is dropped and the box shows the
// stored value again. Single keystrokes choose nothing.
void confirmTypedCountry(QComboBox* combo, const QString& stored);
// Shows the stored value in the box again (its row chosen when it has one), as after a choice the
// store refused. The caller keeps its change handler from saving meanwhile.
void showStoredCountry(QComboBox* combo, const QString& stored);

} // namespace modProgramSpecific
