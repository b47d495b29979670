#pragma once

#include "RowCollection.h"
#include "platform/lns/admin/ComponentOwner.h"

namespace lns {

// The component applications of the object server, a system, a device template or a LonMark object.
class EmbeddedComponentApps : public RowCollection<ComponentApps, ComponentApp>
{
public:
    // systemId 0: they belong to the object server and need only it open.
    EmbeddedComponentApps(ServerCorePtr core, ComponentOwner owner, qint64 ownerId, qint64 systemId);

    using RowCollection::Item;
    ComponentAppPtr Item(const QString &name) const override;
    ComponentAppPtr ItemByKey(int key) const override;
    ComponentAppPtr Add(const QString &name, const QString &programIdentifier, int objectClassId) override;
    void Remove(int index) override;

protected:
    ComponentAppPtr make(qint64 id) const override;

private:
    ComponentOwner m_owner;
    qint64 m_ownerId;
    qint64 m_systemId;
};

} // namespace lns
