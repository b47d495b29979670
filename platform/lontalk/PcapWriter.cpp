/*
 * Wraps each UDP datagram in an IPv4 and UDP header with real checksums and adds it as a pcap
 * record. A record goes straight to an open file, or is kept in memory for save or startFile. add
 * numbers each packet with an increasing IP identification and counts it. startFile writes the
 * header and the kept records atomically, then reopens the file for appending. After stopFile,
 * including the stop after a failed write or flush, records are kept in memory again. Header
 * fields on the wire are big-endian, while pcap's own fields are little-endian.
 */
#include "PcapWriter.h"

#include "platform/core/AtomicFile.h"

#include <QtEndian>

namespace lontalk {

namespace {

constexpr quint32 pcapMagic = 0xA1B2C3D4; // microsecond timestamps
constexpr quint32 linkTypeRaw = 101;      // the record starts with the IP header
constexpr quint32 snapLength = 65535;
constexpr int ipHeaderSize = 20;
constexpr int udpHeaderSize = 8;
constexpr quint8 udpProtocol = 17;

void putBig16(QByteArray &bytes, quint16 value)
{
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

void putBig32(QByteArray &bytes, quint32 value)
{
    putBig16(bytes, quint16(value >> 16));
    putBig16(bytes, quint16(value & 0xFFFF));
}

// pcap's own headers are written in the writer's byte order; readers recognise it by the magic number.
void putLittle32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void putLittle16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// The Internet checksum: one's complement of the one's complement sum of 16-bit words.
quint32 sumWords(const QByteArray &bytes, quint32 sum = 0)
{
    const qsizetype size = bytes.size();
    // Bytes are paired into big-endian words, and an odd last byte is padded with a zero low byte.
    // Carries build up in 32 bits until fold.
    for (qsizetype i = 0; i + 1 < size; i += 2)
        sum += (quint8(bytes[i]) << 8) | quint8(bytes[i + 1]);
    if (size % 2)
        sum += quint8(bytes[size - 1]) << 8;
    return sum;
}

quint16 fold(quint32 sum)
{
    // A sum of 0x1FFFE folds to 0xFFFF, which complements to 0x0000.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

} // namespace

QByteArray PcapWriter::ipv4Packet(quint32 source, quint16 sourcePort, quint32 destination,
                                  quint16 destinationPort, const QByteArray &payload, quint16 identification)
{
    const quint16 udpLength = quint16(udpHeaderSize + payload.size());
    QByteArray udp;
    putBig16(udp, sourcePort);
    putBig16(udp, destinationPort);
    putBig16(udp, udpLength);
    // The checksum field must be zero while the sum is taken; the result is written into bytes 6
    // and 7 afterwards.
    putBig16(udp, 0);
    udp += payload;
    QByteArray pseudo;
    // The UDP checksum also covers a pseudo-header: both addresses, the protocol and the UDP
    // length.
    putBig32(pseudo, source);
    putBig32(pseudo, destination);
    putBig16(pseudo, udpProtocol);
    putBig16(pseudo, udpLength);
    quint16 udpChecksum = fold(sumWords(udp, sumWords(pseudo)));
    if (udpChecksum == 0)
        udpChecksum = 0xFFFF; // 0 would mean "no checksum"
    udp[6] = char(udpChecksum >> 8);
    udp[7] = char(udpChecksum & 0xFF);

    QByteArray ip;
    ip += char(0x45); // version 4, 5 words of header
    ip += char(0);
    // The total length is the 20-byte IP header plus the UDP length.
    putBig16(ip, quint16(ipHeaderSize + udp.size()));
    putBig16(ip, identification);
    putBig16(ip, 0x4000); // don't fragment
    ip += char(64);       // time to live
    ip += char(udpProtocol);
    putBig16(ip, 0);
    putBig32(ip, source);
    putBig32(ip, destination);
    // The header checksum is summed while its field at bytes 10 and 11 is still zero.
    const quint16 ipChecksum = fold(sumWords(ip));
    ip[10] = char(ipChecksum >> 8);
    ip[11] = char(ipChecksum & 0xFF);
    return ip + udp;
}

void PcapWriter::add(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
                     const QByteArray &payload, qint64 microsecondsSinceEpoch)
{
    const QByteArray packet =
        ipv4Packet(source, sourcePort, destination, destinationPort, payload, m_identification++);
    QByteArray record;
    // A timestamp of 1500000 µs splits into 1 second and 500000 microseconds. The captured and
    // original lengths are both the whole packet.
    putLittle32(record, quint32(microsecondsSinceEpoch / 1000000));
    putLittle32(record, quint32(microsecondsSinceEpoch % 1000000));
    putLittle32(record, quint32(packet.size()));
    putLittle32(record, quint32(packet.size()));
    record += packet;
    ++m_count;
    if (m_file.isOpen()) {
        // Whole records only, flushed at once: a reader sees every datagram up to the last.
        if (m_file.write(record) != record.size() || !m_file.flush())
            stopFile();
        return;
    }
    // With no file open, records build up in memory and mark the capture as changed since the last
    // save.
    m_records += record;
    m_changed = true;
}

QByteArray PcapWriter::fileHeader()
{
    QByteArray header;
    putLittle32(header, pcapMagic);
    putLittle16(header, 2); // format version 2.4
    putLittle16(header, 4);
    putLittle32(header, 0); // time zone offset
    putLittle32(header, 0); // timestamp accuracy
    putLittle32(header, snapLength);
    putLittle32(header, linkTypeRaw);
    return header;
}

bool PcapWriter::startFile(const QString &path, QString *error)
{
    // The new file gets the header plus every record kept so far. The buffer is cleared only once
    // the file is open for appending, so a failure keeps the records for a later attempt.
    stopFile();
    if (!AtomicFile::write(path, fileHeader() + m_records, error))
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_records.clear();
    m_changed = false;
    return true;
}

void PcapWriter::stopFile()
{
    if (m_file.isOpen())
        m_file.close();
}

bool PcapWriter::save(const QString &path, QString *error)
{
    // Only records still held in memory are written; those already appended to a started file are
    // not among them.
    const QByteArray file = fileHeader() + m_records;
    if (!AtomicFile::write(path, file, error))
        return false;
    m_changed = false;
    return true;
}

} // namespace lontalk
