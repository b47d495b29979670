#include "ApplyCancel.h"

#include "DevicePages.h"
#include "PendingFrame.h"
#include "UnknownValueMark.h"
#include "model/DataPointCaption.h"
#include "model/FieldTable.h"

#include "model/ErrorList.h"
#include "model/ValueError.h"
#include "platform/core/LnsError.h"
#include "platform/lns/ChangeOutcome.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/PromptService.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

const char *const kGroundBeforeMark = "groundBeforeMark";

// The error a missing session object gives when an apply step reaches for it.
LnsError objectNotSet()
{
    return LnsError(91, QStringLiteral("Object variable or With block variable not set"),
                    QStringLiteral("fMain"));
}

QString descriptionOf(const std::exception &error)
{
    if (const auto *lns = dynamic_cast<const LnsError *>(&error))
        return lns->description();
    if (const auto *value = dynamic_cast<const ValueError *>(&error))
        return value->description();
    return QString::fromLocal8Bit(error.what());
}

void setEnabled(QWidget *widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

} // namespace

ApplyCancel::ApplyCancel(const DeviceWindowControls &controls, DeviceWindowState &state, NvCpTable &table,
                         QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_table(table)
{
    for (QLineEdit *field : m_controls.raw.cp)
        field->installEventFilter(this);
    for (QLineEdit *field : m_controls.raw.nvi)
        field->installEventFilter(this);
    showPendingState();
}

QLineEdit *ApplyCancel::rawField(int index) const
{
    const int position = NvCpTable::rawPosition(index);
    if (index < NvCpTable::FirstNvo)
        return m_controls.raw.nvi.value(position);
    if (index < NvCpTable::FirstCp)
        return m_controls.raw.nvo.value(position);
    return m_controls.raw.cp.value(position);
}

bool ApplyCancel::showsMark(const QLineEdit *field)
{
    return field && field->palette().color(QPalette::Text) == markColour();
}

void ApplyCancel::setMark(int index, bool marked)
{
    if (marked) {
        m_pending.mark(index);
    } else {
        m_pending.unmark(index);
        for (const QPointer<QWidget> &control : m_shownIn.take(index))
            PendingFrame::set(control, false);
    }
    QLineEdit *field = rawField(index);
    if (!field || (marked && !m_pending.isMarked(index)) || showsMark(field) == marked)
        return;
    QPalette colours = field->palette();
    if (marked) {
        // The ground goes back when the mark does: an input field's ground says whether it is online.
        field->setProperty(kGroundBeforeMark, colours.color(QPalette::Base));
        colours.setColor(QPalette::Text, markColour());
        colours.setColor(QPalette::Base, markGround());
    } else {
        colours.setColor(QPalette::Text, QApplication::palette().color(QPalette::ButtonText));
        const QVariant ground = field->property(kGroundBeforeMark);
        if (ground.isValid())
            colours.setColor(QPalette::Base, ground.value<QColor>());
    }
    field->setPalette(colours);
}

void ApplyCancel::showPendingIn(int index, QWidget *control, bool only)
{
    if (!control || !m_pending.isMarked(index))
        return;
    QList<QPointer<QWidget>> &shown = m_shownIn[index];
    if (only) {
        for (const QPointer<QWidget> &other : std::as_const(shown)) {
            if (other != control)
                PendingFrame::set(other, false);
        }
        shown.clear();
    }
    if (!shown.contains(control))
        shown.append(control);
    PendingFrame::set(control, true);
}

QString ApplyCancel::heldByDevice(int index) const
{
    if (m_pending.isMarked(index))
        return m_table[index].lastValue;
    const QLineEdit *field = rawField(index);
    return field ? field->text() : QString();
}

void ApplyCancel::showPendingState()
{
    const PendingControls c = m_pending.controls();
    setEnabled(m_controls.cmdApply, c.applyEnabled);
    setEnabled(m_controls.cmdCancel, c.cancelEnabled);
    for (QPushButton *save : std::as_const(m_controls.cmdSave))
        setEnabled(save, c.saveEnabled);
    setEnabled(m_controls.cmdDiagramm, c.diagramEnabled);
    if (m_controls.mnuOptions)
        m_controls.mnuOptions->setEnabled(c.optionsEnabled);
    if (m_controls.mnuLense)
        m_controls.mnuLense->setEnabled(c.lensEnabled);
    emit pendingStateChanged(m_pending.changesPending());
}

void ApplyCancel::MarkPending(int position)
{
    QApplication::beep();
    emit beeped();
    setMark(NvCpTable::indexOfCp(position), true);
    showPendingState();
}

void ApplyCancel::markNviPending(int position)
{
    const int index = position;
    setMark(index, true);
    if (m_state.MonitoringOn) {
        // The hold keeps monitoring updates out of the field while the user edits it.
        try {
            if (!m_state.DeviceNvs)
                throw objectNotSet();
            if (lns::NetworkVariablePtr nv = m_state.DeviceNvs->ItemByKey(m_table[index].lnsKey))
                nv->setEditHold(true);
        } catch (const std::exception &error) {
            Prompt::tell(descriptionOf(error), DeviceWindowState::applicationTitle());
        }
    }
    showPendingState();
}

bool ApplyCancel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (auto *field = qobject_cast<QLineEdit *>(watched)) {
            if (const int cp = m_controls.raw.cp.indexOf(field); cp >= 0)
                MarkPending(static_cast<int>(cp));
            else if (const int nvi = m_controls.raw.nvi.indexOf(field); nvi >= 0)
                markNviPending(static_cast<int>(nvi));
        }
    }
    return QObject::eventFilter(watched, event);
}

