// Profile-file reader and writer. Input: section, key, value, then the file's content (fields split at
// NUL bytes). Properties: a write that returns true reads back (as the reader presents a value: blanks
// around it trimmed, one pair of matching quotes removed); every other key reads as before; a write
// that returns false leaves the file byte for byte.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/profile/ProfileFile.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder = nullptr;
QString path;

constexpr int Unlimited = 1 << 30;
const QString Missing = QStringLiteral("\x01missing");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(QString text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

QString asRead(const QString &written)
{
    const QString value = trimBlanks(written);
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool same(const QString &a, const QString &b)
{
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// Section and key names that the file seems to hold, found by a rough look at its lines; the real
// reader answers for each of them before and after the write.
QList<QPair<QString, QString>> probesOf(const QByteArray &content)
{
    QList<QPair<QString, QString>> probes;
    QString section;
    QByteArray normalised = content;
    normalised.replace('\r', '\n');
    for (const QByteArray &raw : normalised.split('\n')) {
        const QString line = trimBlanks(QString::fromUtf8(raw));
        if (line.startsWith(QLatin1Char('[')) && line.lastIndexOf(QLatin1Char(']')) > 0) {
            section = line.mid(1, line.lastIndexOf(QLatin1Char(']')) - 1);
        } else if (line.contains(QLatin1Char('=')) && !section.isEmpty()) {
            probes.append({section, line.left(line.indexOf(QLatin1Char('=')))});
            if (probes.size() == 4)
                break;
        }
    }
    return probes;
}

QByteArray fileContent()
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("\x01no file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir();
    path = folder->filePath(QStringLiteral("fuzz.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString section = QString::fromUtf8(input.field());
    const QString key = QString::fromUtf8(input.field());
    const QString value = QString::fromUtf8(input.field());
    const QByteArray content = input.rest();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return 0;
    }

    const QList<QPair<QString, QString>> probes = probesOf(content);
    QStringList before;
    for (const auto &probe : probes)
        before.append(ProfileFile::readString(path, probe.first, probe.second, Missing, Unlimited));

    const bool written = ProfileFile::writeString(path, section, key, value);
    if (!written) {
        fuzzRequire(fileContent() == content, QStringLiteral("a refused write changed the file"));
        return 0;
    }
    const QString back = ProfileFile::readString(path, section, key, Missing, Unlimited);
    fuzzRequire(back == asRead(value),
                QStringLiteral("[%1] %2 written as %3 reads back as %4")
                    .arg(fuzzShow(section), fuzzShow(key), fuzzShow(value), fuzzShow(back)));
    for (int i = 0; i < probes.size(); ++i) {
        const auto &probe = probes[i];
        if (same(probe.first, section) && same(probe.second, key))
            continue;
        const QString after = ProfileFile::readString(path, probe.first, probe.second, Missing, Unlimited);
        fuzzRequire(after == before[i],
                    QStringLiteral("writing [%1] %2 changed [%3] %4 from %5 to %6")
                        .arg(fuzzShow(section), fuzzShow(key), fuzzShow(probe.first), fuzzShow(probe.second),
                             fuzzShow(before[i]), fuzzShow(after)));
    }
    return 0;
}
