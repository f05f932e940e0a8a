// Conversions, folders and picture scaling.
#include "modUsefulFunctions.h"

#include "app/modHalvern.h"
#include "decoder/PictureDecoding.h"

#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace modUsefulFunctions {

int cInt(const QString& text)
{
    // The number at the start, as a numeric parse reads it: sign, digits, decimals, exponent.
    static const QRegularExpression leading(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = leading.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double v = m.captured(0).toDouble(&ok);
    if (!ok || std::isnan(v))
        return 0;
    // Out of range numbers stop at the ends of the range rather than wrapping around.
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(v));
}

bool cBool(const QString& text)
{
    const QString t = text.toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1");
}

QDateTime cDate(const QString& text)
{
    const QLocale locale = QLocale::system();
    for (QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime both = locale.toDateTime(text, format);
        if (both.isValid())
            return both;
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return cDate2(text);
}

QDateTime cDate2(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (text.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0)
        return now;
    QString t = text;
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    // The SQL date form; a time after the date is allowed and ignored.
    static const QRegularExpression sql(QStringLiteral("^\\s*([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?:[ T].*)?$"));
    const QRegularExpressionMatch m = sql.match(t);
    if (!m.hasMatch())
        return now;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : now;
}

QDateTime sqlDate(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Now()
{
    return QDateTime::currentDateTime();
}

QString PadZero(const QString& text, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), QLatin1Char('0')) + text;
}

QString getApplicationData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString getPreferences()
{
    return getApplicationData();
}

QString getProgramFolder()
{
    const QString base = getApplicationData();
    if (base.isEmpty())
        return QString();
    const QString folder = base + QLatin1Char('/') + modHalvern::hvProgName;
    QDir().mkpath(folder); // a failure shows in the caller's own file operations
    return folder;
}

QImage resizeImage(const QImage& picture, int width, int height, bool keepAspect, int maxWidth, int maxHeight)
{
    // The decoding helper fits pictures by the same rule.
    return pictures::resizeImage(picture, width, height, keepAspect, maxWidth, maxHeight);
}

void AdjustButtons(QWidget*) {}

} // namespace modUsefulFunctions