void ApplyCancel::addErrorListLine(QListWidget *list, const QString &text)
{
    if (!list)
        return;
    if (list->count() > ErrorList::MaxLines - 1)
        delete list->takeItem(0);
    auto *item = new QListWidgetItem(text);
    // A long line is cut at the list's edge; its tooltip holds the whole text.
    item->setToolTip(text);
    list->addItem(item);
    list->setCurrentRow(list->count() - 1);
}

template <typename Step> ApplyCancel::StepResult ApplyCancel::runStep(int index, Step step)
{
    const QString name = m_table[index].name;
    for (;;) {
        QString description;
        try {
            step();
            return StepResult::Done;
        } catch (const std::exception &error) {
            description = descriptionOf(error);
        }
        // The lists name the data point and the caption the user knows; the box keeps its own text.
        const QString line = DataPointCaption::namedIn(description, index);
        if (m_controls.EchLog)
            m_controls.EchLog->addError(line);
        addErrorListLine(m_controls.lst_Errors, line);
        const PromptAnswer answer =
            Prompt::ask(PendingChanges::applyErrorText(name, description), PendingChanges::applyErrorTitle(),
                        PromptButtons::AbortRetryIgnore, PromptIcon::Information);
        if (answer == PromptAnswer::Retry)
            continue;
        if (answer == PromptAnswer::Ignore)
            return StepResult::Skip;
        return StepResult::Abort;
    }
}

template <typename Point> void ApplyCancel::write(Point &point, QLineEdit *field, int index)
{
    try {
        point.setValue(field->text());
        deviceValueSeen(index);
    } catch (const LnsError &refused) {
        // Neither acknowledged nor read back: the device holds the new value or the old one, so the
        // field says so until the device's value is seen; the edit stays pending as for any failed write.
        if (refused.number() == lns::errors::DeviceValueUnknown) {
            m_unknown.mark(index, refused.description());
            showUnknown(index);
        }
        // Sent and never answered: the device may hold either value, so it is read again once the
        // connection is back (RefreshConfigProperties).
        if (lns::errors::isOutcomeUnknown(refused))
            m_readAgain.insert(index);
        if (refused.number() != lns::errors::ChangedByAnotherUser)
            throw;
        // Another user changed the value since it was read: the field shows it as it is now, which is
        // also what a cancel goes back to, and nothing of it is pending, whatever the user answers in
        // the apply's error box, which the error still goes through.
        try {
            const QString current = point.Value();
            field->setText(current);
            m_table[index].lastValue = current;
            setMark(index, false);
            emit rawTakenOver(index);
        } catch (const std::exception &) {
            // The value cannot be read either: the refusal is what the user is told.
        }
        throw;
    }
}

