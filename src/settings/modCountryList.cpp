/*
 * Builds the region choices of the country boxes from two fixed tables and maps between what a box
 * shows and what the preference stores. countryValues() lays out the stored values: the show-all
 * value, the leading rows, the code-ordered table, then "Other-Not listed". countryRows() turns
 * each value into its shown text in the same order, so an index means the same row in both lists.
 * The lookup functions rebuild both lists on each call and compare them without regard to letter
 * case.
 */
#include "modCountryList.h"

#include "localization/modLanguages.h"

#include <iterator>

namespace modProgramSpecific {

namespace {

// Each of these five rows is also in kRegionRows, so each appears twice in the choice list: once
// near the top and once in code order.
const char* const kLeadingRows[] = {"US-United States", "UK-United Kingdom", "CA-Canada", "DE-Germany", "AU-Australia"};

// Region codes in ascending order; former and overlapping codes stand as rows of their own.
const char* const kRegionRows[] = {
    "AD-Andorra",
    "AE-United Arab Emirates",
    "AF-Afghanistan",
    "AG-Antigua and Barbuda",
    "AI-Anguilla",
    "AL-Albania",
    "AM-Armenia",
    "AN-Netherlands Antilles",
    "AO-Angola",
    "AQ-Antarctica",
    "AR-Argentina",
    "AS-American Samoa",
    "AT-Austria",
    "AU-Australia",
    "AW-Aruba",
    "AX-Aland Islands",
    "AZ-Azerbaijan",
    "BA-Bosnia and Herzegovina",
    "BB-Barbados",
    "BD-Bangladesh",
    "BE-Belgium",
    "BF-Burkina Faso",
    "BG-Bulgaria",
    "BH-Bahrain",
    "BI-Burundi",
    "BJ-Benin",
    "BM-Bermuda",
    "BN-Brunei Darussalam",
    "BO-Bolivia",
    "BR-Brazil",
    "BS-Bahamas",
    "BT-Bhutan",
    "BV-Bouvet Island",
    "BW-Botswana",
    "BY-Belarus",
    "BZ-Belize",
    "CA-Canada",
    "CC-Cocos (Keeling) Islands",
    "CD-Democratic Republic of the Congo",
    "CF-Central African Republic",
    "CG-Congo",
    "CH-Switzerland",
    "CI-Cote D'Ivoire (Ivory Coast)",
    "CK-Cook Islands",
    "CL-Chile",
    "CM-Cameroon",
    "CN-China",
    "CO-Colombia",
    "CR-Costa Rica",
    "CS-Serbia and Montenegro",
    "CU-Cuba",
    "CV-Cape Verde",
    "CX-Christmas Island",
    "CY-Cyprus",
    "CZ-Czech Republic",
    "DE-Germany",
    "DJ-Djibouti",
    "DK-Denmark",
    "DM-Dominica",
    "DO-Dominican Republic",
    "DZ-Algeria",
    "EC-Ecuador",
    "EE-Estonia",
    "EG-Egypt",
    "EH-Western Sahara",
    "ER-Eritrea",
    "ES-Spain",
    "ET-Ethiopia",
    "FI-Finland",
    "FJ-Fiji",
    "FK-Falkland Islands (Malvinas)",
    "FM-Federated States of Micronesia",
    "FO-Faroe Islands",
    "FR-France",
    "FX-France, Metropolitan",
    "GA-Gabon",
    "GB-Great Britain (UK)",
    "GD-Grenada",
    "GE-Georgia",
    "GF-French Guiana",
    "GH-Ghana",
    "GI-Gibraltar",
    "GL-Greenland",
    "GM-Gambia",
    "GN-Guinea",
    "GP-Guadeloupe",
    "GQ-Equatorial Guinea",
    "GR-Greece",
    "GS-S. Georgia and S. Sandwich Islands",
    "GT-Guatemala",
    "GU-Guam",
    "GW-Guinea-Bissau",
    "GY-Guyana",
    "HK-Hong Kong",
    "HM-Heard Island and McDonald Island",
    "HN-Honduras",
    "HR-Croatia (Hrvatska)",
    "HT-Haiti",
    "HU-Hungary",
    "ID-Indonesia",
    "IE-Ireland",
    "IL-Israel",
    "IN-India",
    "IO-British Indian Ocean Territory",
    "IQ-Iraq",
    "IR-Iran",
    "IS-Iceland",
    "IT-Italy",
    "JM-Jamaica",
    "JO-Jordan",
    "JP-Japan",
    "KE-Kenya",
    "KG-Kyrgyzstan",
    "KH-Cambodia",
    "KI-Kiribati",
    "KM-Comoros",
    "KN-Saint Kitts and Nevis",
    "KP-Korea (North)",
    "KR-Korea (South)",
    "KW-Kuwait",
    "KY-Cayman Islands",
    "KZ-Kazakhstan",
    "LA-Laos",
    "LB-Lebanon",
    "LC-Saint Lucia",
    "LI-Liechtenstein",
    "LK-Sri Lanka",
    "LR-Liberia",
    "LS-Lesotho",
    "LT-Lithuania",
    "LU-Luxembourg",
    "LV-Latvia",
    "LY-Libya",
    "MA-Morocco",
    "MC-Monaco",
    "MD-Moldova",
    "MG-Madagascar",
    "MH-Marshall Islands",
    "MK-Macedonia",
    "ML-Mali",
    "MM-Myanmar",
    "MN-Mongolia",
    "MO-Macao",
    "MP-Northern Mariana Islands",
    "MQ-Martinique",
    "MR-Mauritania",
    "MS-Montserrat",
    "MT-Malta",
    "MU-Mauritius",
    "MV-Maldives",
    "MW-Malawi",
    "MX-Mexico",
    "MY-Malaysia",
    "MZ-Mozambique",
    "NA-Namibia",
    "NC-New Caledonia",
    "NE-Niger",
    "NF-Norfolk Island",
    "NG-Nigeria",
    "NI-Nicaragua",
    "NL-Netherlands",
    "NO-Norway",
    "NP-Nepal",
    "NR-Nauru",
    "NU-Niue",
    "NZ-New Zealand (Aotearoa)",
    "OM-Oman",
    "PA-Panama",
    "PE-Peru",
    "PF-French Polynesia",
    "PG-Papua New Guinea",
    "PH-Philippines",
    "PK-Pakistan",
    "PL-Poland",
    "PM-Saint Pierre and Miquelon",
    "PN-Pitcairn",
    "PR-Puerto Rico",
    "PS-Palestinian Territory",
    "PT-Portugal",
    "PW-Palau",
    "PY-Paraguay",
    "QA-Qatar",
    "RE-Reunion",
    "RO-Romania",
    "RU-Russian Federation",
    "RW-Rwanda",
    "SA-Saudi Arabia",
    "SB-Solomon Islands",
    "SC-Seychelles",
    "SD-Sudan",
    "SE-Sweden",
    "SG-Singapore",
    "SH-Saint Helena",
    "SI-Slovenia",
    "SJ-Svalbard and Jan Mayen",
    "SK-Slovakia",
    "SL-Sierra Leone",
    "SM-San Marino",
    "SN-Senegal",
    "SO-Somalia",
    "SR-Suriname",
    "ST-Sao Tome and Principe",
    "SU-USSR (former)",
    "SV-El Salvador",
    "SY-Syria",
    "SZ-Swaziland",
    "TC-Turks and Caicos Islands",
    "TD-Chad",
    "TF-French Southern Territories",
    "TG-Togo",
    "TH-Thailand",
    "TJ-Tajikistan",
    "TK-Tokelau",
    "TL-Timor-Leste",
    "TM-Turkmenistan",
    "TN-Tunisia",
    "TO-Tonga",
    "TP-East Timor",
    "TR-Turkey",
    "TT-Trinidad and Tobago",
    "TV-Tuvalu",
    "TW-Taiwan",
    "TZ-Tanzania",
    "UA-Ukraine",
    "UG-Uganda",
    "UK-United Kingdom",
    "UM-United States Minor Outlying Islands",
    "US-United States",
    "UY-Uruguay",
    "UZ-Uzbekistan",
    "VA-Vatican City State (Holy See)",
    "VC-Saint Vincent and the Grenadines",
    "VE-Venezuela",
    "VG-Virgin Islands (British)",
    "VI-Virgin Islands (U.S.)",
    "VN-Viet Nam",
    "VU-Vanuatu",
    "WF-Wallis and Futuna",
    "WS-Samoa",
    "YE-Yemen",
    "YT-Mayotte",
    "YU-Yugoslavia (former)",
    "ZA-South Africa",
    "ZM-Zambia",
    "ZR-Zaire (former)",
    "ZW-Zimbabwe",
};

} // namespace

// Copies the table row by row as Latin-1 text, with no leading, show-all or "Other" rows added.
QStringList regionRowsInCodeOrder()
{
    QStringList rows;
    rows.reserve(std::size(kRegionRows));
    for (const char* row : kRegionRows)
        rows << QLatin1String(row);
    return rows;
}

QStringList countryValues()
{
    QStringList rows;
    // Only a capacity hint: if the tables hold more rows, the list simply grows.
    rows.reserve(253);
    rows << QLatin1String(kShowAllValue);
    for (const char* row : kLeadingRows)
        rows << QLatin1String(row);
    rows << regionRowsInCodeOrder();
    rows << QStringLiteral("Other-Not listed");
    return rows;
}

QString countryDisplayText(const QString& value)
{
    // The code ends at the first dash, so a name that contains dashes of its own, such as
    // "GW-Guinea-Bissau", still splits as "GW" and "Guinea-Bissau".
    const qsizetype dash = value.indexOf(QLatin1Char('-'));
    // A value with no dash (-1) or one starting with a dash (0) has no code and is shown
    // unchanged.
    if (dash <= 0)
        return value;
    // For example, "de-Germany" gives code "de" and the key "MSG_COUNTRY_DE". The shown text keeps
    // "de-" as typed, and "Germany" is passed to captionOr as the fallback name.
    const QString code = value.left(dash);
    return code + QLatin1Char('-') +
           modLanguages::captionOr(QStringLiteral("MSG_COUNTRY_") + code.toUpper(), value.mid(dash + 1));
}

QStringList countryRows()
{
    QStringList rows = countryValues();
    // Row 0's value "None-Show All" is never shown. It is replaced by the caption, so the loop
    // starts at 1.
    rows[0] = modLanguages::getCaption(QStringLiteral("MSG_SHOWALL"));
    for (qsizetype i = 1; i < rows.size(); ++i)
        rows[i] = countryDisplayText(rows[i]);
    return rows;
}

namespace {
// Recognises both show-all spellings. kShowAllValue itself matches the first because the
// comparison ignores case.
bool isShowAll(const QString& stored)
{
    return stored.compare(QLatin1String("None-Show all"), Qt::CaseInsensitive) == 0 ||
           stored.compare(QLatin1String("None-Show all content"), Qt::CaseInsensitive) == 0;
}
} // namespace

QString countryShownText(const QString& stored)
{
    // Tested before the table search so that either show-all spelling gets the caption. Otherwise
    // only the exact stored value would match row 0.
    if (isShowAll(stored))
        return modLanguages::getCaption(QStringLiteral("MSG_SHOWALL"));
    // A stored row is shown in the chosen language; anything else as it stands.
    for (const QString& value : countryValues())
        if (value.compare(stored, Qt::CaseInsensitive) == 0)
            return countryDisplayText(value);
    return stored;
}

QString countryStoredValue(int index, const QString& text)
{
    // Covers both the first row and -1, which is a box with no row chosen.
    if (index <= 0)
        return QLatin1String(kShowAllValue);
    const QStringList values = countryValues();
    // An index past the end falls back to the box's own text rather than reading out of range.
    return index < values.size() ? values.at(index) : text;
}

int countryRowOfText(const QString& text)
{
    // Outer blanks are dropped, and blank input matches nothing.
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return -1;
    const QStringList values = countryValues();
    const QStringList rows = countryRows();
    // A typed text matches on either the translated row or the English value. For example,
    // "us-united states" matches values[1] and returns 1, the leading row, not the later table
    // entry.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).compare(typed, Qt::CaseInsensitive) == 0 ||
            values.at(i).compare(typed, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace modProgramSpecific
