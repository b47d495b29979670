#pragma once

#include <QString>

// The caption under which the user knows a data point: the caption of the field that shows it
// ("volume flow max :" for "UCPTsetVmax"), or of the controls that set a bit-field configuration
// property ("digital input (DI1)"). "UCPTconfigDO", which no control shows, has none.
class DataPointCaption
{
public:
    // The caption of data point `index` (NvCpTable), or the empty text.
    static QString of(int index);

    // A line of the error list or event log that names data point `index` by its name, followed by the
    // caption in quotes: `Nv update error: nvoV_act` → `Nv update error: nvoV_act ("actual volume flow :")`.
    static QString addedTo(const QString &line, int index);
    // A line that does not name the data point itself (an error description) with its name and caption
    // in front: `UCPTsetVmax ("volume flow max :"): <description>`.
    static QString namedIn(const QString &description, int index);
};
