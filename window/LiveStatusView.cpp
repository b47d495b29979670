#include "LiveStatusView.h"

#include "model/TextContrast.h"

#include "ApplyCancel.h"
#include "DevicePages.h"
#include "Lamp.h"
#include "model/BitFieldSettings.h"
#include "model/LiveStatus.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

LiveStatusView::LiveStatusView(const DeviceWindowControls &controls, const DeviceWindowState &state,
                               const ApplyCancel &pending, QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_pending(pending)
{
    for (int output = 0; output < m_controls.raw.nvo.size(); ++output)
        connect(m_controls.raw.nvo.at(output), &QLineEdit::textChanged, this,
                [this, output] { txtNvo_Change(output); });
}

QColor LiveStatusView::colourOf(StatusColour colour)
{
    if (const std::optional<Rgb> rgb = fixedRgb(colour))
        return QColor(rgb->red, rgb->green, rgb->blue);
    return QApplication::palette().color(QPalette::Button);
}

StatusColour LiveStatusView::backgroundOf(const QLabel *label) const
{
    // The blink phase is the label's background: anything but the button face counts as lit.
    return label->palette().color(QPalette::Window) == colourOf(StatusColour::ButtonFace)
               ? StatusColour::ButtonFace
               : StatusColour::LightYellow;
}

void LiveStatusView::setBackground(QLabel *label, StatusColour colour)
{
    const QColor wanted = colourOf(colour);
    if (label->palette().color(QPalette::Window) == wanted)
        return;
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, wanted);
    // Lit, the fixed light yellow carries dark text: a dark desktop's light text would not read on it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = QApplication::palette().color(group, QPalette::WindowText);
        const Rgb legible = TextContrast::legibleOn({text.red(), text.green(), text.blue()},
                                                    {wanted.red(), wanted.green(), wanted.blue()});
        colours.setColor(group, QPalette::WindowText, QColor(legible.red, legible.green, legible.blue));
    }
    label->setPalette(colours);
}

void LiveStatusView::txtNvo_Change(int output)
{
    DevicePages *pages = m_controls.pages;
    try {
        const OutputDisplay display =
            LiveStatus::outputChanged(output, m_controls.raw.nvo.at(output)->text(), m_state.FlowUnit);
        if (display.field >= 0)
            pages->txtMyNVCP(display.field)->setText(display.fieldText);
        if (display.alarmLamp)
            pages->shapeAlarm()->setColor(colourOf(*display.alarmLamp));
        if (display.state) {
            for (int i = 0; i < DevicePages::StateCount; ++i) {
                pages->lblState(i)->setText(display.state->stateTexts[static_cast<size_t>(i)]);
                pages->shapeState(i)->setColor(colourOf(display.state->faultLamps[static_cast<size_t>(i)]));
            }
        }
    } catch (const std::exception &error) {
        Prompt::tell(QString::fromLocal8Bit(error.what()), DeviceWindowState::applicationTitle());
    }
}

void LiveStatusView::Timer1_Timer()
{
    DevicePages *pages = m_controls.pages;
    TickInputs in;
    // The page is known by its caption, as the user sees it.
    in.modeTabSelected = pages->tabText(pages->currentIndex()) == pages->tabText(LiveStatus::ModeTab);
    if (!in.modeTabSelected)
        return;
    in.nvoState = m_controls.raw.nvo.at(2)->text();
    in.configDi1 = m_controls.raw.cp.at(BitFieldSettings::ConfigDi1)->text();
    in.configDi1Pending = m_pending.isMarked(NvCpTable::indexOfCp(BitFieldSettings::ConfigDi1));
    in.configDi2 = m_controls.raw.cp.at(BitFieldSettings::ConfigDi2)->text();
    in.configDi2Pending = m_pending.isMarked(NvCpTable::indexOfCp(BitFieldSettings::ConfigDi2));
    in.networkMode = pages->txtMyNVCP(7)->text();
    in.priority = pages->txtMyNVCP(10)->text();
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
        in.modeLabels[static_cast<size_t>(r)] = backgroundOf(pages->modeLabel(r));
    in.vmaxLabel = backgroundOf(pages->lblVmax());

    const std::optional<TickResult> out = LiveStatus::tick(in);
    if (!out)
        return;
    pages->txtMyNVCP(8)->setText(out->di1Text);
    pages->txtMyNVCP(9)->setText(out->di2Text);
    pages->txtMyNVCP(48)->setText(out->vmaxKeyText);
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
        setBackground(pages->modeLabel(r), out->modeLabels[static_cast<size_t>(r)]);
    setBackground(pages->lblVmax(), out->vmaxLabel);
}
