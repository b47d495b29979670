#pragma once

#include <QHostAddress>
#include <QRandomGenerator>

// Addresses of 127.0.0.0/8 picked at random, so tests of several checkouts that bind UDP ports on one
// machine at the same time do not meet: 127.a.b.0/24 for one test, hosts 1..254 inside it.
struct Loopback
{
    static quint32 randomNetwork()
    {
        QRandomGenerator *random = QRandomGenerator::global();
        return (127u << 24) | (quint32(random->bounded(1, 255)) << 16) |
               (quint32(random->bounded(1, 255)) << 8);
    }
    static QHostAddress host(quint32 network, int host)
    {
        return QHostAddress(network | quint32(host & 0xFF));
    }
    // "127.a.b" of a network, for settings that take a prefix.
    static QString prefix(quint32 network)
    {
        return QStringLiteral("127.%1.%2").arg((network >> 16) & 0xFF).arg((network >> 8) & 0xFF);
    }
};
