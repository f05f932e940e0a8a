#pragma once
// Fetching, conversions, folders and the HTML/URL text helpers.
#include "net/modUsefulFunctions_html.h"

#include <QString>

class QPlainTextEdit;

namespace modUsefulFunctions {

// Blocking HTTP GET on the calling thread: the body as text, or an error text.
QString getURLSource(const QString& url, QPlainTextEdit* log = nullptr, int depth = 0, int timeout = 30);

// The user's application-data folder (parent of the program folder).
QString getApplicationData();
QString getPreferences();

// Text to 32-bit integer: the value of the leading number, 0 when there is none.
int cInt(const QString& text);

} // namespace modUsefulFunctions
