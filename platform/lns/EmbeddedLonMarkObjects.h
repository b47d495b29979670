#pragma once

#include "RowCollection.h"

namespace lns {

// The LonMark objects (functional blocks) of an interface, in the order of the XIF.
class EmbeddedLonMarkObjects : public RowCollection<LonMarkObjects, LonMarkObject>
{
public:
    explicit EmbeddedLonMarkObjects(const InterfaceContext &context);

    using RowCollection::Item;
    LonMarkObjectPtr Item(const QString &name) const override;
    LonMarkObjectPtr ItemByKey(int key) const override;

protected:
    LonMarkObjectPtr make(qint64 id) const override;

private:
    qint64 m_systemId;
};

} // namespace lns
