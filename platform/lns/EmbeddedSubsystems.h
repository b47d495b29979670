#pragma once

#include "RowCollection.h"

namespace lns {

// The subsystems of a system.
class EmbeddedSubsystems : public RowCollection<Subsystems, Subsystem>
{
public:
    EmbeddedSubsystems(ServerCorePtr core, qint64 systemId);

    SubsystemPtr ItemByName(const QString &name) const override;

protected:
    SubsystemPtr make(qint64 id) const override;

private:
    qint64 m_systemId;
};

} // namespace lns
