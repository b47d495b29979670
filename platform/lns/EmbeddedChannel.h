#pragma once

#include "LnsObjectServer.h"

namespace lns {

// The channel of a device: only its name is kept.
class EmbeddedChannel : public Channel
{
public:
    explicit EmbeddedChannel(QString name) : m_name(std::move(name)) {}
    QString Name() const override { return m_name; }

private:
    QString m_name;
};

} // namespace lns
