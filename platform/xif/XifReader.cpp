#include "XifReader.h"

#include <QFile>

#include <algorithm>

namespace {

// Standard types the reader knows by index, for VAR records that do not name their type.
QString standardTypeName(int index)
{
    switch (index) {
    case 15:
        return QStringLiteral("SNVT_flow");
    case 36:
        return QStringLiteral("SNVT_speed_mil");
    case 83:
        return QStringLiteral("SNVT_state");
    case 95:
        return QStringLiteral("SNVT_switch");
    default:
        return {};
    }
}

struct Line
{
    int number;
    QString text;
};

class Parser
{
public:
    Parser(const QByteArray &content, const QString &fileName) : m_file(fileName) { split(content); }

    XifDocument run();

private:
    [[noreturn]] void fail(int line, const QString &reason) const { throw XifError(m_file, line, reason); }
    void split(const QByteArray &content);
    // Next line that is not blank and not a "*" separator/comment; nullptr at the end.
    const Line *nextRecordLine();
    const Line &expectLine(const QString &what);
    QList<qint64> integers(const Line &line, int minCount, const QString &what) const;
    void parseProgramId();
    void parseDevice();
    void parseVar(const Line &first);
    void parseCp(const Line &first);
    void finish();

    QString m_file;
    QList<Line> m_lines;
    int m_pos = 0;
    XifDocument m_doc;
    int m_declaredNvs = 0;
    int m_declaredCps = 0;
};

void Parser::split(const QByteArray &content)
{
    int number = 0;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        ++number;
        QByteArray raw = content.mid(start, end - start);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.size() > XifReader::MaxLineLength)
            fail(number, QStringLiteral("line too long (%1 characters, at most %2)")
                             .arg(raw.size())
                             .arg(XifReader::MaxLineLength));
        for (char c : raw) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 && u != '\t')
                fail(number, QStringLiteral("binary data (character code %1)").arg(u));
        }
        m_lines.append({number, QString::fromLatin1(raw)});
        start = end + 1;
    }
}

const Line *Parser::nextRecordLine()
{
    while (m_pos < m_lines.size()) {
        const Line &l = m_lines[m_pos++];
        const QString t = l.text.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('*')))
            continue;
        return &l;
    }
    return nullptr;
}

const Line &Parser::expectLine(const QString &what)
{
    const Line *l = nextRecordLine();
    if (!l)
        fail(m_lines.isEmpty() ? 0 : m_lines.last().number,
             QStringLiteral("unexpected end of file: %1 expected").arg(what));
    return *l;
}

QList<qint64> Parser::integers(const Line &line, int minCount, const QString &what) const
{
    const QStringList parts = line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<qint64> values;
    for (const QString &p : parts) {
        bool ok = false;
        const qint64 v = p.trimmed().toLongLong(&ok);
        if (!ok)
            fail(line.number, QStringLiteral("%1: \"%2\" is not a whole number").arg(what, p));
        values.append(v);
    }
    if (values.size() < minCount)
        fail(line.number,
             QStringLiteral("%1: %2 numbers expected, %3 found").arg(what).arg(minCount).arg(values.size()));
    return values;
}

