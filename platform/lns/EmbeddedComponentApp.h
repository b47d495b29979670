#pragma once

#include "EmbeddedSupport.h"
#include "LnsObjectServer.h"

namespace lns {

// A component application (component_apps): what a plug-in registers, and the fields it keeps.
class EmbeddedComponentApp : public ComponentApp
{
public:
    // systemId 0: it belongs to the object server and needs only it open.
    EmbeddedComponentApp(ServerCorePtr core, qint64 id, qint64 systemId);

    QString Name() const override;
    QString ProgramIdentifier() const override;
    int objectClassId() const override;
    int commandId() const override;
    void setCommandId(int id) override;
    QString Description() const override;
    void setDescription(const QString &text) override;
    bool DefaultAction() const override;
    void setDefaultAction(bool on) override;
    QString Version() const override;
    void setVersion(const QString &version) override;
    QString ManufacturerId() const override;
    void setManufacturerId(const QString &id) override;

private:
    // sql selects one column "... WHERE id = ?"
    SqlStatement column(const char *operation, const char *sql) const;
    // sql is "UPDATE ... SET column = ? WHERE id = ?"
    template <typename T> void update(const char *operation, const char *sql, const T &value);

    ServerCorePtr m_core;
    qint64 m_id;
    Gate m_gate;
};

} // namespace lns
