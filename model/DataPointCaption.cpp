#include "DataPointCaption.h"

#include "FieldTable.h"
#include "NvCpTable.h"

#include <optional>

namespace {
// Data points the user sets through bit controls, and output variables whose field shows a decoded
// form: the caption of the frame, control or row where the user meets them.
std::optional<QString> ownCaption(int index)
{
    switch (index) {
    case 5:
        return QStringLiteral("diagnostic functions"); // nvoState: state texts and fault lamps
    case 10:
        return QStringLiteral("alarmstate :"); // nvoAlarm_V
    case 16:
        return QStringLiteral("digital input (DI1)");
    case 17:
        return QStringLiteral("digital input (DI2)");
    case 18:
        return QString(); // UCPTconfigDO: not shown
    case 19:
        return QStringLiteral("Mode Change");
    case 27:
        return QStringLiteral("alarm transmission");
    case 30:
        return QStringLiteral("observe volume flow / observe velocity");
    case 35:
        return QStringLiteral("automatic device calculation / lock analog output voltage");
    default:
        return std::nullopt;
    }
}

QString nameOf(int index)
{
    static const NvCpTable names;
    return index >= 0 && index < NvCpTable::Count ? names[index].name : QString();
}
} // namespace

QString DataPointCaption::of(int index)
{
    if (index < 0 || index >= NvCpTable::Count)
        return QString();
    if (const std::optional<QString> own = ownCaption(index))
        return *own;
    for (int field = 0; field < FieldTable::FieldCount; ++field) {
        if (FieldTable::spec(field).dataPoint == index)
            return FieldTable::caption(field);
    }
    return QString();
}

QString DataPointCaption::addedTo(const QString &line, int index)
{
    const QString caption = of(index);
    if (caption.isEmpty())
        return line;
    return line + QStringLiteral(" (\"") + caption + QStringLiteral("\")");
}

QString DataPointCaption::namedIn(const QString &description, int index)
{
    const QString name = nameOf(index);
    if (name.isEmpty())
        return description;
    const QString caption = of(index);
    const QString label =
        caption.isEmpty() ? name : name + QStringLiteral(" (\"") + caption + QStringLiteral("\")");
    return label + QStringLiteral(": ") + description;
}
