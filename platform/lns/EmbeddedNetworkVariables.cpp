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
    const char *missing = "Network variable '%1' not found";
    if (const InterfaceCache::Interface *known =
            m_context.core->interfaces().interfaceOf(m_context.templateId)) {
        const auto nv = known->nvsByName.constFind(name);
        if (nv == known->nvsByName.cend())
            notFound(QString(QLatin1String(missing)).arg(LnsError::nameInText(name)));
        return make(*nv);
    }
    return make(m_rows.find(columns, "name", name, missing));
}

NetworkVariablePtr EmbeddedNetworkVariables::ItemByKey(int key) const
{
    m_rows.enter("NetworkVariables.ItemByKey");
    const char *missing = "Network variable with index %1 not found";
    if (const InterfaceCache::Interface *known =
            m_context.core->interfaces().interfaceOf(m_context.templateId)) {
        const auto nv = known->nvsByIndex.constFind(key);
        if (nv == known->nvsByIndex.cend())
            notFound(QString(QLatin1String(missing)).arg(key));
        return make(*nv);
    }
    return make(m_rows.find(columns, "nv_index", key, missing));
}

NetworkVariablePtr EmbeddedNetworkVariables::make(const InterfaceCache::Nv &nv) const
{
    EmbeddedNetworkVariable::Meta meta;
    meta.index = nv.index;
    meta.name = nv.name;
    meta.type = nv.type;
    meta.output = nv.output;
    meta.size = nv.size;
    return std::make_shared<EmbeddedNetworkVariable>(m_context, meta);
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
