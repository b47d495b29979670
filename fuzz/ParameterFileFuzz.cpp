// The parameter file over a hostile file: the comparison's reader (zx01 --compare), holdsSnapshot and a
// save into it. Input: the save button and customer flag (first byte of the first field), the value
// saved as nviMode, then the file's content. Properties: reading never fails other than by a
// SnapshotError that names the file, and a read snapshot has a value for every data point;
// holdsSnapshot answers as the profile reader does; a save either leaves the file byte for byte (it
// failed) or makes every key it took read back, and a refused key only where its value could break a
// line.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "model/NvCpTable.h"
#include "model/SnapshotComparison.h"
#include "model/SnapshotError.h"
#include "platform/profile/ProfileFile.h"
#include "tools/ParameterFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder = nullptr;
QString path;
constexpr int Unlimited = 1 << 30;
const QString Missing = QStringLiteral("\x01missing");

QByteArray fileContent()
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("\x01no file");
}

bool breaksALine(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// What the profile reader gives for a written value: blanks around it trimmed, one pair of quotes
// removed.
QString asRead(const QString &written)
{
    QString value = written;
    while (!value.isEmpty() && (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t')))
        value.remove(0, 1);
    while (!value.isEmpty() && (value.back() == QLatin1Char(' ') || value.back() == QLatin1Char('\t')))
        value.chop(1);
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

void checkRead(const QString &section)
{
    try {
        const Snapshot snapshot = SnapshotComparison::read(path, section);
        fuzzRequire(snapshot.values.size() == NvCpTable::Count,
                    QStringLiteral("a snapshot of %1 values").arg(snapshot.values.size()));
    } catch (const SnapshotError &error) {
        fuzzRequire(error.description().contains(path),
                    QStringLiteral("an error that does not name the file: ") + fuzzShow(error.description()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir();
    path = folder->filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray choice = input.field();
    const int button = choice.isEmpty() ? 0 : (uchar(choice[0]) & 3);
    const bool customer = !choice.isEmpty() && (uchar(choice[0]) & 4);
    const QString section = ParameterFile::sectionName(button, customer);
    const QString mode = QString::fromUtf8(input.field());
    const QByteArray content = input.rest();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return 0;
    }

    checkRead(section);
    const bool holds = ParameterFile::holdsSnapshot(path, section);
    fuzzRequire(
        holds == !ProfileFile::readString(path, section, QStringLiteral("nviMode"), QString(), 255).isEmpty(),
        QStringLiteral("holdsSnapshot disagrees with the reader"));

    ParameterFile::KeyValues device;
    for (const QString &key : ParameterFile::deviceKeys())
        device.append({key, key + QStringLiteral(" value")});
    ParameterFile::KeyValues snapshot;
    for (const QString &key : ParameterFile::snapshotKeys())
        snapshot.append({key, key == QLatin1String("nviMode") ? mode : QStringLiteral("1.5")});
    const ParameterFile::SaveResult result = ParameterFile::save(path, device, section, snapshot);
    if (!result.saved()) {
        fuzzRequire(!result.reason.isEmpty(), QStringLiteral("a failed save without a reason"));
        fuzzRequire(fileContent() == content, QStringLiteral("a failed save changed the file"));
        return 0;
    }
    fuzzRequire(result.allKeys || breaksALine(mode),
                QStringLiteral("a key was refused: nviMode ") + fuzzShow(mode));
    // The saved file read once for all its keys.
    const ProfileText saved = ProfileFile::read(path);
    for (const auto &[key, value] : std::as_const(snapshot)) {
        if (breaksALine(value))
            continue;
        const QString back = saved.read(section, key, Missing, Unlimited);
        fuzzRequire(back == asRead(value),
                    QStringLiteral("[%1] %2 saved as %3 reads back as %4")
                        .arg(fuzzShow(section), fuzzShow(key), fuzzShow(value), fuzzShow(back)));
    }
    for (const auto &[key, value] : std::as_const(device)) {
        const QString back =
            ProfileFile::readString(path, ParameterFile::deviceSection(), key, Missing, Unlimited);
        fuzzRequire(back == value,
                    QStringLiteral("[DEVICE] %1 reads back as %2").arg(fuzzShow(key), fuzzShow(back)));
    }
    fuzzRequire(ParameterFile::holdsSnapshot(path, section) == !asRead(mode).isEmpty() || breaksALine(mode),
                QStringLiteral("holdsSnapshot after saving nviMode ") + fuzzShow(mode));
    checkRead(section);
    return 0;
}
