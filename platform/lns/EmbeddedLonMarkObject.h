#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A LonMark object (functional block) of a template, with its component applications.
class EmbeddedLonMarkObject : public LonMarkObject
{
public:
    EmbeddedLonMarkObject(ServerCorePtr core, qint64 systemId, qint64 id);

    QString Name() const override;
    int ProfileKey() const override;
    int Mode() const override;
    void setMode(int scope) override;
    ComponentAppsPtr componentApps() const override;

private:
    // Columns: name, profile_key, mode.
    SqlStatement row(const char *operation) const;

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

} // namespace lns