void Parser::parseProgramId()
{
    // Line 4 holds the program ID; when it is blank, line 5 does (the rule the plug-in reads by).
    if (m_lines.size() < 4)
        fail(m_lines.isEmpty() ? 0 : m_lines.last().number,
             QStringLiteral("unexpected end of file: program ID line expected"));
    m_pos = 3;
    if (m_lines[3].text.trimmed().isEmpty()) {
        if (m_lines.size() < 5)
            fail(4, QStringLiteral("unexpected end of file: program ID line expected"));
        m_pos = 4;
    }
    const Line &l = m_lines[m_pos++];
    const QString t = l.text;
    if (t.size() < 23 || !t.mid(23).trimmed().isEmpty())
        fail(l.number, QStringLiteral("program ID must be eight two-digit hex groups separated by \":\""));
    QString id;
    for (int g = 0; g < 8; ++g) {
        const QString group = t.mid(3 * g, 2);
        bool ok = false;
        group.toUInt(&ok, 16);
        if (!ok || group.size() != 2 || group.contains(QLatin1Char(' ')) || group.contains(QLatin1Char('+')))
            fail(l.number,
                 QStringLiteral("program ID group %1 (\"%2\") is not two hex digits").arg(g + 1).arg(group));
        if (g < 7 && t.at(3 * g + 2) != QLatin1Char(':'))
            fail(l.number, QStringLiteral("program ID groups must be separated by \":\""));
        id += group.toUpper();
    }
    for (int i = 1; i < m_pos - 1; ++i)
        m_doc.comments.append(m_lines[i].text);
    m_doc.programId = id;
}

void Parser::parseDevice()
{
    const Line &numbers = expectLine(QStringLiteral("device record"));
    const QList<qint64> v = integers(numbers, 6, QStringLiteral("device record"));
    for (qint64 n : v) {
        if (n < 0 || n > 65535)
            fail(numbers.number, QStringLiteral("device record: %1 is out of range").arg(n));
        m_doc.deviceRecord.append(int(n));
    }
    m_declaredNvs = int(v[3]);
    m_declaredCps = int(v[5]);

    const Line &sd = expectLine(QStringLiteral("device self-documentation"));
    if (!sd.text.startsWith(QLatin1String("\"&")))
        fail(sd.number, QStringLiteral("device self-documentation (\"&...) expected"));
    m_doc.deviceSelfDoc = sd.text.mid(1);
    const qsizetype at = sd.text.indexOf(QLatin1Char('@'));
    if (at < 0)
        fail(sd.number, QStringLiteral("device self-documentation lists no functional blocks (\"@\")"));
    QString list = sd.text.mid(at + 1);
    const qsizetype semi = list.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        list.truncate(semi);
    const QStringList entries = list.split(QLatin1Char(','));
    for (const QString &e : entries) {
        // "<profile key>[<array>]<name>"
        qsizetype i = 0;
        while (i < e.size() && e.at(i).isDigit())
            ++i;
        if (i == 0 || i > 5)
            fail(sd.number,
                 QStringLiteral("functional block \"%1\" does not start with a profile key").arg(e));
        XifBlock b;
        b.index = int(m_doc.blocks.size());
        b.profileKey = e.left(i).toInt();
        QString name = e.mid(i);
        if (name.startsWith(QLatin1Char('['))) {
            const qsizetype close = name.indexOf(QLatin1Char(']'));
            if (close < 0)
                fail(sd.number, QStringLiteral("functional block \"%1\": \"]\" missing").arg(e));
            name = name.mid(close + 1);
        }
        b.name = name.trimmed();
        if (b.name.isEmpty())
            fail(sd.number, QStringLiteral("functional block %1 has no name").arg(b.index));
        m_doc.blocks.append(b);
    }
}

