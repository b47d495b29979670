/*
 * Converts volume-flow texts between litres per second and the display unit, and reads a leading
 * decimal number from a text. ConvertFlow takes its factor from unitsPerLitrePerSecond, parses
 * with the given locale, scales, rounds ties to even and range-checks before the cast.
 * leadingNumber scans sign, digits, point and exponent by hand and parses only that slice.
 */
#include "ConvertFlow.h"

#include "FlowUnit.h"

#include <cmath>
#include <limits>

namespace {
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
} // namespace

double roundHalfToEven(double value)
{
    // For 2.5 lower is 2 and fraction 0.5, and 2 is even, so 2; 3.5 gives 4. For -2.5 floor is -3,
    // fmod(-3, 2) is -1, so the result is -2.
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5)
        return lower;
    if (fraction > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

QString ConvertFlow(const QString &text, FlowDirection direction, qint16 flowUnit, const QLocale &locale)
{
    const double factor = unitsPerLitrePerSecond(flowUnit);
    // The unit is checked before the text is parsed, so a zero factor gives the empty text even
    // for "---".
    if (factor == 0.0)
        return QString();

    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return text;
    // ToDevice divides by the same factor ToDisplay multiplies by.
    const double converted = direction == FlowDirection::ToDisplay ? number * factor : number / factor;
    const double rounded = roundHalfToEven(converted);
    // The range check comes before the cast, since casting a double outside qint32 is undefined.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return text;
    return QString::number(static_cast<qint32>(rounded));
}

double leadingNumber(const QString &text)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && (text.at(pos) == u' ' || text.at(pos) == u'\t'))
        ++pos;
    // start is taken before the sign so the parsed slice keeps it.
    const qsizetype start = pos;
    if (pos < size && (text.at(pos) == u'+' || text.at(pos) == u'-'))
        ++pos;
    qsizetype digits = 0;
    while (pos < size && isAsciiDigit(text.at(pos))) {
        ++pos;
        ++digits;
    }
    if (pos < size && text.at(pos) == u'.') {
        ++pos;
        while (pos < size && isAsciiDigit(text.at(pos))) {
            ++pos;
            ++digits;
        }
    }
    // Integer and fraction digits count together: ".5" gives 0.5, while "-" or "." alone give 0.
    if (digits == 0)
        return 0.0;
    qsizetype end = pos;
    // An exponent counts only when digits follow it.
    if (pos < size && (text.at(pos) == u'e' || text.at(pos) == u'E')) {
        qsizetype exp = pos + 1;
        if (exp < size && (text.at(exp) == u'+' || text.at(exp) == u'-'))
            ++exp;
        const qsizetype expDigits = exp;
        while (exp < size && isAsciiDigit(text.at(exp)))
            ++exp;
        // "2e" or "2e+" stop before the e and give 2.
        if (exp > expDigits)
            end = exp;
    }
    bool ok = false;
    const double value = QStringView(text).mid(start, end - start).toDouble(&ok);
    // A slice that does not parse or is not finite, such as "1e999", gives 0.
    return ok && std::isfinite(value) ? value : 0.0;
}
