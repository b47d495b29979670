#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A group of configuration properties carried from one hood's snapshot to others, named after the
// device window's page that shows them.
struct ApplyGroup
{
    QString name;          // "setpoints": short and lowercase, from the page caption
    int page = -1;         // FieldTable page index
    QList<int> points;     // NvCpTable indices of the configuration properties it carries
    bool byDefault = true; // false for what belongs to one hood only (sensor and actuator calibration)
};

// Which configuration properties a snapshot carries to other hoods. Every group is a page of the device
// window; the pages that only show values ("Actual alues", "Diagnostics") have none. Never carried,
// whatever is chosen: values the window only shows ("time loop :", the firmware's "UCPTversion") and
// the input network variables, which are operating commands, not settings. The "AI / AO" page holds the
// hood's own sensor and actuator calibration: carried only when asked for by name.
class ApplyGroups
{
public:
    // The groups in page order.
    static const QList<ApplyGroup> &all();
    // The group a command-line word names, without regard to case ("Setpoints", "modes" for "mode");
    // nullptr when none does.
    static const ApplyGroup *find(const QString &word);
    // The names of the groups carried when none are named.
    static QStringList defaultNames();
    // The configuration properties of the named groups, in table order, each once. Unknown names are
    // left out (check them with find() first); an empty list gives the default groups' properties.
    static QList<int> points(const QStringList &names);
    // The group that carries data point `index`, or nullptr (not carried).
    static const ApplyGroup *groupOf(int index);
    // The short name of a page caption: its first word in lowercase letters, or for a caption of
    // letters around "/" all of them ("DI / DO" gives "dido", "AI / AO" "aiao").
    static QString nameOfCaption(const QString &caption);
    // One line per group for a help text: name, page caption, whether carried by default, properties.
    static QString helpText();
};