void Parser::parseVar(const Line &first)
{
    const QStringList head = first.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (head.size() < 6)
        fail(first.number, QStringLiteral("VAR record: name, index, rates and array count expected"));
    XifNv nv;
    nv.name = head[1];
    bool ok = false;
    nv.index = head[2].toInt(&ok);
    if (!ok || nv.index < 0 || nv.index > 4095)
        fail(first.number, QStringLiteral("VAR %1: index \"%2\" is not valid").arg(nv.name, head[2]));
    bool okA = false, okM = false, okC = false;
    nv.avgRate = head[3].toInt(&okA);
    nv.maxRate = head[4].toInt(&okM);
    nv.arrayCount = head[5].toInt(&okC);
    if (!okA || !okM || !okC || nv.arrayCount < 0 || nv.arrayCount > 4096)
        fail(first.number,
             QStringLiteral("VAR %1: rates and array count must be whole numbers").arg(nv.name));
    const QString what = QStringLiteral("VAR %1").arg(nv.name);

    const Line &flagLine = expectLine(what + QStringLiteral(" flags"));
    const QList<qint64> flags = integers(flagLine, 12, what + QStringLiteral(" flags"));
    for (qint64 f : flags) {
        if (f < 0 || f > 255)
            fail(flagLine.number, QStringLiteral("%1 flags: %2 is out of range").arg(what).arg(f));
        nv.flags.append(int(f));
    }
    if (flags[3] != 0 && flags[3] != 1)
        fail(flagLine.number, QStringLiteral("%1: direction must be 0 (input) or 1 (output)").arg(what));
    nv.direction = flags[3] == 1 ? XifDirection::Output : XifDirection::Input;

    const Line &sd = expectLine(what + QStringLiteral(" self-documentation"));
    if (!sd.text.startsWith(QLatin1Char('"')))
        fail(sd.number, QStringLiteral("%1: self-documentation (\"...) expected").arg(what));
    nv.selfDoc = sd.text.mid(1);
    if (nv.selfDoc.startsWith(QLatin1Char('@'))) {
        // "@<block>|<member>[;comment]"
        QString ref = nv.selfDoc.mid(1);
        const qsizetype semi = ref.indexOf(QLatin1Char(';'));
        if (semi >= 0)
            ref.truncate(semi);
        const QStringList parts = ref.split(QLatin1Char('|'));
        bool okB = false, okMem = false;
        const int block = parts.value(0).toInt(&okB);
        const int member = parts.value(1).toInt(&okMem);
        if (parts.size() != 2 || !okB || !okMem || block < 0 || member < 0)
            fail(sd.number,
                 QStringLiteral("%1: self-documentation \"@%2\" is not @<block>|<member>").arg(what, ref));
        if (!m_doc.blockByIndex(block))
            fail(sd.number, QStringLiteral("%1: functional block %2 is not declared").arg(what).arg(block));
        nv.functionalBlock = block;
        nv.member = member;
    }

    const Line &typeHead = expectLine(what + QStringLiteral(" type"));
    const QStringList th = typeHead.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool okT = false, okE = false;
    if (th.size() < 3 || th[1] != QLatin1String("*"))
        fail(typeHead.number,
             QStringLiteral("%1: type line \"<type index> * <elements> [<type name>]\" expected").arg(what));
    nv.typeIndex = th[0].toInt(&okT);
    const int elements = th[2].toInt(&okE);
    if (!okT || nv.typeIndex < 0 || nv.typeIndex > 255 || !okE || elements < 1 || elements > 31)
        fail(typeHead.number, QStringLiteral("%1: type index or element count not valid").arg(what));
    nv.typeName = th.size() > 3 ? th[3] : standardTypeName(nv.typeIndex);
    if (nv.typeName.isEmpty())
        fail(typeHead.number,
             QStringLiteral(
                 "%1: type %2 unknown; device-specific types name their type after the element count")
                 .arg(what)
                 .arg(nv.typeIndex));
    int size = 0;
    for (int e = 0; e < elements; ++e) {
        const Line &tl = expectLine(what + QStringLiteral(" type element"));
        const QList<qint64> t = integers(tl, 5, what + QStringLiteral(" type element"));
        if (t[0] < 1 || t[0] > 31 || (t[1] != 0 && t[1] != 1) || t[4] < 0 || t[4] > 31)
            fail(tl.number,
                 QStringLiteral("%1: type element not valid (size 1..31, signed 0 or 1, array 0..31)")
                     .arg(what));
        size += int(t[0]) * int(qMax<qint64>(1, t[4]));
    }
    if (size > 31)
        fail(typeHead.number, QStringLiteral("%1: size %2 exceeds 31 bytes").arg(what).arg(size));
    nv.size = size;
    if (m_doc.nvByIndex(nv.index))
        fail(first.number, QStringLiteral("%1: index %2 used twice").arg(what).arg(nv.index));
    if (m_doc.nvByName(nv.name))
        fail(first.number, QStringLiteral("%1: name used twice").arg(what));
    m_doc.nvs.append(nv);
}

