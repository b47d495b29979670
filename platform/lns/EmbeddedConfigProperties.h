#pragma once

#include "LnsObjectServer.h"
#include "RowSet.h"
#include "StoredCpValues.h"

#include <memory>

namespace lns {

// The configuration properties of an interface, by key (0x10000000 + position). The properties of a
// device handed out by one collection read their values together (StoredCpValues).
class EmbeddedConfigProperties : public ConfigProperties
{
public:
    explicit EmbeddedConfigProperties(InterfaceContext context);

    int Count() const override;
    ConfigPropertyPtr ItemByKey(int key) const override;

private:
    InterfaceContext m_context;
    RowSet m_rows;
    std::shared_ptr<StoredCpValues> m_values; // null for a template's properties
};

} // namespace lns
