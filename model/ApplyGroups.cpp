#include "ApplyGroups.h"

#include "FieldTable.h"
#include "NvCpTable.h"

#include <algorithm>

namespace {
// The pages of FieldTable, by index.
enum Page {
    Setpoints = 1,
    SpecialFunctions = 2,
    Alarm = 3,
    DiDo = 4,
    Mode = 5,
    AiAo = 7,
    Observe = 8,
    Control = 9
};

struct GroupRule
{
    int page;
    QList<int> points;
    bool byDefault;
};

QList<ApplyGroup> makeGroups()
{
    // Each configuration property where the window shows or sets it (fields and bit controls).
    const GroupRule rules[] = {
        {Setpoints, {45, 46, 47, 48, 49}, true},
        {SpecialFunctions, {50, 51}, true},
        {Alarm, {27, 28, 29}, true},
        {DiDo, {16, 17, 18}, true},
        {Mode, {19}, true},
        // Sensor voltages, velocity range, C value and damper positions: measured on each hood.
        {AiAo, {20, 21, 22, 23, 24, 25, 26}, false},
        {Observe, {30, 31, 32, 33, 34}, true},
        // Not 42 "UCPTtimeLoop": the window only shows it.
        {Control, {35, 36, 37, 38, 39, 40, 41, 43, 44}, true},
    };
    QList<ApplyGroup> groups;
    for (const GroupRule &rule : rules) {
        ApplyGroup group;
        group.page = rule.page;
        group.name = ApplyGroups::nameOfCaption(FieldTable::pageCaptions().at(rule.page));
        group.points = rule.points;
        group.byDefault = rule.byDefault;
        groups.append(group);
    }
    return groups;
}
} // namespace

const QList<ApplyGroup> &ApplyGroups::all()
{
    static const QList<ApplyGroup> groups = makeGroups();
    return groups;
}

QString ApplyGroups::nameOfCaption(const QString &caption)
{
    const QString trimmed = caption.trimmed().toLower();
    QString name;
    if (trimmed.contains(QLatin1Char('/'))) {
        for (const QChar c : trimmed) {
            if (c.isLetter())
                name.append(c);
        }
        return name;
    }
    for (const QChar c : trimmed) {
        if (!c.isLetter())
            break;
        name.append(c);
    }
    return name;
}

const ApplyGroup *ApplyGroups::find(const QString &word)
{
    QString wanted = word.trimmed().toLower();
    // The plural reads naturally on a command line: "--only modes".
    const auto match = [](const QString &w) -> const ApplyGroup * {
        for (const ApplyGroup &group : all()) {
            if (group.name == w)
                return &group;
        }
        return nullptr;
    };
    if (const ApplyGroup *group = match(wanted))
        return group;
    if (wanted.endsWith(QLatin1Char('s')))
        return match(wanted.chopped(1));
    return nullptr;
}

QStringList ApplyGroups::defaultNames()
{
    QStringList names;
    for (const ApplyGroup &group : all()) {
        if (group.byDefault)
            names.append(group.name);
    }
    return names;
}

QList<int> ApplyGroups::points(const QStringList &names)
{
    const QStringList chosen = names.isEmpty() ? defaultNames() : names;
    QList<int> result;
    for (const QString &name : chosen) {
        if (const ApplyGroup *group = find(name)) {
            for (int index : group->points) {
                if (!result.contains(index))
                    result.append(index);
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

const ApplyGroup *ApplyGroups::groupOf(int index)
{
    for (const ApplyGroup &group : all()) {
        if (group.points.contains(index))
            return &group;
    }
    return nullptr;
}

QString ApplyGroups::helpText()
{
    static const NvCpTable table;
    // Lines of a terminal's width: the properties follow on lines of their own, indented.
    constexpr qsizetype kWidth = 100;
    const QString indent(14, QLatin1Char(' '));
    QStringList lines;
    for (const ApplyGroup &group : all()) {
        lines.append(QStringLiteral("  %1 page \"%2\"%3:")
                         .arg(group.name.leftJustified(10), FieldTable::pageCaptions().at(group.page),
                              group.byDefault ? QString() : QStringLiteral(" (only when named)")));
        QString line = indent;
        for (qsizetype i = 0; i < group.points.size(); ++i) {
            const QString name = table[group.points.at(i)].name +
                                 (i + 1 < group.points.size() ? QStringLiteral(", ") : QString());
            if (line.size() + name.size() > kWidth && line.size() > indent.size()) {
                lines.append(line.trimmed().prepend(indent));
                line = indent;
            }
            line += name;
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