void Parser::parseCp(const Line &first)
{
    const QStringList head = first.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (head.size() < 5)
        fail(first.number, QStringLiteral("CP record: position, name, size and applies-to expected"));
    XifCp cp;
    bool okP = false, okS = false;
    cp.position = head[1].toInt(&okP);
    cp.name = head[2];
    cp.size = head[3].toInt(&okS);
    const QString what = QStringLiteral("CP %1").arg(cp.name);
    if (!okP || cp.position < 0 || cp.position > 0xFFFF)
        fail(first.number, QStringLiteral("%1: position \"%2\" is not valid").arg(what, head[1]));
    if (!okS || cp.size < 1 || cp.size > 255)
        fail(first.number, QStringLiteral("%1: size \"%2\" is not valid").arg(what, head[3]));
    cp.key = XifDocument::CpKeyBase + quint32(cp.position);
    const QString applies = head[4];
    if (applies == QLatin1String("&")) {
        cp.appliesTo = XifAppliesTo::Device;
    } else if (applies.startsWith(QLatin1Char('@'))) {
        const QStringList parts = applies.mid(1).split(QLatin1Char('|'));
        bool okB = false;
        cp.block = parts[0].toInt(&okB);
        if (!okB || parts.size() > 2 || !m_doc.blockByIndex(cp.block))
            fail(first.number,
                 QStringLiteral("%1: applies to \"%2\", not a declared functional block").arg(what, applies));
        cp.appliesTo = XifAppliesTo::Block;
        if (parts.size() == 2) {
            bool okN = false;
            cp.nvIndex = parts[1].toInt(&okN);
            if (!okN || !m_doc.nvByIndex(cp.nvIndex))
                fail(first.number, QStringLiteral("%1: applies to \"%2\", not a declared network variable")
                                       .arg(what, applies));
            cp.appliesTo = XifAppliesTo::Nv;
        }
    } else {
        fail(first.number,
             QStringLiteral("%1: applies-to must be \"&\", \"@<block>\" or \"@<block>|<nv index>\"")
                 .arg(what));
    }
    const Line &def = expectLine(what + QStringLiteral(" default value"));
    const QStringList bytes = def.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (bytes.size() != cp.size)
        fail(def.number, QStringLiteral("%1: %2 default bytes expected, %3 found")
                             .arg(what)
                             .arg(cp.size)
                             .arg(bytes.size()));
    for (const QString &b : bytes) {
        bool ok = false;
        const uint v = b.toUInt(&ok, 16);
        if (!ok || b.size() != 2)
            fail(def.number, QStringLiteral("%1: default byte \"%2\" is not two hex digits").arg(what, b));
        cp.defaultValue.append(char(v));
    }
    if (m_doc.cpByKey(cp.key))
        fail(first.number, QStringLiteral("%1: position %2 used twice").arg(what).arg(cp.position));
    m_doc.cps.append(cp);
}

void Parser::finish()
{
    const int last = m_lines.isEmpty() ? 0 : m_lines.last().number;
    if (m_doc.nvs.size() != m_declaredNvs)
        fail(last, QStringLiteral("the device record declares %1 network variables, %2 VAR records found")
                       .arg(m_declaredNvs)
                       .arg(m_doc.nvs.size()));
    if (m_doc.cps.size() != m_declaredCps)
        fail(last,
             QStringLiteral("the device record declares %1 configuration properties, %2 CP records found")
                 .arg(m_declaredCps)
                 .arg(m_doc.cps.size()));
    std::sort(m_doc.cps.begin(), m_doc.cps.end(),
              [](const XifCp &a, const XifCp &b) { return a.position < b.position; });
    for (int i = 0; i < m_doc.cps.size(); ++i)
        if (m_doc.cps[i].position != i)
            fail(last, QStringLiteral("configuration property position %1 is missing").arg(i));
}

