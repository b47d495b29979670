#pragma once

#include "RowCollection.h"

namespace lns {

// The device templates of a system's library.
class EmbeddedDeviceTemplates : public RowCollection<DeviceTemplates, DeviceTemplate>
{
public:
    EmbeddedDeviceTemplates(ServerCorePtr core, qint64 systemId);

    DeviceTemplatePtr Add(const QString &name, int flags) override;
    // Refused while devices use the template; its component applications go with it.
    void Remove(const QString &name) override;
    DeviceTemplatePtr FindByProgramId(const QString &programId) const override;
    using RowCollection::Item;
    DeviceTemplatePtr Item(const QString &name) const override;

protected:
    DeviceTemplatePtr make(qint64 id) const override;

private:
    qint64 m_systemId;
};

} // namespace lns
