#pragma once

#include <QString>

// A text split at the first occurrence of a separator.
struct SplitResult
{
    QString head; // the text before the separator, unchanged; the whole text without a separator
    QString rest; // the text after the separator without blanks at either end; empty without one
};

// Splits at the first occurrence of the separator (shared by the object path and command registration).
SplitResult SplitAt(const QString &text, const QString &separator);
