#include "ProfileFile.h"

#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

namespace {

// One line of the file: its bytes as they were (ending included) and what the reader sees in it.
struct Line
{
    enum Kind { Section, Key, Other };
    QByteArray raw;
    QByteArray ending;
    Kind kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // key lines: the value, trimmed
};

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
    if (line.ending.isEmpty())
        line.raw += ending;
}

bool save(const QString &file, const QList<Line> &lines)
{
    QByteArray content;
    for (const Line &line : lines)
        content += line.raw;
    return AtomicFile::write(file, content);
}

} // namespace

QString ProfileFile::readString(const QString &file, const QString &section, const QString &key,
                                const QString &defaultValue, int bufferSize)
{
    const QString wantedSection = trimBlanks(section);
    const QString wantedKey = trimBlanks(key);
    QFile in(file);
    if (wantedSection.isEmpty() || wantedKey.isEmpty() || !in.open(QIODevice::ReadOnly))
        return fitBuffer(defaultValue, bufferSize);

    bool inSection = false;
    const QList<Line> lines = parse(in.readAll());
    for (const Line &line : lines) {
        if (line.kind == Line::Section)
            inSection = sameName(line.name, wantedSection);
        else if (line.kind == Line::Key && inSection && sameName(line.name, wantedKey))
            return fitBuffer(unquoted(line.value), bufferSize);
    }
    return fitBuffer(defaultValue, bufferSize);
}

bool ProfileFile::writeString(const QString &file, const QString &section, const QString &key,
                              const QString &value)
{
    const QString newSection = trimBlanks(section);
    const QString newKey = trimBlanks(key);
    if (newSection.isEmpty() || newKey.isEmpty() || hasLineBreak(newSection) || hasLineBreak(newKey) ||
        hasLineBreak(value) || newKey.contains(QLatin1Char('=')) || newKey.startsWith(QLatin1Char('[')) ||
        newKey.startsWith(QLatin1Char(';')))
        return false;
    // Folders are never created; a missing one is a failed write, and nothing is shown.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return false;

    QByteArray bytes;
    if (QFileInfo::exists(file)) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        bytes = in.readAll();
    }
    QList<Line> lines = parse(bytes);
    // New lines end as the first line does; a file without any ending gets "\n".
    const QByteArray ending =
        !lines.isEmpty() && !lines.first().ending.isEmpty() ? lines.first().ending : QByteArray("\n");

    // The key as the reader finds it (the first one in any section of that name) is replaced in place.
    bool inSection = false;
    qsizetype firstSection = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        if (line.kind == Line::Section) {
            inSection = sameName(line.name, newSection);
            if (inSection && firstSection < 0)
                firstSection = i;
        } else if (line.kind == Line::Key && inSection && sameName(line.name, newKey)) {
            line.raw = (line.name + QLatin1Char('=') + value).toUtf8() + line.ending;
            return save(file, lines);
        }
    }

    const QByteArray keyLine = (newKey + QLatin1Char('=') + value).toUtf8() + ending;
    if (firstSection >= 0) {
        // After the last key line of the section, so comments and blank lines that close it stay below.
        qsizetype insertAt = firstSection + 1;
        for (qsizetype i = firstSection + 1; i < lines.size() && lines.at(i).kind != Line::Section; ++i) {
            if (lines.at(i).kind == Line::Key)
                insertAt = i + 1;
        }
        endLine(lines[insertAt - 1], ending);
        Line added;
        added.raw = keyLine;
        lines.insert(insertAt, added);
        return save(file, lines);
    }

    if (!lines.isEmpty())
        endLine(lines.last(), ending);
    Line header;
    header.raw = (QLatin1Char('[') + newSection + QLatin1Char(']')).toUtf8() + ending;
    Line added;
    added.raw = keyLine;
    lines.append(header);
    lines.append(added);
    return save(file, lines);
}
