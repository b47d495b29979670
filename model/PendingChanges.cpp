#include "PendingChanges.h"

QString PendingChanges::applyErrorText(const QString &name, const QString &description)
{
    return QStringLiteral("Error updating ") + name + QStringLiteral("\r\n") + description;
}

QString PendingChanges::applyLogLine(const QString &name, const QString &text)
{
    return name + QStringLiteral(" = ") + text;
}

PendingControls PendingChanges::controlsFor(bool changesPending)
{
    PendingControls controls;
    controls.applyEnabled = changesPending;
    controls.cancelEnabled = changesPending;
    controls.saveEnabled = !changesPending;
    controls.optionsEnabled = !changesPending;
    controls.lensEnabled = !changesPending;
    controls.diagramEnabled = !changesPending;
    return controls;
}

void PendingChanges::mark(int index)
{
    if (index < 0 || index >= NvCpTable::Count)
        return;
    if (index >= NvCpTable::FirstNvo && index < NvCpTable::FirstCp)
        return;
    m_marks.set(static_cast<size_t>(index));
    m_changesPending = true;
}

void PendingChanges::unmark(int index)
{
    if (index >= 0 && index < NvCpTable::Count)
        m_marks.reset(static_cast<size_t>(index));
}

bool PendingChanges::isMarked(int index) const
{
    return index >= 0 && index < NvCpTable::Count && m_marks.test(static_cast<size_t>(index));
}

QList<ApplyStep> PendingChanges::applyPlan(const NvCpTable &table) const
{
    QList<ApplyStep> steps;
    if (!m_changesPending)
        return steps;
    for (int i = 0; i < NvCpTable::Count; ++i) {
        if (!isMarked(i))
            continue;
        const NvCpKind kind = table[i].kind;
        if (kind == NvCpKind::Nvo)
            continue;
        steps.append({i, kind == NvCpKind::Nvi ? ApplyStep::Action::WriteNvi : ApplyStep::Action::WriteCp});
    }
    return steps;
}

QList<CancelStep> PendingChanges::cancelPlan(bool monitoringOn, const NvCpTable &table) const
{
    QList<CancelStep> steps;
    if (!m_changesPending)
        return steps;
    for (int i = 0; i < NvCpTable::Count; ++i) {
        if (isMarked(i))
            steps.append({i, monitoringOn && table[i].kind == NvCpKind::Nvi});
    }
    return steps;
}

void PendingChanges::finish()
{
    m_changesPending = m_marks.any();
}
