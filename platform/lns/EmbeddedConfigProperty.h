#pragma once

#include "EmbeddedSupport.h"
#include "LnsObjectServer.h"
#include "StoredCpValues.h"

#include <memory>

namespace lns {

// A configuration property of a device, or the default value of a template's one.
class EmbeddedConfigProperty : public ConfigProperty
{
public:
    // values: what the device has stored, shared by the properties of one collection (null: each reads
    // its own).
    EmbeddedConfigProperty(InterfaceContext context, qint64 key, QString name, QString type, int size,
                           std::shared_ptr<StoredCpValues> values = nullptr);

    QString Name() const override;
    QString Value() const override;
    void setValue(const QString &value) override;

private:
    // The stored value (the device's own, else the template's default) and what VersionedRow of it
    // this process has now seen, when note is set.
    QByteArray storedRaw(bool note) const;
    void writeToDevice(const QByteArray &raw, const std::function<QString()> &current);

    InterfaceContext m_context;
    qint64 m_key;
    QString m_name;
    QString m_type;
    int m_size;
    std::shared_ptr<StoredCpValues> m_values;
};

} // namespace lns
