#pragma once

#include "LnsObjectServer.h"
#include "RowSet.h"

namespace lns {

// The configuration properties of an interface, by key (0x10000000 + position).
class EmbeddedConfigProperties : public ConfigProperties
{
public:
    explicit EmbeddedConfigProperties(InterfaceContext context);

    int Count() const override;
    ConfigPropertyPtr ItemByKey(int key) const override;

private:
    InterfaceContext m_context;
    RowSet m_rows;
};

} // namespace lns
