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
    // sql selects one column and the row's version "SELECT column, row_version ... WHERE id = ?"; the
    // version is what a later write of this process starts from.
    SqlStatement column(const char *operation, const char *sql) const;
    // sql is "UPDATE ... SET column = ?1, row_version = row_version + 1 WHERE id = ?2 AND row_version =
    // COALESCE(?3, row_version) RETURNING row_version" (?3: the version seen, if any), current "SELECT
    // column ... WHERE id = ?" for the error when another user changed the application since this
    // process read it.
    template <typename T>
    void update(const char *operation, const char *sql, const T &value, const char *current);

    ServerCorePtr m_core;
    qint64 m_id;
    Gate m_gate;
};

} // namespace lns
