#include "EmbeddedNetworkVariables.h"

#include "EmbeddedNetworkVariable.h"

namespace lns {

namespace {
// The columns make() reads.
const char *const columns = "nv_index, name, type_name, direction, size";
} // namespace

EmbeddedNetworkVariables::EmbeddedNetworkVariables(InterfaceContext context)
    : m_context(std::move(context)), m_rows(m_context.core, Gate::system(m_context.systemId),
                                            {.collection = "NetworkVariables",
                                             .table = "template_nvs",
                                             .scope = "template_id = ?",
                                             .order = "nv_index"},
                                            {m_context.templateId})
{}

int EmbeddedNetworkVariables::Count() const
{
    m_rows.enter("NetworkVariables.Count");
    return m_rows.count();
}

NetworkVariablePtr EmbeddedNetworkVariables::ItemByName(const QString &name) const
{
    m_rows.enter("NetworkVariables.ItemByName");
    return make(m_rows.find(columns, "name", name, "Network variable '%1' not found"));
}

NetworkVariablePtr EmbeddedNetworkVariables::ItemByKey(int key) const
{
    m_rows.enter("NetworkVariables.ItemByKey");
    return make(m_rows.find(columns, "nv_index", key, "Network variable with index %1 not found"));
}

NetworkVariablePtr EmbeddedNetworkVariables::make(const SqlStatement &row) const
{
    EmbeddedNetworkVariable::Meta meta;
    meta.index = static_cast<int>(row.integer(0));
    meta.name = row.text(1);
    meta.type = row.text(2);
    meta.output = row.integer(3) != 0;
    meta.size = static_cast<int>(row.integer(4));
    return std::make_shared<EmbeddedNetworkVariable>(m_context, meta);
}

} // namespace lns
