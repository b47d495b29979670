#pragma once

#include "RowCollection.h"

namespace lns {

// The network interfaces of the object server.
class EmbeddedNetworkInterfaces : public RowCollection<NetworkInterfaces, NetworkInterface>
{
public:
    explicit EmbeddedNetworkInterfaces(ServerCorePtr core);

    using RowCollection::Item;
    NetworkInterfacePtr Item(const QString &name) const override;

protected:
    NetworkInterfacePtr make(qint64 id) const override;
};

} // namespace lns
