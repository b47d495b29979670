#include "ResourceFileParser.h"

#include "ValueCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

namespace {

bool isProgramIdKey(const QString &key)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{16}$"));
    return re.match(key).hasMatch();
}

// "[ResourceSet]": the set's identity, the same in both files.
void readIdentity(const ResourceFileParser::Section &s, const QString &file, QString &key, int &scope)
{
    key.clear();
    scope = 0;
    for (const auto &e : s.entries) {
        if (e.key.compare(QLatin1String("ProgramIdKey"), Qt::CaseInsensitive) == 0) {
            if (!isProgramIdKey(e.value))
                throw ResourceFileError(file, e.line,
                                        QStringLiteral("program ID key must be 16 upper-case hex digits"));
            key = e.value;
        } else if (e.key.compare(QLatin1String("Scope"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            scope = e.value.toInt(&ok);
            if (!ok || scope < 3 || scope > 6)
                throw ResourceFileError(file, e.line, QStringLiteral("scope must be 3, 4, 5 or 6"));
        }
    }
    if (key.isEmpty() || scope == 0)
        throw ResourceFileError(file, s.line, QStringLiteral("[ResourceSet] needs ProgramIdKey and Scope"));
}

bool isKey(const ResourceFileParser::Entry &e, const char *name)
{
    return e.key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

double number(const ResourceFileParser::Entry &e, const QString &token, const QString &file)
{
    bool ok = false;
    const double v = token.toDouble(&ok);
    if (!ok || !std::isfinite(v)) // "nan" and "inf" read as numbers but bound nothing
        throw ResourceFileError(file, e.line, QStringLiteral("\"%1\" is not a number").arg(token));
    return v;
}

TypeField parseField(const ResourceFileParser::Entry &e, const QString &file)
{
    // "<unsigned|signed> <bytes> <scale> <decimals> <min> <max>"
    const QStringList t = e.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (t.size() != 6)
        throw ResourceFileError(
            file, e.line,
            QStringLiteral("Field = <unsigned|signed> <bytes> <scale> <decimals> <min> <max> expected"));
    TypeField f;
    if (t[0] == QLatin1String("signed"))
        f.isSigned = true;
    else if (t[0] != QLatin1String("unsigned"))
        throw ResourceFileError(file, e.line, QStringLiteral("field must be \"signed\" or \"unsigned\""));
    bool ok = false;
    f.bytes = t[1].toInt(&ok);
    if (!ok || (f.bytes != 1 && f.bytes != 2 && f.bytes != 4))
        throw ResourceFileError(file, e.line, QStringLiteral("field size must be 1, 2 or 4 bytes"));
    f.scale = number(e, t[2], file);
    if (!(f.scale > 0))
        throw ResourceFileError(file, e.line, QStringLiteral("scale must be above 0"));
    f.decimals = t[3].toInt(&ok);
    if (!ok || f.decimals < 0 || f.decimals > 6)
        throw ResourceFileError(file, e.line, QStringLiteral("decimals must be 0 to 6"));
    // Every step of the scale must show: with too few decimals a value would be written back other
    // than it was read (scale 0.1 shown without decimals turns 0.1 into 0).
    const double steps = f.scale * std::pow(10.0, f.decimals);
    if (std::fabs(steps - std::round(steps)) > 1e-9 * steps)
        throw ResourceFileError(
            file, e.line, QStringLiteral("%1 decimals cannot show steps of %2").arg(f.decimals).arg(t[2]));
    f.min = number(e, t[4], file);
    f.max = number(e, t[5], file);
    if (f.min > f.max)
        throw ResourceFileError(file, e.line, QStringLiteral("minimum above maximum"));
    const double rawMin = f.isSigned ? -std::ldexp(1.0, 8 * f.bytes - 1) : 0.0;
    const double rawMax =
        f.isSigned ? std::ldexp(1.0, 8 * f.bytes - 1) - 1 : std::ldexp(1.0, 8 * f.bytes) - 1;
    if (f.min / f.scale < rawMin - 0.5 || f.max / f.scale > rawMax + 0.5)
        throw ResourceFileError(file, e.line, QStringLiteral("range does not fit the field size"));
    return f;
}

} // namespace

QByteArray ResourceFileParser::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ResourceFileError(path, 0, QStringLiteral("cannot open the file: %1").arg(f.errorString()));
    const QByteArray content = f.read(MaxFileSize + 1);
    if (content.size() > MaxFileSize)
        throw ResourceFileError(path, 0,
                                QStringLiteral("file too large (at most %1 bytes)").arg(MaxFileSize));
    return content;
}

QList<ResourceFileParser::Section> ResourceFileParser::sections(const QByteArray &content,
                                                                const QString &file)
{
    QList<Section> result;
    const QList<QByteArray> lines = content.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.size() > MaxLineLength)
            throw ResourceFileError(
                file, number, QStringLiteral("line too long (at most %1 characters)").arg(MaxLineLength));
        for (char c : raw)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                throw ResourceFileError(file, number, QStringLiteral("binary data"));
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                throw ResourceFileError(file, number, QStringLiteral("section line \"[name]\" expected"));
            result.append({line.mid(1, line.size() - 2).trimmed(), number, {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw ResourceFileError(file, number, QStringLiteral("\"Key = Value\" expected"));
        if (result.isEmpty())
            throw ResourceFileError(file, number, QStringLiteral("entry outside a section"));
        result.last().entries.append(
            {result.last().name, line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), number});
    }
    return result;
}

void ResourceFileParser::parseTypeFile(const QByteArray &content, const QString &file, ResourceSet &set)
{
    const QList<Section> secs = sections(content, file);
    bool haveIdentity = false;
    for (const Section &s : secs) {
        if (s.name.compare(QLatin1String("ResourceSet"), Qt::CaseInsensitive) == 0) {
            readIdentity(s, file, set.m_programIdKey, set.m_scope);
            haveIdentity = true;
            continue;
        }
        static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
        if (!nameRe.match(s.name).hasMatch())
            throw ResourceFileError(file, s.line,
                                    QStringLiteral("\"%1\" is not a valid type name").arg(s.name));
        if (set.m_types.contains(s.name))
            throw ResourceFileError(file, s.line, QStringLiteral("type %1 defined twice").arg(s.name));
        TypeDef t;
        t.name = s.name;
        bool haveBits = false;
        int defaultLine = 0;
        bool haveDefault = false;
        for (const Entry &e : s.entries) {
            if (isKey(e, "Field")) {
                t.fields.append(parseField(e, file));
            } else if (isKey(e, "Bits")) {
                bool ok = false;
                t.items = e.value.toInt(&ok);
                if (!ok || t.items < 1 || t.items > 256 || t.items % 8 != 0)
                    throw ResourceFileError(file, e.line,
                                            QStringLiteral("Bits must be a multiple of 8 from 8 to 256"));
                t.encoding = TypeDef::Encoding::Bits;
                haveBits = true;
            } else if (isKey(e, "Default")) {
                t.defaultText = e.value;
                defaultLine = e.line;
                haveDefault = true;
            } else if (isKey(e, "Separator")) {
                t.separator = e.value.isEmpty() ? QStringLiteral(" ") : e.value;
                // A separator made of number characters could not be told from the numbers it joins.
                static const QRegularExpression numberCharacter(QStringLiteral("[0-9.+-]"));
                if (t.separator.contains(numberCharacter))
                    throw ResourceFileError(
                        file, e.line,
                        QStringLiteral("separator \"%1\" holds a number character").arg(t.separator));
            } else if (isKey(e, "ReadOnly")) {
                t.readOnly = e.value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
            } else if (isKey(e, "Description")) {
                t.description = e.value;
            } else {
                throw ResourceFileError(file, e.line, QStringLiteral("unknown key \"%1\"").arg(e.key));
            }
        }
        if (haveBits == !t.fields.isEmpty())
            throw ResourceFileError(file, s.line,
                                    QStringLiteral("type %1 needs either Bits or Field lines").arg(t.name));
        if (t.rawSize() > 31)
            throw ResourceFileError(file, s.line,
                                    QStringLiteral("type %1 is larger than 31 bytes").arg(t.name));
        if (!haveDefault)
            throw ResourceFileError(file, s.line, QStringLiteral("type %1 has no Default").arg(t.name));
        try {
            ValueCodec::parseWith(t, t.defaultText);
        } catch (const LnsError &e) {
            throw ResourceFileError(file, defaultLine,
                                    QStringLiteral("default of %1: %2").arg(t.name, e.description()));
        }
        set.m_types.insert(t.name, t);
        set.m_order.append(t.name);
    }
    if (!haveIdentity)
        throw ResourceFileError(file, 0, QStringLiteral("[ResourceSet] section missing"));
}

void ResourceFileParser::parseProfileFile(const QByteArray &content, const QString &file, ResourceSet &set)
{
    const QList<Section> secs = sections(content, file);
    bool haveIdentity = false;
    for (const Section &s : secs) {
        if (s.name.compare(QLatin1String("ResourceSet"), Qt::CaseInsensitive) == 0) {
            QString key;
            int scope = 0;
            readIdentity(s, file, key, scope);
            if (key != set.m_programIdKey || scope != set.m_scope)
                throw ResourceFileError(file, s.line,
                                        QStringLiteral("program ID key and scope differ from the type file"));
            haveIdentity = true;
            continue;
        }
        const QStringList head = s.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        FunctionalProfile p;
        p.key = head.value(1).toInt(&ok);
        if (head.size() != 2 || head[0].compare(QLatin1String("Profile"), Qt::CaseInsensitive) != 0 || !ok ||
            p.key < 0 || p.key > 65535)
            throw ResourceFileError(file, s.line, QStringLiteral("section \"[Profile <key>]\" expected"));
        if (set.hasProfile(p.key))
            throw ResourceFileError(file, s.line, QStringLiteral("profile %1 defined twice").arg(p.key));
        for (const Entry &e : s.entries) {
            if (isKey(e, "Name")) {
                p.name = e.value;
            } else if (isKey(e, "Description")) {
            } else if (isKey(e, "Member")) {
                // "<number> <nv name> <type> <in|out>"
                const QStringList t = e.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                FunctionalProfileMember m;
                bool okN = false;
                m.number = t.value(0).toInt(&okN);
                if (t.size() != 4 || !okN || m.number < 1 ||
                    (t[3] != QLatin1String("in") && t[3] != QLatin1String("out")))
                    throw ResourceFileError(
                        file, e.line, QStringLiteral("Member = <number> <nv name> <type> <in|out> expected"));
                m.nvName = t[1];
                m.typeName = t[2];
                m.output = t[3] == QLatin1String("out");
                if (!ValueCodec::standardType(m.typeName) && !set.hasType(m.typeName))
                    throw ResourceFileError(file, e.line,
                                            QStringLiteral("member type %1 is not defined").arg(m.typeName));
                p.members.append(m);
            } else if (isKey(e, "Property")) {
                if (!set.hasType(e.value))
                    throw ResourceFileError(file, e.line,
                                            QStringLiteral("property type %1 is not defined").arg(e.value));
                p.cpTypes.append(e.value);
            } else {
                throw ResourceFileError(file, e.line, QStringLiteral("unknown key \"%1\"").arg(e.key));
            }
        }
        if (p.name.isEmpty())
            throw ResourceFileError(file, s.line, QStringLiteral("profile %1 has no Name").arg(p.key));
        set.m_profiles.append(p);
    }
    if (!haveIdentity)
        throw ResourceFileError(file, 0, QStringLiteral("[ResourceSet] section missing"));
}
