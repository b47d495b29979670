#pragma once

#include "EmbeddedSupport.h"
#include "LnsObjectServer.h"

namespace lns {

// A network variable of a device (its value and monitoring) or of a template (its definition only).
class EmbeddedNetworkVariable : public NetworkVariable
{
public:
    struct Meta
    {
        int index = 0;
        QString name;
        QString type;
        bool output = false;
        int size = 0;
    };

    EmbeddedNetworkVariable(InterfaceContext context, Meta meta);

    QString Name() const override;
    QString Value() const override;
    void setValue(const QString &value) override;
    int MonitorTag() const override;
    void setMonitorTag(int tag) override;
    void setMonitorSwitch(bool on) override;
    void setEditHold(bool hold) override;

private:
    QPair<qint64, int> key() const { return {m_context.deviceId, m_meta.index}; }
    MonitorPoint &monitorPoint();
    void monitorsChanged();
    NvAddress address() const;
    // The value now: a simulated output's, else the stored one, else the type's default. With note, the
    // version of the stored value is what a later write of this process starts from.
    QByteArray currentRaw(const ValueCodec &codec, bool note) const;
    // Notes the version of the stored value as read, without the value.
    void noteStoredVersion() const;

    InterfaceContext m_context;
    Meta m_meta;
};

} // namespace lns
