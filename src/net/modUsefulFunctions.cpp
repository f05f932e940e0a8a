#include "modUsefulFunctions.h"

#include <QStandardPaths>

namespace modUsefulFunctions {

QString getURLSource(const QString&, QPlainTextEdit*, int, int)
{
    return QStringLiteral("Connection Error"); // placeholder until the fetch engine lands
}

QString getApplicationData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString getPreferences()
{
    return getApplicationData();
}

int cInt(const QString& text)
{
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    const qlonglong v = t.left(end).toLongLong(&ok);
    return ok ? int(v) : 0;
}

} // namespace modUsefulFunctions
