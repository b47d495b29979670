#pragma once

#include "LnsObjectServer.h"
#include "RowSet.h"

namespace lns {

// The network variables of an interface, by name or by the device's network variable index.
class EmbeddedNetworkVariables : public NetworkVariables
{
public:
    explicit EmbeddedNetworkVariables(InterfaceContext context);

    int Count() const override;
    NetworkVariablePtr ItemByName(const QString &name) const override;
    NetworkVariablePtr ItemByKey(int key) const override;

private:
    NetworkVariablePtr make(const SqlStatement &row) const;
    NetworkVariablePtr make(const InterfaceCache::Nv &nv) const;

    InterfaceContext m_context;
    RowSet m_rows;
};

} // namespace lns
