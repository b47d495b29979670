#pragma once

#include "RowCollection.h"

namespace lns {

// The devices of a subsystem, or those that use a device template.
class EmbeddedAppDevices : public RowCollection<AppDevices, AppDevice>
{
public:
    enum class Filter { Subsystem, Template };

    EmbeddedAppDevices(ServerCorePtr core, qint64 systemId, Filter filter, qint64 ownerId);

    AppDevicePtr ItemByName(const QString &name) const override;

protected:
    AppDevicePtr make(qint64 id) const override;

private:
    qint64 m_systemId;
};

} // namespace lns
