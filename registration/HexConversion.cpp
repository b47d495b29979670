#include "HexConversion.h"

#include "platform/core/LnsError.h"

namespace {
const QString kDigits = QStringLiteral("0123456789ABCDEF");

[[noreturn]] void invalid()
{
    throw LnsError(HexConversion::InvalidArgument, HexConversion::invalidArgumentText(),
                   HexConversion::errorSource());
}
} // namespace

qint32 HexConversion::HexToInt(const QString &input)
{
    QString text = input.toUpper();
    if (const qsizetype h = text.indexOf(QLatin1Char('H')); h >= 0)
        text = text.mid(h + 1);
    else if (const qsizetype x = text.indexOf(QLatin1Char('X')); x >= 0)
        text = text.mid(x + 1);
    // Beyond eight digits the sum no longer fits; such a text can never give itself back.
    if (text.size() > 8)
        invalid();

    // A character that is not a digit counts as -1, so the text cannot come back unchanged below.
    qint64 sum = 0;
    qint64 weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        sum += static_cast<qint64>(kDigits.indexOf(text.at(i))) * weight;
        weight *= 16;
    }
    if (sum < 0 || sum > 0x7FFFFFFF)
        invalid();
    const auto value = static_cast<qint32>(sum);
    if (HexText(value, static_cast<int>(text.size())) != text)
        invalid();
    return value;
}

QString HexConversion::HexText(qint32 value, int digits)
{
    if (digits <= 0)
        return QString();
    const QString hex = QString::number(static_cast<quint32>(value), 16).toUpper();
    const QString padded = hex.rightJustified(digits, QLatin1Char('0'));
    return padded.right(digits);
}
