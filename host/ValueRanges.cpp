#include "ValueRanges.h"

#include "DeviceSession.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/registry/CRegistry.h"
#include "window/DeviceWindowBinding.h"
#include "window/fMain.h"

#include <QPointer>
#include <optional>

void ValueRanges::follow(DeviceSession &session, fMain &window)
{
    const QPointer<fMain> target(&window);
    QObject::connect(&session, &DeviceSession::deviceChanged, &window, [target] {
        if (target)
            show(*target);
    });
}

void ValueRanges::show(fMain &window)
{
    std::optional<ResourceSet> deviceTypes;
    try {
        const QString lonWorks =
            CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
        if (window.TheDevice && !lonWorks.trimmed().isEmpty())
            deviceTypes = ResourceCatalog::findResourceSet(lonWorks, window.TheDevice->ProgramId());
    } catch (const std::exception &) {
        // A tooltip without ranges is no reason to stop a device command.
    }
    window.binding().showFieldTips(deviceTypes ? &*deviceTypes : nullptr);
}
