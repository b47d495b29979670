/*
 * Connects the bit-field controls on the device pages with the raw CP text fields, in both
 * directions. showRaw parses a raw text through BitFieldSettings and sets the option groups, mode
 * lists and check boxes from it. The click handlers are wired in the constructor to user-action
 * signals. Each reads its control and the current raw text, lets BitFieldSettings build a RawEdit,
 * and hands that to write, which sets the raw field and marks it pending in ApplyCancel. No
 * handler touches the raw text until m_state.WindowLive is set, and each one reports a thrown
 * std::exception through Prompt::tell instead of letting it leave the slot.
 */
#include "BitFieldBinding.h"

#include "model/TextContrast.h"

#include "ApplyCancel.h"
#include "DevicePages.h"
#include "model/BitFieldSettings.h"
#include "model/ValueError.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// A ValueError gives its own description; any other exception's what() text is read as local 8-bit
// text.
QString descriptionOf(const std::exception &error)
{
    if (const auto *value = dynamic_cast<const ValueError *>(&error))
        return value->description();
    return QString::fromLocal8Bit(error.what());
}

// Only the two definite states come from a bit; the grey PartiallyChecked state is set only by
// showNoValues.
Qt::CheckState stateOf(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}
} // namespace

BitFieldBinding::BitFieldBinding(const DeviceWindowControls &controls, DeviceWindowState &state,
                                 ApplyCancel &pending, QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_pending(pending)
{
    DevicePages *pages = m_controls.pages;
    // idClicked fires on a click and not on setChecked, so showRaw checking a button by code never
    // loops back into a write. Input 0 is DI1 and input 1 is DI2, matching optDi_Click.
    connect(pages->groupDi1(), &QButtonGroup::idClicked, this, [this](int j) { optDi_Click(0, j); });
    connect(pages->groupDi2(), &QButtonGroup::idClicked, this, [this](int j) { optDi_Click(1, j); });
    // activated, unlike currentIndexChanged, is emitted only on the user's choice, so
    // setCurrentIndex in showRaw and showNoValues writes nothing.
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
        connect(pages->comModeChange(r), &QComboBox::activated, this, [this, r] { comModeChange_Change(r); });
    // clicked is not emitted by setCheckState, so showing a raw value or the grey no-value state
    // never writes the CP.
    for (int j = 0; j < DevicePages::AlarmTransCount; ++j)
        connect(pages->chkAlarmTrans(j), &QCheckBox::clicked, this, [this, j] { chkAlarmTrans_Click(j); });
    for (int j = 0; j < DevicePages::ObserveCount; ++j)
        connect(pages->chkObserve(j), &QCheckBox::clicked, this, [this, j] { chkObserve_Click(j); });
    connect(pages->chkAutomatic(), &QCheckBox::clicked, this, [this] { chkAutomatic_Click(); });
    connect(pages->check_LockAO(), &QCheckBox::clicked, this, [this] { check_LockAO_Click(); });
}

void BitFieldBinding::showRaw(int position, const QString &rawText)
{
    DevicePages *pages = m_controls.pages;
    switch (position) {
    case BitFieldSettings::ConfigDi1:
    case BitFieldSettings::ConfigDi2: {
        QButtonGroup *group = position == BitFieldSettings::ConfigDi1 ? pages->groupDi1() : pages->groupDi2();
        // The id checked now is passed in along with the text. A negative result checks no button,
        // and the group keeps its current choice.
        const int option = BitFieldSettings::diOptionFromRaw(rawText, group->checkedId());
        if (option >= 0)
            group->button(option)->setChecked(true);
        break;
    }
    case BitFieldSettings::ModeChange: {
        const auto rows = BitFieldSettings::modeChangeFromRaw(rawText);
        for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
            pages->comModeChange(r)->setCurrentIndex(rows[static_cast<size_t>(r)]);
        break;
    }
    case BitFieldSettings::ConfigAlarm: {
        const auto checks = BitFieldSettings::alarmFromRaw(rawText);
        for (int j = 0; j < DevicePages::AlarmTransCount; ++j)
            pages->chkAlarmTrans(j)->setCheckState(stateOf(checks[static_cast<size_t>(j)]));
        break;
    }
    case BitFieldSettings::ConfigObserve: {
        const auto checks = BitFieldSettings::observeFromRaw(rawText);
        for (int j = 0; j < DevicePages::ObserveCount; ++j)
            pages->chkObserve(j)->setCheckState(stateOf(checks[static_cast<size_t>(j)]));
        break;
    }
    case BitFieldSettings::ConfigControl: {
        // Setting the boxes by code counts as a click for their enabling and colour parts.
        const BitFieldSettings::ControlChecks checks = BitFieldSettings::controlFromRaw(rawText);
        pages->chkAutomatic()->setCheckState(stateOf(checks.automatic));
        showAutomatic(checks.automatic);
        pages->check_LockAO()->setCheckState(stateOf(checks.lock));
        showLock(checks.lock);
        break;
    }
    default:
        break;
    }
}

void BitFieldBinding::showNoValues()
{
    DevicePages *pages = m_controls.pages;
    for (QButtonGroup *group : {pages->groupDi1(), pages->groupDi2()}) {
        // An exclusive group keeps one button checked; it lets go only while not exclusive.
        group->setExclusive(false);
        for (QAbstractButton *option : group->buttons())
            option->setChecked(false);
        group->setExclusive(true);
    }
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
        pages->comModeChange(r)->setCurrentIndex(-1);
    QList<QCheckBox *> boxes = {pages->chkAutomatic(), pages->check_LockAO()};
    for (int j = 0; j < DevicePages::AlarmTransCount; ++j)
        boxes.append(pages->chkAlarmTrans(j));
    for (int j = 0; j < DevicePages::ObserveCount; ++j)
        boxes.append(pages->chkObserve(j));
    for (QCheckBox *box : std::as_const(boxes))
        box->setCheckState(Qt::PartiallyChecked);
    showLock(false);
}

void BitFieldBinding::write(int position, const QString &text, QWidget *control, bool only)
{
    m_controls.raw.cp.at(position)->setText(text);
    m_pending.MarkPending(position);
    m_pending.showPendingIn(NvCpTable::indexOfCp(position), control, only);
}

void BitFieldBinding::optDi_Click(int input, int option)
{
    // Before the window is live, a click only changes the control; the raw text and the pending
    // marks are left alone.
    if (!m_state.WindowLive)
        return;
    try {
        const RawEdit edit = BitFieldSettings::diOptionToRaw(input, option);
        DevicePages *pages = m_controls.pages;
        // only is true here, so among this CP's controls only the newly checked option keeps the
        // pending mark, as checking it unchecks the group's other option.
        write(edit.position, edit.text, input == 0 ? pages->optDi1(option) : pages->optDi2(option), true);
    } catch (const std::exception &error) {
        // The caption names the handler of the input that was clicked, DI1 or DI2.
        Prompt::tell(descriptionOf(error), input == 0 ? QStringLiteral("Error in optDi1_Click")
                                                      : QStringLiteral("Error in optDi2_Click"));
    }
}

void BitFieldBinding::comModeChange_Change(int row)
{
    if (!m_state.WindowLive)
        return;
    try {
        const QComboBox *list = m_controls.pages->comModeChange(row);
        // The chosen text is looked up in modeChangeItems instead of taking the combo index, so
        // the number is in that list's order; a text not found there gives -1.
        const int listIndex =
            static_cast<int>(BitFieldSettings::modeChangeItems().indexOf(list->currentText()));
        const QString raw = m_controls.raw.cp.at(BitFieldSettings::ModeChange)->text();
        // When modeChangeToRaw returns no edit, the raw text and the pending state stay as they
        // were.
        if (const std::optional<RawEdit> edit = BitFieldSettings::modeChangeToRaw(raw, row, listIndex))
            write(edit->position, edit->text, m_controls.pages->comModeChange(row));
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), QStringLiteral("Error in comModeChange_Change"));
    }
}

