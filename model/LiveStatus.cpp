#include "LiveStatus.h"

#include "model/BitList.h"
#include "model/ConvertFlow.h"
#include "model/ModeText.h"

namespace {
// txtMyNVCP fields of the outputs that show a text; -1 where the output drives a lamp or the state.
constexpr std::array<int, LiveStatus::OutputCount> kOutputField = {11, 12, -1, 30, 31, 32, 33,
                                                                   -1, 35, 36, 40, 37, 38};

QString activeText(bool set)
{
    return set ? QStringLiteral("active") : QStringLiteral("not active");
}

StatusColour faultColour(bool set)
{
    return set ? StatusColour::Red : StatusColour::Green;
}

// The DI row shows the input's configured mode while the input is active and its configuration is
// applied; a DI function that is not a mode shows "---".
QString diText(const QString &nvoState, int item, const QString &config, bool pending)
{
    if (BitList::isSet(nvoState, item) && !pending)
        return ModeText::modeText(config, ModeText::Forms::RightHandOnly);
    return ModeText::none();
}
} // namespace

OutputDisplay LiveStatus::outputChanged(int output, const QString &text, qint16 flowUnit,
                                        const QLocale &locale)
{
    OutputDisplay display;
    switch (output) {
    case 0:
        display.fieldText = ModeText::modeText(text, ModeText::Forms::Both);
        break;
    case 1:
        display.fieldText = ModeText::modeText(text, ModeText::Forms::RightHandOnly);
        break;
    case 2:
        display.state = stateDisplay(text);
        return display;
    case 7:
        display.alarmLamp = alarmLamp(text);
        return display;
    case 8:
    case 9:
    case 10:
        display.fieldText = ConvertFlow(text, FlowDirection::ToDisplay, flowUnit, locale);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
        display.fieldText = text;
        break;
    default:
        return display;
    }
    display.field = kOutputField[static_cast<size_t>(output)];
    return display;
}

StateDisplay LiveStatus::stateDisplay(const QString &nvoState)
{
    StateDisplay display;
    for (int k = 0; k < 4; ++k) {
        display.stateTexts[static_cast<size_t>(k)] = activeText(BitList::isSet(nvoState, k + 1));
        display.faultLamps[static_cast<size_t>(k)] = faultColour(BitList::isSet(nvoState, k + 9));
    }
    return display;
}

StatusColour LiveStatus::alarmLamp(const QString &alarmText)
{
    return faultColour(alarmText.endsWith(u'1'));
}

QString LiveStatus::modeInForce(const QString &networkMode, const QString &priority, const QString &di1Text,
                                const QString &di2Text)
{
    const QString none = ModeText::none();
    const bool diPriority = priority.trimmed() == QLatin1String("DI");
    QString mode;
    if (networkMode.trimmed() != none)
        mode = networkMode.trimmed();
    if (diPriority && di2Text.trimmed() != none)
        mode = di2Text.trimmed();
    if (diPriority && di1Text.trimmed() != none)
        mode = di1Text.trimmed();
    return mode;
}

int LiveStatus::blinkingLabel(const QString &modeInForce)
{
    const int index = ModeText::indexOf(modeInForce);
    return index < 0 ? 0 : index;
}

std::optional<TickResult> LiveStatus::tick(const TickInputs &in)
{
    if (!in.modeTabSelected)
        return std::nullopt;

    TickResult out;
    out.di1Text = diText(in.nvoState, 1, in.configDi1, in.configDi1Pending);
    out.di2Text = diText(in.nvoState, 2, in.configDi2, in.configDi2Pending);
    out.modeInForce = modeInForce(in.networkMode, in.priority, out.di1Text, out.di2Text);
    out.modeLabels = in.modeLabels;

    if (BitList::isSet(in.nvoState, VmaxKeyItem)) {
        // The Vmax key overrides every mode: all mode labels dark, the Vmax label blinks.
        out.modeLabels.fill(StatusColour::ButtonFace);
        out.vmaxKeyText = QStringLiteral("emergency operation");
        out.vmaxLabel =
            in.vmaxLabel == StatusColour::ButtonFace ? StatusColour::LightYellow : StatusColour::ButtonFace;
        return out;
    }

    out.vmaxKeyText = ModeText::none();
    out.vmaxLabel = StatusColour::ButtonFace;
    const auto lit = static_cast<size_t>(blinkingLabel(out.modeInForce));
    if (out.modeLabels[lit] == StatusColour::ButtonFace) {
        // Lighting a label darkens the others, so a change of mode leaves one label blinking.
        out.modeLabels.fill(StatusColour::ButtonFace);
        out.modeLabels[lit] = StatusColour::LightYellow;
    } else {
        out.modeLabels[lit] = StatusColour::ButtonFace;
    }
    return out;
}
