#pragma once

#include "RowCollection.h"

namespace lns {

// The system of a network (one per network).
class EmbeddedSystems : public RowCollection<Systems, System>
{
public:
    EmbeddedSystems(ServerCorePtr core, qint64 networkId);

protected:
    SystemPtr make(qint64 id) const override;

private:
    qint64 m_networkId;
};

} // namespace lns