void BitFieldBinding::chkAlarmTrans_Click(int check)
{
    if (!m_state.WindowLive)
        return;
    try {
        // Only a full check counts as set; the grey state reads as false.
        const bool checked = m_controls.pages->chkAlarmTrans(check)->checkState() == Qt::Checked;
        // The current raw text goes in, so only this check's part of it changes and the other
        // checks keep their values.
        const RawEdit edit = BitFieldSettings::alarmToRaw(
            m_controls.raw.cp.at(BitFieldSettings::ConfigAlarm)->text(), check, checked);
        write(edit.position, edit.text, m_controls.pages->chkAlarmTrans(check));
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), QStringLiteral("Error in chkAlarmTrans_Click"));
    }
}

void BitFieldBinding::chkObserve_Click(int check)
{
    if (!m_state.WindowLive)
        return;
    try {
        const bool checked = m_controls.pages->chkObserve(check)->checkState() == Qt::Checked;
        const RawEdit edit = BitFieldSettings::observeToRaw(
            m_controls.raw.cp.at(BitFieldSettings::ConfigObserve)->text(), check, checked);
        write(edit.position, edit.text, m_controls.pages->chkObserve(check));
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), QStringLiteral("Error in chkObserve_Click"));
    }
}

void BitFieldBinding::showAutomatic(bool checked)
{
    // The automatic check decides through limitFieldsEnabled whether the limit captions and the
    // two limit fields 19 and 20 take input.
    const bool enabled = BitFieldSettings::limitFieldsEnabled(checked);
    for (int i = 0; i < DevicePages::AutomaticLabelCount; ++i)
        m_controls.pages->lblAutomatic(i)->setEnabled(enabled);
    m_controls.pages->txtMyNVCP(19)->setEnabled(enabled);
    m_controls.pages->txtMyNVCP(20)->setEnabled(enabled);
}

