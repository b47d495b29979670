#include "FieldBinding.h"

#include "ApplyCancel.h"
#include "BitFieldBinding.h"
#include "DevicePages.h"
#include "model/BitFieldSettings.h"
#include "model/FieldTable.h"
#include "model/ValueError.h"
#include "platform/ui/PromptService.h"

#include <QEvent>
#include <QLineEdit>

namespace {
QString descriptionOf(const std::exception &error)
{
    if (const auto *value = dynamic_cast<const ValueError *>(&error))
        return value->description();
    return QString::fromLocal8Bit(error.what());
}
} // namespace

FieldBinding::FieldBinding(const DeviceWindowControls &controls, DeviceWindowState &state,
                           BitFieldBinding &bits, ApplyCancel &pending, QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_bits(bits), m_pending(pending)
{
    for (int position = 0; position < m_controls.raw.cp.size(); ++position)
        connect(m_controls.raw.cp.at(position), &QLineEdit::textChanged, this,
                [this, position] { txtCp_Change(position); });
    for (int position = 0; position < m_controls.raw.nvi.size(); ++position)
        connect(m_controls.raw.nvi.at(position), &QLineEdit::textChanged, this,
                [this, position] { txtNvi_Change(position); });
    for (int field = 0; field < DevicePages::FieldCount; ++field) {
        QLineEdit *edit = m_controls.pages->txtMyNVCP(field);
        connect(edit, &QLineEdit::textChanged, this, [this, field] { txtMyNVCP_Change(field); });
        edit->installEventFilter(this);
    }
}

void FieldBinding::txtCp_Change(int position)
{
    if (m_state.WindowLive)
        return;
    const QString text = m_controls.raw.cp.at(position)->text();
    try {
        if (BitFieldSettings::isBitFieldCp(position)) {
            m_bits.showRaw(position, text);
            return;
        }
        const int field = FieldTable::fieldOfDataPoint(NvCpTable::indexOfCp(position));
        if (field < 0)
            return;
        if (const std::optional<QString> shown = FieldTable::fieldTextFromRaw(field, text, m_state.FlowUnit))
            m_controls.pages->txtMyNVCP(field)->setText(*shown);
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), DeviceWindowState::applicationTitle());
    }
}

void FieldBinding::refreshFromRaw(int index)
{
    if (index < 0 || index >= NvCpTable::Count)
        return;
    const int position = NvCpTable::rawPosition(index);
    const bool live = m_state.WindowLive;
    // Raw drives the fields while WindowLive is false, and the edit fields' change handlers write nothing.
    m_state.WindowLive = false;
    if (index >= NvCpTable::FirstCp)
        txtCp_Change(position);
    else if (index < NvCpTable::FirstNvo)
        txtNvi_Change(position);
    m_state.WindowLive = live;
}

void FieldBinding::txtNvi_Change(int position)
{
    const QString text = m_controls.raw.nvi.at(position)->text();
    try {
        const int field = FieldTable::fieldOfDataPoint(position);
        if (field < 0)
            return;
        if (const std::optional<QString> shown = FieldTable::fieldTextFromRaw(field, text, m_state.FlowUnit))
            m_controls.pages->txtMyNVCP(field)->setText(*shown);
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), DeviceWindowState::applicationTitle());
    }
}

void FieldBinding::txtMyNVCP_Change(int field)
{
    if (!m_state.WindowLive)
        return;
    const int index = FieldTable::dataPointWrittenBy(field);
    if (index < NvCpTable::FirstCp)
        return;
    const int position = NvCpTable::rawPosition(index);
    try {
        const std::optional<QString> raw =
            FieldTable::rawTextFromField(field, m_controls.pages->txtMyNVCP(field)->text(), m_state.FlowUnit);
        if (!raw)
            return;
        m_controls.raw.cp.at(position)->setText(*raw);
        m_pending.MarkPending(position);
        m_pending.showPendingIn(index, m_controls.pages->txtMyNVCP(field));
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), QStringLiteral("Error in txtMyNVCP_Change"));
    }
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Queued, so a mouse press that brought the focus does not place the cursor over the selection.
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
