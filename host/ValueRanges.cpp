#include "ValueRanges.h"

#include "DeviceSession.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/registry/CRegistry.h"
#include "window/DeviceWindowBinding.h"
#include "window/fMain.h"

#include <QPointer>
#include <memory>
#include <optional>

void ValueRanges::follow(DeviceSession &session, fMain &window)
{
    const QPointer<fMain> target(&window);
    auto shown = std::make_shared<QString>();
    QObject::connect(&session, &DeviceSession::deviceChanged, &window, [target, shown] {
        if (target)
            show(*target, shown.get());
    });
}

void ValueRanges::show(fMain &window, QString *shown)
{
    std::optional<ResourceSet> deviceTypes;
    QString lonWorks;
    QString programId;
    try {
        lonWorks =
            CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
        if (window.TheDevice)
            programId = window.TheDevice->ProgramId();
    } catch (const std::exception &) {
        // A tooltip without ranges is no reason to stop a device command.
    }
    const QString key =
        lonWorks + QLatin1Char('\n') + programId + QLatin1Char('\n') + QString::number(window.FlowUnit);
    if (shown && *shown == key)
        return;
    try {
        if (!programId.isEmpty() && !lonWorks.trimmed().isEmpty())
            deviceTypes = ResourceCatalog::findResourceSet(lonWorks, programId);
    } catch (const std::exception &) {
        // As above: the standard types' ranges.
    }
    window.binding().showFieldTips(deviceTypes ? &*deviceTypes : nullptr);
    if (shown)
        *shown = key;
}
