#include "EmbeddedAppDevice.h"

#include "EmbeddedChannel.h"
#include "EmbeddedDeviceTemplate.h"
#include "EmbeddedInterface.h"
#include "EmbeddedSupport.h"
#include "platform/lns/database/StoredPath.h"

namespace lns {

EmbeddedAppDevice::EmbeddedAppDevice(ServerCorePtr core, qint64 systemId, qint64 id)
    : m_core(std::move(core)), m_systemId(systemId), m_id(id)
{}

QString EmbeddedAppDevice::Name() const
{
    return text("AppDevice.Name", "name");
}

QString EmbeddedAppDevice::ProgramId() const
{
    return text("AppDevice.ProgramId", "program_id");
}

QString EmbeddedAppDevice::NeuronId() const
{
    return text("AppDevice.NeuronId", "neuron_id");
}

QString EmbeddedAppDevice::AppImagePath() const
{
    return StoredPath::resolved(text("AppDevice.AppImagePath", "app_image_path"));
}

QString EmbeddedAppDevice::Description() const
{
    return text("AppDevice.Description", "description");
}

QString EmbeddedAppDevice::SelfDocumentation() const
{
    return text("AppDevice.SelfDocumentation", "self_documentation");
}

int EmbeddedAppDevice::SubnetId() const
{
    return number("AppDevice.SubnetId", "subnet_id");
}

int EmbeddedAppDevice::NodeId() const
{
    return number("AppDevice.NodeId", "node_id");
}

int EmbeddedAppDevice::State() const
{
    return number("AppDevice.State", "state");
}

ChannelPtr EmbeddedAppDevice::Channel() const
{
    return std::make_shared<EmbeddedChannel>(text("AppDevice.Channel", "channel"));
}

DeviceTemplatePtr EmbeddedAppDevice::DeviceTemplate() const
{
    const qint64 templateId = number("AppDevice.DeviceTemplate", "template_id");
    if (!templateId)
        notFound(QStringLiteral("Device '%1' has no device template").arg(plainName()));
    return std::make_shared<EmbeddedDeviceTemplate>(m_core, m_systemId, templateId);
}

bool EmbeddedAppDevice::CommissionStatus() const
{
    return number("AppDevice.CommissionStatus", "commission_status") != 0;
}

int EmbeddedAppDevice::Test()
{
    // 0 when the device answered; 1 (no answer) otherwise. A link that can ask the device (a channel)
    // does, with events running while it answers; else the stored answer holds.
    const int answers = number("AppDevice.Test", "test_answers");
    if (DeviceLink *link = m_core->link(m_id)) {
        if (const std::optional<bool> answered = link->test(m_id))
            return *answered ? 0 : 1;
    }
    return answers != 0 ? 0 : 1;
}

InterfacePtr EmbeddedAppDevice::Interface() const
{
    m_core->enterSystem("AppDevice.Interface", m_systemId);
    auto row = objectRow(*m_core, "SELECT template_id, program_id FROM devices WHERE id = ?", m_id, "device");
    return std::make_shared<EmbeddedInterface>(
        InterfaceContext{m_core, m_systemId, row.integer(0), m_id, row.text(1)});
}

SqlStatement EmbeddedAppDevice::column(const char *operation, const char *name) const
{
    m_core->enterSystem(operation, m_systemId);
    // The column name comes from this class only, never from outside.
    const QByteArray sql =
        QByteArrayLiteral("SELECT ") + name + QByteArrayLiteral(" FROM devices WHERE id = ?");
    return objectRow(*m_core, sql.constData(), m_id, "device");
}

QString EmbeddedAppDevice::text(const char *operation, const char *name) const
{
    return column(operation, name).text(0);
}

int EmbeddedAppDevice::number(const char *operation, const char *name) const
{
    return static_cast<int>(column(operation, name).integer(0));
}

QString EmbeddedAppDevice::plainName() const
{
    auto statement = m_core->db().prepare("SELECT name FROM devices WHERE id = ?");
    statement.bind(m_id);
    return statement.next() ? statement.text(0) : QString();
}

} // namespace lns
