#pragma once

#include "LnsObjectServer.h"
#include "RowSet.h"

#include <QByteArray>
#include <memory>

namespace lns {

// A collection of the object server over the rows of its table. Count and Item by 1-based position are
// the same for every collection (operations "<Collection>.Count" and "<Collection>.Item"); a collection
// adds its own lookups and says how an object is made from its row id.
template <class Base, class Object> class RowCollection : public Base
{
public:
    using ObjectPtr = std::shared_ptr<Object>;

    int Count() const override
    {
        m_rows.enter(m_countOperation.constData());
        return m_rows.count();
    }
    ObjectPtr Item(int index) const override
    {
        m_rows.enter(m_itemOperation.constData());
        return make(m_rows.idAt(index));
    }

protected:
    explicit RowCollection(RowSet rows)
        : m_rows(std::move(rows)), m_countOperation(QByteArray(m_rows.table().collection) + ".Count"),
          m_itemOperation(QByteArray(m_rows.table().collection) + ".Item")
    {}

    virtual ObjectPtr make(qint64 id) const = 0;

    // The object of that name; missing is the error when there is none (%1 the name).
    ObjectPtr named(const char *operation, const QString &name, const char *missing) const
    {
        m_rows.enter(operation);
        return make(m_rows.idNamed(name, missing));
    }

    RowSet m_rows;

private:
    QByteArray m_countOperation;
    QByteArray m_itemOperation;
};

} // namespace lns
