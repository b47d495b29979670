#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A device (application device) of a subsystem.
class EmbeddedAppDevice : public AppDevice
{
public:
    EmbeddedAppDevice(ServerCorePtr core, qint64 systemId, qint64 id);

    QString Name() const override;
    QString ProgramId() const override;
    QString NeuronId() const override;
    QString AppImagePath() const override;
    QString Description() const override;
    QString SelfDocumentation() const override;
    int SubnetId() const override;
    int NodeId() const override;
    int State() const override;
    ChannelPtr Channel() const override;
    DeviceTemplatePtr DeviceTemplate() const override;
    bool CommissionStatus() const override;
    int Test() override;
    InterfacePtr Interface() const override;

    // Not part of LNS: the device's row in the network database.
    qint64 id() const { return m_id; }

private:
    // One column of the device's row, after the gate of the operation.
    SqlStatement column(const char *operation, const char *name) const;
    QString text(const char *operation, const char *name) const;
    int number(const char *operation, const char *name) const;
    QString plainName() const;

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

} // namespace lns
