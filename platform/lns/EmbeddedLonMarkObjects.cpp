#include "EmbeddedLonMarkObjects.h"

#include "EmbeddedLonMarkObject.h"

namespace lns {

EmbeddedLonMarkObjects::EmbeddedLonMarkObjects(const InterfaceContext &context)
    : RowCollection(RowSet(context.core, Gate::system(context.systemId),
                           {.collection = "LonMarkObjects",
                            .table = "lonmark_objects",
                            .scope = "template_id = ?",
                            .order = "block_index"},
                           {context.templateId})),
      m_systemId(context.systemId)
{}

LonMarkObjectPtr EmbeddedLonMarkObjects::Item(const QString &name) const
{
    return named("LonMarkObjects.Item", name, "LonMark object '%1' not found");
}

LonMarkObjectPtr EmbeddedLonMarkObjects::ItemByKey(int key) const
{
    m_rows.enter("LonMarkObjects.ItemByKey");
    return make(m_rows.find("id", "block_index", key, "LonMark object with key %1 not found").integer(0));
}

LonMarkObjectPtr EmbeddedLonMarkObjects::make(qint64 id) const
{
    return std::make_shared<EmbeddedLonMarkObject>(m_rows.core(), m_systemId, id);
}

} // namespace lns
