#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lontalk {

// A capture of UDP datagrams in the classic pcap format (link type raw IPv4), each with the IPv4 and
// UDP headers it had on the wire, checksums included, so any capture reader decodes the file as it
// would a live capture. The records are kept in memory and written whole through AtomicFile; or, once a
// file is started, each record is appended to it as it comes and nothing is kept (a long session's
// capture neither grows in memory nor is rewritten).
class PcapWriter
{
public:
    PcapWriter() = default;
    ~PcapWriter() { stopFile(); }
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;

    // Starts the file with the pcap header (through AtomicFile: a path that is not a regular file is
    // refused) and the records kept so far; later records are appended. False with the reason.
    bool startFile(const QString &path, QString *error = nullptr);
    void stopFile();
    bool isWritingFile() const { return m_file.isOpen(); }

    // Addresses are IPv4 in host order (127.0.0.1 = 0x7F000001).
    void add(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
             const QByteArray &payload, qint64 microsecondsSinceEpoch);
    int count() const { return m_count; }
    bool changedSinceSave() const { return m_changed; }
    // Writes the file; false with the reason in `error` when it could not be written.
    bool save(const QString &path, QString *error = nullptr);

    // The IPv4 packet that carried a UDP datagram (exposed for tests).
    static QByteArray ipv4Packet(quint32 source, quint16 sourcePort, quint32 destination,
                                 quint16 destinationPort, const QByteArray &payload, quint16 identification);

private:
    static QByteArray fileHeader();

    QFile m_file;
    QByteArray m_records;
    int m_count = 0;
    quint16 m_identification = 0;
    bool m_changed = false;
};

} // namespace lontalk
