#include "ProfileText.h"

#include <QStringDecoder>

namespace {

using Line = ProfileText::Line;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Windows trims blanks (spaces and tabs) only; other characters belong to names and values.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// `content` is the line without its ending, `ending` what ended it ("\r\n", "\n", "\r" or nothing).
Line parseLine(const QByteArray &content, const QByteArray &ending, bool first)
{
    Line line;
    line.raw = content + ending;
    line.ending = ending;
    QByteArray visible = content;
    if (first && visible.startsWith("\xEF\xBB\xBF"))
        visible.remove(0, 3);

    // QString::fromUtf8 drops a U+FEFF at the start of what it decodes, so a name written with one
    // would never be found again; only the file's own byte order mark (removed above) is not text.
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = trimBlanks(decode(visible));
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Section;
            line.name = trimBlanks(text.mid(1, close - 1));
        }
        return line;
    }
    if (text.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return line;
    line.kind = Line::Key;
    line.name = trimBlanks(text.left(equals));
    line.value = trimBlanks(text.mid(equals + 1));
    return line;
}

// Lines end in CR LF, LF or a lone CR, each of which a hand-edited or cut file may hold; the reader
// and the writer split alike, so what one writes the other reads.
QList<Line> parse(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        qsizetype next = end;
        if (next < bytes.size())
            next += bytes.at(next) == '\r' && next + 1 < bytes.size() && bytes.at(next + 1) == '\n' ? 2 : 1;
        lines.append(parseLine(bytes.mid(start, end - start), bytes.mid(end, next - end), start == 0));
        start = next;
    }
    return lines;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The text as it fits a buffer of bufferSize characters with its terminating zero.
QString fitBuffer(const QString &text, int bufferSize)
{
    if (bufferSize <= 1)
        return QString();
    QString cut = text.left(bufferSize - 1);
    if (cut.size() < text.size() && !cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1); // never half a character
    return cut;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A line that is followed by another needs its line ending.
void endLine(Line &line, const QByteArray &ending)
{
    if (line.ending.isEmpty()) {
        line.raw += ending;
        line.ending = ending;
    }
}

Line addedLine(const QString &text, const QByteArray &ending, Line::Kind kind, const QString &name,
               const QString &value = QString())
{
    Line line;
    line.raw = text.toUtf8() + ending;
    line.ending = ending;
    line.kind = kind;
    line.name = name;
    line.value = value;
    return line;
}

} // namespace

ProfileText::ProfileText(const QByteArray &bytes) : m_lines(parse(bytes)) {}

QString ProfileText::read(const QString &section, const QString &key, const QString &defaultValue,
                          int bufferSize) const
{
    const QString wantedSection = trimBlanks(section);
    const QString wantedKey = trimBlanks(key);
    if (wantedSection.isEmpty() || wantedKey.isEmpty())
        return fitBuffer(defaultValue, bufferSize);
    bool inSection = false;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Section)
            inSection = sameName(line.name, wantedSection);
        else if (line.kind == Line::Key && inSection && sameName(line.name, wantedKey))
            return fitBuffer(unquoted(line.value), bufferSize);
    }
    return fitBuffer(defaultValue, bufferSize);
}

bool ProfileText::write(const QString &section, const QString &key, const QString &value)
{
    const QString newSection = trimBlanks(section);
    const QString newKey = trimBlanks(key);
    if (newSection.isEmpty() || newKey.isEmpty() || hasLineBreak(newSection) || hasLineBreak(newKey) ||
        hasLineBreak(value) || newKey.contains(QLatin1Char('=')) || newKey.startsWith(QLatin1Char('[')) ||
        newKey.startsWith(QLatin1Char(';')))
        return false;

    // New lines end as the first line does; a file without any ending gets "\n".
    const QByteArray ending =
        !m_lines.isEmpty() && !m_lines.first().ending.isEmpty() ? m_lines.first().ending : QByteArray("\n");

    // The key as the reader finds it (the first one in any section of that name) is replaced in place.
    bool inSection = false;
    qsizetype firstSection = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        if (line.kind == Line::Section) {
            inSection = sameName(line.name, newSection);
            if (inSection && firstSection < 0)
                firstSection = i;
        } else if (line.kind == Line::Key && inSection && sameName(line.name, newKey)) {
            line.raw = (line.name + QLatin1Char('=') + value).toUtf8() + line.ending;
            line.value = trimBlanks(value);
            return true;
        }
    }

    const QString keyLine = newKey + QLatin1Char('=') + value;
    if (firstSection >= 0) {
        // After the last key line of the section, so comments and blank lines that close it stay below.
        qsizetype insertAt = firstSection + 1;
        for (qsizetype i = firstSection + 1; i < m_lines.size() && m_lines.at(i).kind != Line::Section; ++i) {
            if (m_lines.at(i).kind == Line::Key)
                insertAt = i + 1;
        }
        endLine(m_lines[insertAt - 1], ending);
        m_lines.insert(insertAt, addedLine(keyLine, ending, Line::Key, newKey, trimBlanks(value)));
        return true;
    }

    if (!m_lines.isEmpty())
        endLine(m_lines.last(), ending);
    m_lines.append(
        addedLine(QLatin1Char('[') + newSection + QLatin1Char(']'), ending, Line::Section, newSection));
    m_lines.append(addedLine(keyLine, ending, Line::Key, newKey, trimBlanks(value)));
    return true;
}

QByteArray ProfileText::bytes() const
{
    QByteArray content;
    for (const Line &line : m_lines)
        content += line.raw;
    return content;
}