bool ApplyCancel::apply()
{
    const QList<ApplyStep> plan = m_pending.applyPlan(m_table);
    if (plan.isEmpty())
        return true;
    Hourglass hourglass;
    for (const ApplyStep &step : plan) {
        NvCpRecord &record = m_table[step.index];
        QLineEdit *field = rawField(step.index);
        auto logLine = [this, field](const QString &objectName) {
            const QString line = PendingChanges::applyLogLine(objectName, field->text());
            if (m_controls.EchLog)
                m_controls.EchLog->addMessage(line);
            addErrorListLine(m_controls.lst_Errors, line);
        };

        // Each statement is a step of its own, so Retry repeats just the failed one and Ignore goes on
        // with the next. Steps that need the object are left out when fetching it was ignored: there
        // is nothing for them to work on.
        QList<std::function<void()>> steps;
        if (step.action == ApplyStep::Action::WriteNvi) {
            auto nv = std::make_shared<lns::NetworkVariablePtr>();
            steps = {
                [this, nv, &record] {
                    if (!m_state.DeviceNvs)
                        throw objectNotSet();
                    *nv = m_state.DeviceNvs->ItemByKey(record.lnsKey);
                    if (!*nv)
                        throw objectNotSet();
                },
                [nv] { (*nv)->setEditHold(false); },
                [nv, logLine] { logLine((*nv)->Name()); },
                [this, nv, field, index = step.index] { write(**nv, field, index); },
            };
        } else {
            auto cp = std::make_shared<lns::ConfigPropertyPtr>();
            steps = {
                [this, cp, &record] {
                    if (!m_state.TheDevice)
                        throw objectNotSet();
                    const lns::InterfacePtr deviceInterface = m_state.TheDevice->Interface();
                    if (!deviceInterface)
                        throw objectNotSet();
                    const lns::ConfigPropertiesPtr properties = deviceInterface->ConfigProperties();
                    if (!properties)
                        throw objectNotSet();
                    *cp = properties->ItemByKey(record.lnsKey);
                    if (!*cp)
                        throw objectNotSet();
                },
                [cp, logLine] { logLine((*cp)->Name()); },
                [this, cp, field, index = step.index] { write(**cp, field, index); },
            };
        }
        // The write is the last step; without the object (the first) there is nothing to write.
        bool written = true;
        for (qsizetype s = 0; s < steps.size(); ++s) {
            const StepResult result = runStep(step.index, steps.at(s));
            if (result == StepResult::Abort) {
                // The marks not handled stay pending; with none left (a refused value now shows what
                // the device holds) nothing is.
                m_pending.finish();
                showPendingState();
                return false;
            }
            if (result == StepResult::Skip && (s == 0 || s + 1 == steps.size()))
                written = false;
            if (result == StepResult::Skip && s == 0)
                break;
        }
        // A value the device did not take stays pending with its mark: the window and every snapshot
        // show only what the device holds, and Cancel brings the device's value back. A field the
        // refusal set to the value another user wrote meanwhile shows what the device holds already.
        if (!written && field->text() != record.lastValue)
            continue;
        record.lastValue = field->text();
        setMark(step.index, false);
        emit rawTakenOver(step.index);
    }
    m_pending.finish();
    showPendingState();
    return true;
}

QList<QWidget *> ApplyCancel::controlsOf(int index) const
{
    QList<QWidget *> controls;
    if (QLineEdit *raw = rawField(index))
        controls.append(raw);
    if (m_controls.pages) {
        if (const int field = FieldTable::fieldOfDataPoint(index); field >= 0)
            controls.append(m_controls.pages->txtMyNVCP(field));
    }
    for (const QPointer<QWidget> &control : m_shownIn.value(index)) {
        if (control && !controls.contains(control.data()))
            controls.append(control.data());
    }
    return controls;
}

void ApplyCancel::showUnknown(int index)
{
    if (!m_unknown.isUnknown(index)) {
        for (const QPointer<QWidget> &control : m_unknownShownIn.take(index))
            UnknownValueMark::set(control, QString());
        return;
    }
    const QString tip = UnknownDeviceValues::toolTip(m_table[index].name, m_unknown.reason(index));
    QList<QPointer<QWidget>> &shown = m_unknownShownIn[index];
    for (QWidget *control : controlsOf(index)) {
        UnknownValueMark::set(control, tip);
        if (!shown.contains(control))
            shown.append(control);
    }
}

void ApplyCancel::deviceValueSeen(int index)
{
    if (m_unknown.clear(index))
        showUnknown(index);
}

void ApplyCancel::takeOverStored(int index, const QString &value)
{
    QLineEdit *field = rawField(index);
    m_readAgain.remove(index);
    deviceValueSeen(index);
    if (!field)
        return;
    field->setText(value);
    m_table[index].lastValue = field->text();
    setMark(index, false);
    emit rawTakenOver(index);
    m_pending.finish();
    showPendingState();
}

void ApplyCancel::cancel()
{
    m_state.WindowLive = false;
    const QList<CancelStep> plan = m_pending.cancelPlan(m_state.MonitoringOn, m_table);
    for (const CancelStep &step : plan) {
        const NvCpRecord &record = m_table[step.index];
        if (QLineEdit *field = rawField(step.index))
            field->setText(record.lastValue);
        setMark(step.index, false);
        emit rawTakenOver(step.index);
        if (step.releaseEditHold)
            releaseEditHold(record);
    }
    m_state.WindowLive = true;
    m_pending.finish();
    showPendingState();
}

void ApplyCancel::discard()
{
    // What was unknown was the device's value; the window leaves that device.
    for (const int index : m_unknown.indices())
        deviceValueSeen(index);
    const QList<CancelStep> plan = m_pending.cancelPlan(m_state.MonitoringOn, m_table);
    for (const CancelStep &step : plan) {
        setMark(step.index, false);
        if (step.releaseEditHold)
            releaseEditHold(m_table[step.index]);
    }
    m_pending.finish();
    showPendingState();
}

void ApplyCancel::releaseEditHold(const NvCpRecord &record)
{
    // Reports no errors of its own: a hold that cannot be released is left as it is.
    try {
        if (m_state.DeviceNvs) {
            if (lns::NetworkVariablePtr nv = m_state.DeviceNvs->ItemByKey(record.lnsKey))
                nv->setEditHold(false);
        }
    } catch (const std::exception &) {
    }
}