XifDocument Parser::run()
{
    if (m_lines.isEmpty())
        fail(0, QStringLiteral("empty file"));
    m_doc.headerLine = m_lines[0].text;
    if (!m_doc.headerLine.startsWith(QLatin1String("File:")))
        fail(1, QStringLiteral("not a device interface file: line 1 must start with \"File:\""));
    parseProgramId();
    parseDevice();
    while (const Line *l = nextRecordLine()) {
        if (l->text.startsWith(QLatin1String("VAR ")))
            parseVar(*l);
        else if (l->text.startsWith(QLatin1String("CP ")))
            parseCp(*l);
        else
            fail(l->number, QStringLiteral("unknown record \"%1\"").arg(l->text.left(40)));
    }
    finish();
    return m_doc;
}

} // namespace

XifDocument XifReader::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw XifError(path, 0, QStringLiteral("cannot open the file: %1").arg(f.errorString()));
    if (f.size() > MaxFileSize)
        throw XifError(
            path, 0, QStringLiteral("file too large (%1 bytes, at most %2)").arg(f.size()).arg(MaxFileSize));
    const QByteArray content = f.read(MaxFileSize + 1);
    if (content.size() > MaxFileSize)
        throw XifError(path, 0, QStringLiteral("file too large (at most %1 bytes)").arg(MaxFileSize));
    return parse(content, path);
}

XifDocument XifReader::parse(const QByteArray &content, const QString &fileName)
{
    return Parser(content, fileName).run();
}

namespace {

// One line of the file, at most `limit` characters kept; the rest of a longer line is skipped.
// One line of at most `limit` characters, without its line break. False at the end of the file. A
// longer line throws: the file is not read any further, so a file without line breaks costs no more than
// its first `limit` characters.
bool readTextLine(QFile &f, int limit, int number, QByteArray &line)
{
    if (f.atEnd())
        return false;
    const auto tooLong = [&] {
        return XifError(
            f.fileName(), number,
            QStringLiteral("line longer than %1 characters; the file is not read further").arg(limit));
    };
    line = f.readLine(limit + 3); // room for the line, its CR and its LF
    if (!line.endsWith('\n') && !f.atEnd())
        throw tooLong();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.size() > limit)
        throw tooLong();
    return true;
}

// The value of the leading hex digits of a group; 0 when there are none.
int leadingHexValue(const QString &group)
{
    int value = 0;
    for (QChar c : group) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QString readXifProgramId(const QString &path)
{
    if (path.right(4).toUpper() != QLatin1String(".XIF"))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw XifError(path, 0, QStringLiteral("cannot open the file: %1").arg(f.errorString()));
    QByteArray raw;
    for (int i = 1; i <= 4; ++i)
        if (!readTextLine(f, XifReader::MaxLineLength, i, raw))
            throw XifError(path, i, QStringLiteral("unexpected end of file: program ID line expected"));
    QString line = QString::fromLatin1(raw);
    if (line.trimmed().isEmpty()) {
        if (!readTextLine(f, XifReader::MaxLineLength, 5, raw))
            throw XifError(path, 5, QStringLiteral("unexpected end of file: program ID line expected"));
        line = QString::fromLatin1(raw);
    }
    QString id;
    if (!line.isEmpty() && line.at(0) >= QLatin1Char('8')) {
        for (int g = 0; g < 8; ++g)
            id += line.mid(3 * g, 2);
        return id;
    }
    for (int g = 0; g < 8; ++g) {
        const QString group = line.mid(3 * g, 2);
        id += group == QLatin1String("00") ? QStringLiteral(" ") : QString(QChar(leadingHexValue(group)));
    }
    return id + QString(8, QLatin1Char(' '));
}
