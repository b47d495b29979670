#include "SplitAt.h"

SplitResult SplitAt(const QString &text, const QString &separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0)
        return {text, QString()};
    // Only blanks are trimmed, as the path rules say; other white space stays.
    QString rest = text.mid(at + separator.size());
    qsizetype first = 0;
    while (first < rest.size() && rest.at(first) == QLatin1Char(' '))
        ++first;
    qsizetype last = rest.size();
    while (last > first && rest.at(last - 1) == QLatin1Char(' '))
        --last;
    return {text.left(at), rest.mid(first, last - first)};
}
