#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A network of the database; opening it is what lets its system be opened.
class EmbeddedNetwork : public Network
{
public:
    EmbeddedNetwork(ServerCorePtr core, qint64 id);

    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    QString Name() const override;
    SystemsPtr Systems() const override;

private:
    ServerCorePtr m_core;
    qint64 m_id;
};

} // namespace lns