void BitFieldBinding::showLock(bool checked)
{
    // Without a main window there is nothing to colour, and the lock shows only in the check box.
    if (!m_controls.window)
        return;
    QPalette colours = m_controls.window->palette();
    // When unlocked, the background goes back to the application's button colour.
    const QColor ground = checked ? lockColour() : QApplication::palette().color(QPalette::Button);
    colours.setColor(QPalette::Window, ground);
    // The captions on the window read on the red as well, also where the desktop's text is light.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = QApplication::palette().color(group, QPalette::WindowText);
        // The active and inactive groups are done separately because the desktop may give them
        // different text colours; each is passed through TextContrast against the new ground.
        const Rgb legible = TextContrast::legibleOn({text.red(), text.green(), text.blue()},
                                                    {ground.red(), ground.green(), ground.blue()});
        colours.setColor(group, QPalette::WindowText, QColor(legible.red, legible.green, legible.blue));
    }
    m_controls.window->setPalette(colours);
}

void BitFieldBinding::chkAutomatic_Click()
{
    try {
        const bool checked = m_controls.pages->chkAutomatic()->checkState() == Qt::Checked;
        // Enabling follows the box before the live check, so a click before the window goes live
        // still enables or disables the limit fields.
        showAutomatic(checked);
        if (!m_state.WindowLive)
            return;
        // automaticToRaw takes no raw text: the new text comes from the automatic choice alone.
        const RawEdit edit = BitFieldSettings::automaticToRaw(checked);
        write(edit.position, edit.text, m_controls.pages->chkAutomatic());
        // The whole text is replaced, the output lock item included: the controls show what will be
        // written, so a lock that the new text clears is no longer shown as set.
        showRaw(edit.position, edit.text);
    } catch (const std::exception &error) {
        Prompt::tell(descriptionOf(error), QStringLiteral("Error in chkAutomatic_Click"));
    }
}

void BitFieldBinding::check_LockAO_Click()
{
    try {
        const bool checked = m_controls.pages->check_LockAO()->checkState() == Qt::Checked;
        // The background colour follows the box even before the window is live.
        showLock(checked);
        if (!m_state.WindowLive)
            return;
        // The lock edit starts from the current text of the control CP, so the automatic part of
        // it is kept.
        const RawEdit edit = BitFieldSettings::lockToRaw(
            m_controls.raw.cp.at(BitFieldSettings::ConfigControl)->text(), checked);
        write(edit.position, edit.text, m_controls.pages->check_LockAO());
    } catch (const std::exception &error) {
        // Unlike the other handlers, this one puts the handler's name in the message and uses the
        // application title as the caption.
        Prompt::tell(QStringLiteral("Error in check_LockAO_Click: ") + descriptionOf(error),
                     DeviceWindowState::applicationTitle());
    }
}
