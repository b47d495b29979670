#pragma once

#include "RowCollection.h"

namespace lns {

// The networks of the database.
class EmbeddedNetworks : public RowCollection<Networks, Network>
{
public:
    explicit EmbeddedNetworks(ServerCorePtr core);

    using RowCollection::Item;
    NetworkPtr Item(const QString &name) const override;

protected:
    NetworkPtr make(qint64 id) const override;
};

} // namespace lns
