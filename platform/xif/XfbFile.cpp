#include "XfbFile.h"

#include "Crc32.h"
#include "platform/core/AtomicFile.h"

#include <QDataStream>
#include <QFile>

namespace {

constexpr char Magic[4] = {'Z', 'X', 'F', 'B'};
constexpr int HeaderSize = 4 + 2 + 4; // magic, version, payload length
constexpr qint64 MaxPayload = 16 * 1024 * 1024;

// Payload writer/reader: counts are written before lists and checked against the bytes left, so a
// corrupted count cannot make the reader loop or allocate without bound.
class Writer
{
public:
    explicit Writer(QByteArray *out) : m_s(out, QIODevice::WriteOnly)
    {
        m_s.setByteOrder(QDataStream::BigEndian);
    }
    void i32(qint32 v) { m_s << v; }
    void u32(quint32 v) { m_s << v; }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        m_s.writeRawData(b.constData(), int(b.size()));
    }
    void str(const QString &s) { bytes(s.toUtf8()); }

private:
    QDataStream m_s;
};

class Reader
{
public:
    Reader(const QByteArray &in, const QString &file) : m_in(in), m_file(file) {}
    qint32 i32() { return qint32(u32()); }
    quint32 u32()
    {
        need(4);
        const auto *p = reinterpret_cast<const uchar *>(m_in.constData() + m_pos);
        m_pos += 4;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        need(n);
        const QByteArray b = m_in.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    QString str() { return QString::fromUtf8(bytes()); }
    // A list count; every element takes at least `minElementSize` bytes.
    quint32 count(int minElementSize)
    {
        const quint32 n = u32();
        need(qint64(n) * minElementSize);
        return n;
    }
    bool atEnd() const { return m_pos == m_in.size(); }

private:
    void need(qint64 n) const
    {
        if (n < 0 || m_pos + n > m_in.size())
            throw XifError(m_file, 0, QStringLiteral("compiled interface file is truncated or damaged"));
    }
    const QByteArray &m_in;
    QString m_file;
    qint64 m_pos = 0;
};

QByteArray payloadOf(const XifDocument &d)
{
    QByteArray out;
    Writer w(&out);
    w.str(d.headerLine);
    w.u32(quint32(d.comments.size()));
    for (const QString &c : d.comments)
        w.str(c);
    w.str(d.programId);
    w.u32(quint32(d.deviceRecord.size()));
    for (int v : d.deviceRecord)
        w.i32(v);
    w.str(d.deviceSelfDoc);
    w.u32(quint32(d.blocks.size()));
    for (const XifBlock &b : d.blocks) {
        w.i32(b.index);
        w.str(b.name);
        w.i32(b.profileKey);
    }
    w.u32(quint32(d.nvs.size()));
    for (const XifNv &nv : d.nvs) {
        w.i32(nv.index);
        w.str(nv.name);
        w.i32(int(nv.direction));
        w.str(nv.typeName);
        w.i32(nv.typeIndex);
        w.i32(nv.size);
        w.i32(nv.functionalBlock);
        w.i32(nv.member);
        w.str(nv.selfDoc);
        w.u32(quint32(nv.flags.size()));
        for (int f : nv.flags)
            w.i32(f);
        w.i32(nv.avgRate);
        w.i32(nv.maxRate);
        w.i32(nv.arrayCount);
    }
    w.u32(quint32(d.cps.size()));
    for (const XifCp &cp : d.cps) {
        w.i32(cp.position);
        w.u32(cp.key);
        w.str(cp.name);
        w.i32(cp.size);
        w.bytes(cp.defaultValue);
        w.i32(int(cp.appliesTo));
        w.i32(cp.block);
        w.i32(cp.nvIndex);
    }
    return out;
}

XifDocument documentOf(const QByteArray &payload, const QString &file)
{
    Reader r(payload, file);
    XifDocument d;
    d.headerLine = r.str();
    for (quint32 i = 0, n = r.count(4); i < n; ++i)
        d.comments.append(r.str());
    d.programId = r.str();
    for (quint32 i = 0, n = r.count(4); i < n; ++i)
        d.deviceRecord.append(r.i32());
    d.deviceSelfDoc = r.str();
    for (quint32 i = 0, n = r.count(12); i < n; ++i) {
        XifBlock b;
        b.index = r.i32();
        b.name = r.str();
        b.profileKey = r.i32();
        d.blocks.append(b);
    }
    for (quint32 i = 0, n = r.count(52); i < n; ++i) {
        XifNv nv;
        nv.index = r.i32();
        nv.name = r.str();
        const int dir = r.i32();
        if (dir != 0 && dir != 1)
            throw XifError(file, 0, QStringLiteral("compiled interface file is damaged (direction)"));
        nv.direction = XifDirection(dir);
        nv.typeName = r.str();
        nv.typeIndex = r.i32();
        nv.size = r.i32();
        nv.functionalBlock = r.i32();
        nv.member = r.i32();
        nv.selfDoc = r.str();
        for (quint32 k = 0, m = r.count(4); k < m; ++k)
            nv.flags.append(r.i32());
        nv.avgRate = r.i32();
        nv.maxRate = r.i32();
        nv.arrayCount = r.i32();
        d.nvs.append(nv);
    }
    for (quint32 i = 0, n = r.count(32); i < n; ++i) {
        XifCp cp;
        cp.position = r.i32();
        cp.key = r.u32();
        cp.name = r.str();
        cp.size = r.i32();
        cp.defaultValue = r.bytes();
        const int applies = r.i32();
        if (applies < 0 || applies > 2)
            throw XifError(file, 0, QStringLiteral("compiled interface file is damaged (applies-to)"));
        cp.appliesTo = XifAppliesTo(applies);
        cp.block = r.i32();
        cp.nvIndex = r.i32();
        d.cps.append(cp);
    }
    if (!r.atEnd())
        throw XifError(file, 0, QStringLiteral("compiled interface file has trailing data"));
    return d;
}

void putU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void putU32(QByteArray &b, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.append(char((v >> s) & 0xFF));
}

quint32 getU32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

QByteArray XfbFile::encode(const XifDocument &doc)
{
    const QByteArray payload = payloadOf(doc);
    QByteArray file(Magic, 4);
    putU16(file, Version);
    putU32(file, quint32(payload.size()));
    file += payload;
    putU32(file, crc32(payload));
    return file;
}

XifDocument XfbFile::decode(const QByteArray &data, const QString &fileName)
{
    if (data.size() > MaxPayload + HeaderSize + 4)
        throw XifError(fileName, 0, QStringLiteral("file too large for a compiled interface file"));
    if (data.size() < HeaderSize + 4 || !data.startsWith(QByteArray(Magic, 4)))
        throw XifError(fileName, 0, QStringLiteral("not a compiled interface file (bad magic)"));
    const quint16 version = quint16((quint8(data[4]) << 8) | quint8(data[5]));
    if (version != Version)
        throw XifError(fileName, 0,
                       QStringLiteral("compiled interface file version %1 is not supported").arg(version));
    const quint32 length = getU32(data, 6);
    if (qint64(length) != data.size() - HeaderSize - 4)
        throw XifError(fileName, 0,
                       QStringLiteral("compiled interface file is truncated or has trailing data"));
    const QByteArray payload = data.mid(HeaderSize, length);
    if (crc32(payload) != getU32(data, HeaderSize + length))
        throw XifError(fileName, 0, QStringLiteral("compiled interface file checksum does not match"));
    return documentOf(payload, fileName);
}

void XfbFile::write(const XifDocument &doc, const QString &path)
{
    QString error;
    if (!AtomicFile::write(path, encode(doc), &error))
        throw XifError(path, 0, QStringLiteral("cannot write the file: %1").arg(error));
}

XifDocument XfbFile::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw XifError(path, 0, QStringLiteral("cannot open the file: %1").arg(f.errorString()));
    // Read at most one byte more than a file may hold: a device or a growing file cannot make this
    // read without end.
    return decode(f.read(MaxPayload + HeaderSize + 4 + 1), path);
}

QString XfbFile::pathFor(const QString &xifPath)
{
    return xifPath.left(qMax<qsizetype>(0, xifPath.size() - 3)) + QStringLiteral("XFB");
}
