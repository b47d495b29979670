/*
 * Connects the main window to the parameter file. It works out the file's path from the registry,
 * the context's object and network names and the window's device, keeps it in m_path, and saves
 * snapshots into the file's sections. activate() or ensurePath() fill m_path, and deviceChanged()
 * drops it and fills it again. Every save recolours the four Save buttons from what the file then
 * holds. Device reads go through lambdas that throw, so a missing device becomes an error mark or
 * an empty value.
 */
#include "ParameterFileTool.h"

#include "platform/registry/CRegistry.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/PromptService.h"
#include "window/ApplyCancel.h"
#include "window/DeviceWindowBinding.h"
#include "window/LegiblePalette.h"
#include "window/fMain.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <stdexcept>

namespace {
void colourButton(QPushButton *button, const QColor &colour)
{
    // Its text stays legible on the colour, also while the button is disabled.
    button->setPalette(LegiblePalette::withButtonColour(button->palette(), colour));
}

// A property of the device or system as trimmed text; empty when it cannot be read.
template <typename Read> QString readText(Read &&read)
{
    // Any exception from the reader, including those thrown for a missing device or system,
    // becomes an empty value for that key alone.
    try {
        return read().trimmed();
    } catch (...) {
        return QString();
    }
}
} // namespace

ParameterFileTool::ParameterFileTool(fMain &window, ToolContext context, QObject *parent)
    : QObject(parent), m_window(window), m_context(std::move(context))
{
    setObjectName(QStringLiteral("ParameterFileTool"));
}

ParameterPathResult ParameterFileTool::workOutPath() const
{
    ParameterPathSource source;
    // Kept as a reader so that a registry exception is caught inside workOut, at mark 0.
    source.lonWorksPath = [] {
        return CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"),
                                          QStringLiteral("LonWorks Path"));
    };
    source.objectName = m_context.currentObjectName ? m_context.currentObjectName() : QString();
    source.networkName = m_context.currentNetworkName ? m_context.currentNetworkName() : QString();
    const lns::AppDevicePtr device = m_window.TheDevice;
    // The device is captured by value at this moment. With none, the subnet and node readers throw
    // and workOut ends at mark 7.
    const auto needDevice = [device] {
        if (!device)
            throw std::runtime_error("no device");
        return device;
    };
    source.subnetId = [needDevice] { return needDevice()->SubnetId(); };
    source.nodeId = [needDevice] { return needDevice()->NodeId(); };
    return ParameterFilePath::workOut(source);
}

bool ParameterFileTool::activate()
{
    QApplication::beep();
    const ParameterPathResult result = workOutPath();
    if (!result.ok()) {
        // Cleared so that a failed activation leaves no earlier path behind; the next save works
        // it out again through ensurePath.
        m_path.clear();
        Prompt::tell(ParameterFilePath::errorText(result.mark), DeviceWindowState::applicationTitle());
        return false;
    }
    m_path = result.path;
    colourSaveButtons();
    return true;
}

void ParameterFileTool::deviceChanged()
{
    // Dropped first so that the previous device's path is never used for the new one. Before the
    // first activation only the colours are reset, because activate() does the rest.
    m_path.clear();
    if (!m_window.firstActivationDone()) {
        defaultColours();
        return;
    }
    const ParameterPathResult result = workOutPath();
    m_path = result.path;
    if (m_path.isEmpty())
        defaultColours();
    else
        colourSaveButtons();
}

QString ParameterFileTool::sectionOf(int index) const
{
    // With the marker "Kunde", all four buttons map to the one customer section.
    return ParameterFile::sectionName(index, m_window.accessView().customerMarker == QStringLiteral("Kunde"));
}

void ParameterFileTool::cmdSave_Click(int index)
{
    // Lets the code detect that the tool was destroyed while the modal question was open.
    const QPointer<ParameterFileTool> self(this);
    const PromptAnswer answer = Prompt::ask(saveQuestion(), DeviceWindowState::questionTitle(),
                                            PromptButtons::YesNo, PromptIcon::None);
    // A director's call may have ended the plug-in or brought another device while the box was open.
    if (!self || answer != PromptAnswer::Yes)
        return;
    if (ensurePath())
        saveSnapshot(index);
}

bool ParameterFileTool::ensurePath()
{
    if (!m_path.isEmpty())
        return true;
    const ParameterPathResult result = workOutPath();
    if (!result.ok()) {
        Prompt::tell(ParameterFilePath::errorText(result.mark), DeviceWindowState::applicationTitle());
        return false;
    }
    m_path = result.path;
    return true;
}

