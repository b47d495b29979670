#include "EmbeddedInterface.h"

#include "EmbeddedConfigProperties.h"
#include "EmbeddedLonMarkObjects.h"
#include "EmbeddedNetworkVariables.h"

namespace lns {

EmbeddedInterface::EmbeddedInterface(InterfaceContext context) : m_context(std::move(context)) {}

NetworkVariablesPtr EmbeddedInterface::NetworkVariables() const
{
    m_context.core->enterSystem("Interface.NetworkVariables", m_context.systemId);
    return std::make_shared<EmbeddedNetworkVariables>(m_context);
}

ConfigPropertiesPtr EmbeddedInterface::ConfigProperties() const
{
    m_context.core->enterSystem("Interface.ConfigProperties", m_context.systemId);
    return std::make_shared<EmbeddedConfigProperties>(m_context);
}

LonMarkObjectsPtr EmbeddedInterface::LonMarkObjects() const
{
    m_context.core->enterSystem("Interface.LonMarkObjects", m_context.systemId);
    return std::make_shared<EmbeddedLonMarkObjects>(m_context);
}

} // namespace lns
