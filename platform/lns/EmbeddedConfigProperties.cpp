#include "EmbeddedConfigProperties.h"

#include "EmbeddedConfigProperty.h"

namespace lns {

EmbeddedConfigProperties::EmbeddedConfigProperties(InterfaceContext context)
    : m_context(std::move(context)), m_rows(m_context.core, Gate::system(m_context.systemId),
                                            {.collection = "ConfigProperties",
                                             .table = "template_cps",
                                             .scope = "template_id = ?",
                                             .order = "cp_key"},
                                            {m_context.templateId}),
      m_values(m_context.deviceId ? std::make_shared<StoredCpValues>(m_context.deviceId, m_context.templateId)
                                  : nullptr)
{}

int EmbeddedConfigProperties::Count() const
{
    m_rows.enter("ConfigProperties.Count");
    return m_rows.count();
}

ConfigPropertyPtr EmbeddedConfigProperties::ItemByKey(int key) const
{
    m_rows.enter("ConfigProperties.ItemByKey");
    // Keys are unsigned 32-bit values handed out through a signed int.
    const quint32 cpKey = static_cast<quint32>(key);
    auto missing = [cpKey] {
        notFound(QStringLiteral("Configuration property with key 0x%1 not found")
                     .arg(cpKey, 8, 16, QLatin1Char('0')));
    };
    if (const InterfaceCache::Interface *known =
            m_context.core->interfaces().interfaceOf(m_context.templateId)) {
        const auto cp = known->cps.constFind(cpKey);
        if (cp == known->cps.cend())
            missing();
        return std::make_shared<EmbeddedConfigProperty>(m_context, cpKey, cp->name, cp->type, cp->size,
                                                        m_values);
    }
    auto row = m_rows.lookup("name, type_name, size", "cp_key");
    row.bind(static_cast<qint64>(cpKey));
    if (!row.next())
        missing();
    return std::make_shared<EmbeddedConfigProperty>(m_context, cpKey, row.text(0), row.text(1),
                                                    static_cast<int>(row.integer(2)), m_values);
}

} // namespace lns
