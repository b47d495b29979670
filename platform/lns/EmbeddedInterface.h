#pragma once

#include "EmbeddedSupport.h"
#include "LnsObjectServer.h"

namespace lns {

// The interface of a device or of a template: its network variables, configuration properties and
// LonMark objects.
class EmbeddedInterface : public Interface
{
public:
    explicit EmbeddedInterface(InterfaceContext context);

    NetworkVariablesPtr NetworkVariables() const override;
    ConfigPropertiesPtr ConfigProperties() const override;
    LonMarkObjectsPtr LonMarkObjects() const override;

private:
    InterfaceContext m_context;
};

} // namespace lns
