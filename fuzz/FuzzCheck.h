#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

// A broken property ends the run like a crash, so libFuzzer keeps the input that broke it.
inline void fuzzRequire(bool holds, const QString &what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what.toUtf8().constData());
    std::abort();
}

// Printable form of a text for the report: control characters as \xNN.
inline QString fuzzShow(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}