ParameterFile::KeyValues ParameterFileTool::deviceValues() const
{
    const lns::AppDevicePtr device = m_window.TheDevice;
    // Captures the device by reference; each property read calls need(), which throws when there
    // is no device.
    const auto need = [&device] {
        if (!device)
            throw std::runtime_error("no device");
        return device;
    };
    const QStringList keys = ParameterFile::deviceKeys();
    // The eleven values in deviceKeys() order. The loop below pairs them with the keys by index,
    // so both lists must keep the same count and order.
    const QString values[] = {
        readText([this] {
            const lns::SystemPtr system = m_context.theSystem ? m_context.theSystem() : nullptr;
            if (!system)
                throw std::runtime_error("no system");
            return system->Domain();
        }),
        readText([&] { return need()->ProgramId(); }),
        readText([&] { return need()->NeuronId(); }),
        readText([&] { return QString::number(need()->SubnetId()); }),
        readText([&] { return QString::number(need()->NodeId()); }),
        readText([&] { return need()->Name(); }),
        readText([&] { return need()->DeviceTemplate()->Name(); }),
        readText([&] { return need()->AppImagePath(); }),
        readText([&] { return need()->Channel()->Name(); }),
        readText([&] { return need()->Description(); }),
        readText([&] { return need()->SelfDocumentation(); }),
    };
    ParameterFile::KeyValues pairs;
    for (int index = 0; index < keys.size(); ++index)
        pairs.append({keys.at(index), values[index]});
    return pairs;
}

ParameterFile::KeyValues ParameterFileTool::snapshotValues() const
{
    const QStringList keys = ParameterFile::snapshotKeys();
    ParameterFile::KeyValues pairs;
    // keys.at(0) is "DateTime", so held value i pairs with keys.at(i + 1). The loop stops at the
    // shorter of the two lists.
    pairs.append({keys.at(0), ParameterFile::dateTimeText(QDateTime::currentDateTime())});
    // The values in table order as the device holds them (flows in l/s): a pending edit, or a value the
    // device refused, is not the device's value.
    const QStringList held = heldValues();
    for (int index = 0; index < held.size() && index + 1 < keys.size(); ++index)
        pairs.append({keys.at(index + 1), held.at(index)});
    return pairs;
}

QStringList ParameterFileTool::heldValues() const
{
    const ApplyCancel &pending = m_window.binding().applyCancel();
    QStringList values;
    // One value per table row, NvCpTable::Count in all, as heldByDevice gives it rather than as
    // the edit fields show it.
    for (int index = 0; index < NvCpTable::Count; ++index)
        values.append(pending.heldByDevice(index));
    return values;
}

bool ParameterFileTool::saveSnapshot(int index)
{
    Hourglass hourglass;
    // Keys that cannot be written are passed over without a message, as is a missing folder; a file
    // that cannot be written at all is told, or the user would take the unchanged button for a save.
    const ParameterFile::SaveResult result =
        ParameterFile::save(m_path, deviceValues(), sectionOf(index), snapshotValues());
    // Recoloured after every outcome, so the buttons show what the file now holds even when the
    // save failed.
    colourSaveButtons();
    if (result.outcome == ParameterFile::Failed)
        Prompt::tell(saveFailedText(m_path, result.reason), DeviceWindowState::applicationTitle(),
                     PromptIcon::Error);
    return result.saved();
}

QString ParameterFileTool::saveFailedText(const QString &path, const QString &reason)
{
    return QStringLiteral("The snapshot could not be saved in ") + path + QStringLiteral(": ") + reason;
}

void ParameterFileTool::colourSaveButtons()
{
    for (int index = 0; index < ParameterFile::SaveButtonCount; ++index) {
        QPushButton *button = m_window.cmdSave(index);
        try {
            if (!button)
                throw std::runtime_error("no button");
            // With no path, holdsSnapshot gives false and every button gets the empty colour.
            colourButton(button, ParameterFile::holdsSnapshot(m_path, sectionOf(index)) ? savedColour()
                                                                                        : emptyColour());
        } catch (const std::exception &) {
            // A missing button shows the path in a box and leaves the remaining buttons
            // uncoloured.
            Prompt::tell(m_path, DeviceWindowState::applicationTitle());
            return;
        }
    }
}

void ParameterFileTool::defaultColours()
{
    for (int index = 0; index < ParameterFile::SaveButtonCount; ++index) {
        if (QPushButton *button = m_window.cmdSave(index))
            button->setPalette(QPalette());
    }
}
