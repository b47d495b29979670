/*
 * Reads one snapshot section of a parameter file and compares its data point texts with the
 * device's current ones. read() checks size and NUL bytes, then decodes the file as UTF-8 or else
 * Windows-1252. It confirms the section exists and reads every NvCpTable key from a single parsed
 * ProfileText into Snapshot::values, in table order. The constructor converts flow fields to the
 * display unit, marks texts that never arrived, compares numbers at the coarser of their
 * resolutions, and orders rows as differing, equal, then output variables. text(), title() and
 * csv() render that fixed row list with the counts gathered in the constructor.
 */
#include "SnapshotComparison.h"

#include "ConvertFlow.h"
#include "DataPointCaption.h"
#include "FieldTable.h"
#include "FlowUnit.h"
#include "NvCpTable.h"
#include "SnapshotError.h"
#include "platform/profile/ProfileText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// A parameter file holds about 70 short lines; anything far larger is not one.
constexpr qint64 kMaxFileSize = 1024 * 1024;
// Longer than any value a snapshot holds (a mode change matrix is 127 characters).
constexpr int kValueBuffer = 4096;
// The widest column of the text form; longer values pass their column.
constexpr qsizetype kColumnWidth = 34;

// Built once, on the first call, and shared by read() and the constructor, so snapshot values and
// comparison rows follow the same table order.
const NvCpTable &names()
{
    static const NvCpTable table;
    return table;
}

// A parsed number plus the count of digits after its dot, which is its display resolution.
struct Number
{
    double value = 0.0;
    int decimals = 0;
};

// A number as the device writes it: optional sign, digits, optional "." and digits.
std::optional<Number> numberOf(const QString &token)
{
    // Exponents, commas and a bare leading "." do not match, so "1e3" or "5,2" compare as plain
    // text.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (!form.match(token).hasMatch())
        return std::nullopt;
    const qsizetype dot = token.indexOf(QLatin1Char('.'));
    // QLocale::c() reads "." whatever the system locale is. Decimals count the characters after
    // the dot: in "5.230" the dot is at 1 and the size is 5, giving 3.
    return Number{QLocale::c().toDouble(token), dot < 0 ? 0 : static_cast<int>(token.size() - dot - 1)};
}

// The numbers of a text of one or more numbers separated by blanks ("10 0"), or none.
std::optional<QList<Number>> numbersOf(const QString &text)
{
    // Runs of blanks give no empty tokens. A single non-number token makes the whole text
    // non-numeric, and a blank text yields none.
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return std::nullopt;
    QList<Number> numbers;
    for (const QString &token : tokens) {
        const std::optional<Number> number = numberOf(token);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

bool isBitList(const QString &text)
{
    // One "0" or "1" per item with commas between, such as "0,1,1". difference() relies on items
    // sitting at the even positions.
    static const QRegularExpression form(QStringLiteral("^[01](,[01])*$"));
    return form.match(text).hasMatch();
}

// Two numbers at the coarser of their resolutions, as whole steps of it.
struct Steps
{
    qint64 saved = 0;
    qint64 now = 0;
    int decimals = 0;
};

Steps stepsOf(const Number &saved, const Number &now)
{
    // The coarser resolution is the smaller decimal count. "5.23" against "5.230" scales both by
    // 100 to 523 and 523, so they are equal. "5.2" against "5.24" becomes 52 against 52, also
    // equal.
    const int decimals = std::min(saved.decimals, now.decimals);
    const double scale = std::pow(10.0, decimals);
    return {std::llround(saved.value * scale), std::llround(now.value * scale), decimals};
}

// The field that shows a data point, or -1.
int fieldShowing(int index)
{
    // A linear scan where the first matching field wins. -1 means no field shows the point, so the
    // row gets no unit and no flow conversion.
    for (int field = 0; field < FieldTable::FieldCount; ++field) {
        if (FieldTable::spec(field).dataPoint == index)
            return field;
    }
    return -1;
}

// The sections a file holds, in file order, for telling the user what there is instead.
QStringList sectionsIn(const QString &text)
{
    QStringList found;
    // Accepts CRLF, LF or CR line ends alike.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // A line such as "[DEVICE]" gives "DEVICE". Anything after the last "]" is ignored, and
        // "[]" gives an empty name.
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
        if (trimmed.startsWith(QLatin1Char('[')) && close > 0)
            found.append(trimmed.mid(1, close - 1).trimmed());
    }
    return found;
}

// Windows-1252 in 0x80-0x9F (elsewhere it is Latin-1); 0 where the code page defines no character.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The bytes as Windows-1252 text; the offset of the first byte the code page does not define, or -1.
QString fromWindows1252(const QByteArray &bytes, qsizetype *undefinedAt)
{
    *undefinedAt = -1;
    // Bytes below 0x80 and from 0xA0 up become the code point of the same value. Only 0x80-0x9F go
    // through the table.
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        char16_t unit = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            unit = kWindows1252High[byte - 0x80];
            // The first undefined byte stops decoding. The text is returned empty and the offset
            // is set, which read() turns into an error.
            if (unit == 0) {
                *undefinedAt = i;
                return QString();
            }
        }
        text.append(QChar(unit));
    }
    return text;
}

QString csvField(const QString &text)
{
    // A field is left as it is unless it holds a comma, quote or line break. Otherwise it is
    // wrapped in quotes with inner quotes doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}
} // namespace

QStringList SnapshotComparison::sections()
{
    return {QStringLiteral("---VMAX---"), QStringLiteral("---VMIN---"), QStringLiteral("---REDUCED---"),
            QStringLiteral("---EMERGENCY---"), QStringLiteral("parameters")};
}

QString SnapshotComparison::sectionFromArgument(const QString &argument)
{
    // Surrounding blanks are dropped, and "customer" is accepted as a name for the "parameters"
    // section.
    QString name = argument.trimmed();
    if (name.compare(QLatin1String("customer"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("parameters");
    for (const QString &section : sections()) {
        // The bare form drops the dashes, so "---VMAX---" also matches "vmax". The returned text
        // is always the spelling from sections().
        const QString bare = QString(section).remove(QStringLiteral("---"));
        if (name.compare(section, Qt::CaseInsensitive) == 0 || name.compare(bare, Qt::CaseInsensitive) == 0)
            return section;
    }
    return QString();
}

Snapshot SnapshotComparison::read(const QString &file, const QString &section)
{
    const QFileInfo info(file);
    if (!info.exists())
        throw SnapshotError(QStringLiteral("%1: no such file").arg(file));
    if (!info.isFile())
        throw SnapshotError(QStringLiteral("%1: not a file").arg(file));
    // The size is checked before the file is opened, so an oversized file is never read.
    if (info.size() > kMaxFileSize)
        throw SnapshotError(QStringLiteral("%1 is damaged: %2 bytes is far more than a parameter file holds")
                                .arg(file)
                                .arg(info.size()));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw SnapshotError(QStringLiteral("%1 cannot be read: %2").arg(file, in.errorString()));
    // The read is capped one byte above the limit, so it stays bounded even if the file grew after
    // the size check.
    const QByteArray bytes = in.read(kMaxFileSize + 1);
    if (in.error() != QFileDevice::NoError)
        throw SnapshotError(QStringLiteral("%1 cannot be read: %2").arg(file, in.errorString()));
    // Checked before decoding, so the error can name the raw byte offset of the NUL.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw SnapshotError(QStringLiteral("%1 is damaged: it is not a text file (a NUL byte at offset %2)")
                                .arg(file)
                                .arg(nul));
    QStringDecoder utf8(QStringConverter::Utf8);
    // The error flag covers the whole decode. A single invalid UTF-8 sequence anywhere sends the
    // entire file to Windows-1252, while pure ASCII stays UTF-8.
    QString text = utf8.decode(bytes);
    Snapshot::Encoding encoding = Snapshot::Encoding::Utf8;
    if (utf8.hasError()) {
        // Windows tools write the ANSI code page: a German weekday or a city in a description.
        qsizetype undefinedAt = -1;
        text = fromWindows1252(bytes, &undefinedAt);
        if (undefinedAt >= 0)
            throw SnapshotError(
                QStringLiteral("%1 is damaged: it is neither UTF-8 nor Windows-1252 text (byte "
                               "0x%2 at offset %3)")
                    .arg(file)
                    .arg(static_cast<unsigned char>(bytes.at(undefinedAt)), 2, 16, QLatin1Char('0'))
                    .arg(undefinedAt));
        encoding = Snapshot::Encoding::Windows1252;
    }

    const QStringList found = sectionsIn(text);
    // The section name is matched without regard to case.
    const bool present = std::any_of(found.cbegin(), found.cend(), [&section](const QString &name) {
        return name.compare(section, Qt::CaseInsensitive) == 0;
    });
    if (!present) {
        QStringList snapshots;
        for (const QString &name : found) {
            // DEVICE holds no snapshot, so it is left out of the sections offered instead.
            if (name.compare(QLatin1String("DEVICE"), Qt::CaseInsensitive) != 0)
                snapshots.append(QLatin1Char('[') + name + QLatin1Char(']'));
        }
        throw SnapshotError(QStringLiteral("%1 has no section [%2] (%3)")
                                .arg(file, section,
                                     snapshots.isEmpty() ? QStringLiteral("it holds no snapshot")
                                                         : QStringLiteral("it holds ") +
                                                               snapshots.join(QStringLiteral(", "))));
    }

    // A value that is not there reads as this text, which no value can be (it holds a line break).
    const QString missing = QStringLiteral("\n");
    // Every key from the bytes checked above, parsed once: a read per key would read and parse the file
    // 66 times, and could meet a file changed in between.
    const ProfileText profile(encoding == Snapshot::Encoding::Utf8 ? bytes : text.toUtf8());
    Snapshot snapshot;
    snapshot.file = file;
    snapshot.encoding = encoding;
    snapshot.section = section;
    // DateTime and the DEVICE Name default to empty, and the heading and title then leave them
    // out.
    snapshot.dateTime = profile.read(section, QStringLiteral("DateTime"), QString(), kValueBuffer);
    snapshot.deviceName =
        profile.read(QStringLiteral("DEVICE"), QStringLiteral("Name"), QString(), kValueBuffer);
    QStringList lacking;
    for (const NvCpRecord &record : names()) {
        // The line-break sentinel tells an absent key apart from a key present with an empty
        // value.
        const QString value = profile.read(section, record.name, missing, kValueBuffer);
        if (value == missing)
            lacking.append(record.name);
        snapshot.values.append(value == missing ? QString() : value);
    }
    if (!lacking.isEmpty()) {
        // At most five names are listed, with ", …" appended when more lack a value. Seven missing
        // keys show five names and the ellipsis.
        const QStringList shown = lacking.mid(0, 5);
        throw SnapshotError(
            QStringLiteral("%1 is damaged: section [%2] lacks the values of %3 of the %4 data "
                           "points (%5%6)")
                .arg(file, section)
                .arg(lacking.size())
                .arg(NvCpTable::Count)
                .arg(shown.join(QStringLiteral(", ")),
                     lacking.size() > shown.size() ? QStringLiteral(", …") : QString()));
    }
    return snapshot;
}

QString SnapshotComparison::fileText(const Snapshot &snapshot)
{
    // Only a file decoded as Windows-1252 gets the encoding note after its path.
    return snapshot.encoding == Snapshot::Encoding::Utf8
               ? snapshot.file
               : snapshot.file + QStringLiteral(" (not UTF-8: read as Windows-1252 text)");
}

QString SnapshotComparison::mismatch(const Snapshot &saved, const ComparedDevice &device)
{
    QStringList reasons;
    const QString fileDevice = saved.deviceName.trimmed();
    // A file naming no device raises no objection. Otherwise its trimmed Name must equal the
    // device's Name ignoring case, though the message prefers objectName.
    if (!fileDevice.isEmpty() && fileDevice.compare(device.name.trimmed(), Qt::CaseInsensitive) != 0)
        reasons.append(QStringLiteral("the snapshot was saved from %1, not from %2")
                           .arg(fileDevice, device.objectName.isEmpty() ? device.name : device.objectName));
    // An empty state is reported as "in an unknown state". All reasons are joined with "; ".
    if (!device.configuredOnline)
        reasons.append(
            QStringLiteral("%1 is %2, not configured online: its values are not what the device "
                           "holds")
                .arg(device.objectName.isEmpty() ? device.name : device.objectName,
                     device.state.isEmpty() ? QStringLiteral("in an unknown state") : device.state));
    return reasons.join(QStringLiteral("; "));
}

QString SnapshotComparison::deviceText() const
{
    // Empty when neither name is known. objectName is preferred over Name, and a non-empty state
    // is appended in brackets.
    if (m_device.objectName.isEmpty() && m_device.name.isEmpty())
        return QString();
    const QString name = m_device.objectName.isEmpty() ? m_device.name : m_device.objectName;
    return m_device.state.isEmpty() ? name : name + QStringLiteral(" (") + m_device.state + QLatin1Char(')');
}

SnapshotComparison::SnapshotComparison(Snapshot saved, const QStringList &now, qint16 flowUnit,
                                       ComparedDevice device)
    : m_snapshot(std::move(saved)), m_device(std::move(device)), m_comparedAt(QDateTime::currentDateTime()),
      m_flowUnit(::unitText(flowUnit).isEmpty() ? qint16(0) : flowUnit)
{
    QList<ComparisonRow> differing;
    QList<ComparisonRow> equal;
    QList<ComparisonRow> outputs;
    // QList::value gives an empty text when `now` is shorter than the table, so a short list
    // compares as empty values rather than failing.
    for (int index = 0; index < NvCpTable::Count; ++index) {
        const NvCpRecord &record = names()[index];
        const int field = fieldShowing(index);
        const bool flow = field >= 0 && FieldTable::showsFlow(field);
        // Both sides of a flow field go through the same conversion, in C locale, so they are
        // compared in the unit that is displayed.
        auto shown = [this, flow](const QString &text) {
            const QString trimmed = text.trimmed();
            return flow ? ConvertFlow(trimmed, FlowDirection::ToDisplay, m_flowUnit, QLocale::c()) : trimmed;
        };
        ComparisonRow row;
        row.index = index;
        row.name = record.name;
        row.caption = DataPointCaption::of(index);
        row.unit = field >= 0 ? FieldTable::unit(field, m_flowUnit) : QString();
        row.saved = shown(m_snapshot.values.value(index));
        row.now = shown(now.value(index));
        // Worked out before the missing-value check, which may overwrite it below.
        row.difference = difference(row.saved, row.now);
        row.compared = record.kind != NvCpKind::Nvo;
        // A value that had not arrived when the snapshot was saved (or has not arrived yet) is a field's
        // initial text, its name and ":": there is nothing to compare it with.
        const QString noValue = record.name + QLatin1Char(':');
        const bool savedMissing = row.saved == noValue;
        const bool nowMissing = row.now == noValue;
        if (savedMissing || nowMissing) {
            // A "name:" text is cleared from the cell, and the difference column says which side
            // had no value.
            row.difference = savedMissing ? QStringLiteral("no value saved") : QStringLiteral("no value now");
            if (savedMissing)
                row.saved.clear();
            if (nowMissing)
                row.now.clear();
        }
        // Output variables keep their difference text, but differs stays false and they add to no
        // count, so they are never starred.
        if (!row.compared) {
            outputs.append(row);
            continue;
        }
        // Rows without a value join the equal group and count in m_withoutValue instead of
        // m_compared.
        if (savedMissing || nowMissing) {
            ++m_withoutValue;
            equal.append(row);
            continue;
        }
        ++m_compared;
        row.differs = differ(row.saved, row.now);
        if (row.differs) {
            ++m_differences;
            differing.append(row);
        } else {
            equal.append(row);
        }
    }
    // Rows were appended in index order, so each group keeps table order. text() depends on the
    // outputs coming last.
    m_rows = differing + equal + outputs;
}

QString SnapshotComparison::unitText() const
{
    return ::unitText(m_flowUnit);
}

bool SnapshotComparison::differ(const QString &saved, const QString &now)
{
    const QString a = saved.trimmed();
    const QString b = now.trimmed();
    // Identical trimmed texts are equal. Otherwise both must be number lists of the same length,
    // or any difference counts: "10 0" against "10.0 0" compares 10 with 10 at 0 decimals and is
    // equal.
    if (a == b)
        return false;
    const std::optional<QList<Number>> x = numbersOf(a);
    const std::optional<QList<Number>> y = numbersOf(b);
    if (!x || !y || x->size() != y->size())
        return true;
    for (qsizetype i = 0; i < x->size(); ++i) {
        const Steps steps = stepsOf(x->at(i), y->at(i));
        if (steps.saved != steps.now)
            return true;
    }
    return false;
}

QString SnapshotComparison::difference(const QString &saved, const QString &now)
{
    if (!differ(saved, now))
        return QString();
    const QString a = saved.trimmed();
    const QString b = now.trimmed();
    const std::optional<QList<Number>> x = numbersOf(a);
    const std::optional<QList<Number>> y = numbersOf(b);
    if (x && y && x->size() == y->size()) {
        QStringList parts;
        for (qsizetype i = 0; i < x->size(); ++i) {
            const Steps steps = stepsOf(x->at(i), y->at(i));
            // The delta is in steps of the coarser resolution. "5.23" to "5.18" gives 523 to 518,
            // so -5 at 2 decimals prints "-0.05".
            const qint64 delta = steps.now - steps.saved;
            QString part = QString::number(static_cast<double>(delta) / std::pow(10.0, steps.decimals), 'f',
                                           delta == 0 ? 0 : steps.decimals);
            if (delta > 0)
                part.prepend(QLatin1Char('+'));
            parts.append(part);
        }
        return parts.join(QLatin1Char(' '));
    }
    // A single "0" or "1" already counts as a number, so this branch only sees lists with commas.
    // Lists of different lengths fall through to "changed".
    if (isBitList(a) && isBitList(b) && a.size() == b.size()) {
        QStringList items;
        // Steps over the commas. Position 2 is item 2, so "0,1,0" against "0,0,0" gives "item 2
        // cleared".
        for (qsizetype position = 0; position < a.size(); position += 2) {
            if (a.at(position) == b.at(position))
                continue;
            items.append(QStringLiteral("item %1 %2")
                             .arg(position / 2 + 1)
                             .arg(b.at(position) == QLatin1Char('1') ? QStringLiteral("set")
                                                                     : QStringLiteral("cleared")));
        }
        return items.join(QStringLiteral(", "));
    }
    return QStringLiteral("changed");
}

QString SnapshotComparison::summary() const
{
    // m_compared leaves out rows without a value, so "3 of 40" counts only the rows actually
    // compared.
    QString text = m_differences == 0
                       ? QStringLiteral("No value differs (%1 compared)").arg(m_compared)
                       : QStringLiteral("%1 of %2 values differ").arg(m_differences).arg(m_compared);
    if (m_withoutValue > 0)
        text += QStringLiteral("; %1 without a value to compare").arg(m_withoutValue);
    return text;
}

QString SnapshotComparison::text() const
{
    const QStringList header{QStringLiteral("data point"), QStringLiteral("caption"),
                             QStringLiteral("saved"),      QStringLiteral("now"),
                             QStringLiteral("difference"), QStringLiteral("unit")};
    auto cellsOf = [](const ComparisonRow &row) {
        return QStringList{row.name, row.caption, row.saved, row.now, row.difference, row.unit};
    };
    QList<qsizetype> widths;
    // Each column starts at its header width and grows to its widest cell, capped at kColumnWidth.
    for (const QString &title : header)
        widths.append(title.size());
    for (const ComparisonRow &row : m_rows) {
        const QStringList cells = cellsOf(row);
        for (qsizetype column = 0; column < cells.size(); ++column)
            widths[column] = std::max(widths[column], cells.at(column).size());
    }
    // A long value (a bit list) passes its column rather than widening it for every row.
    for (qsizetype &width : widths)
        width = std::min<qsizetype>(width, kColumnWidth);
    // The last column is never padded, and trailing blanks are chopped so lines do not end in
    // spaces.
    auto line = [&widths](const QString &mark, const QStringList &cells) {
        QString text = mark;
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const bool last = column + 1 == cells.size();
            text += last ? cells.at(column)
                         : cells.at(column).leftJustified(widths.at(column)) + QStringLiteral("  ");
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };

    QStringList lines;
    lines.append(
        QStringLiteral("Snapshot [%1]%2%3")
            .arg(m_snapshot.section,
                 m_snapshot.deviceName.isEmpty() ? QString() : QStringLiteral(" of ") + m_snapshot.deviceName,
                 m_snapshot.dateTime.isEmpty() ? QString()
                                               : QStringLiteral(", saved ") + m_snapshot.dateTime));
    lines.append(QStringLiteral("File: ") + fileText(m_snapshot));
    if (!deviceText().isEmpty()) {
        lines.append(QStringLiteral("Compared with: ") + deviceText());
        if (const QString against = mismatch(m_snapshot, m_device); !against.isEmpty())
            lines.append(QStringLiteral("Compared although ") + against);
    }
    lines.append(QStringLiteral("Volume flows in ") + unitText() +
                 QStringLiteral("; * marks a value that differs; output variables are not compared."));
    lines.append(summary());
    lines.append(QString());
    lines.append(line(QStringLiteral("  "), header));
    bool outputsBegun = false;
    for (const ComparisonRow &row : m_rows) {
        // The outputs heading goes in before the first uncompared row, which works because the
        // constructor puts every output last.
        if (!row.compared && !outputsBegun) {
            outputsBegun = true;
            lines.append(QString());
            lines.append(QStringLiteral("Output variables (live values, not compared):"));
        }
        lines.append(line(row.differs ? QStringLiteral("* ") : QStringLiteral("  "), cellsOf(row)));
    }
    // Every line, including the last, ends with a line feed.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString SnapshotComparison::title() const
{
    const QString device = deviceText().isEmpty() ? QStringLiteral("the device") : deviceText();
    // The time is the moment of construction, written to the second.
    return QStringLiteral("Comparison of %1 with snapshot [%2]%3%4, compared %5")
        .arg(device, m_snapshot.section,
             m_snapshot.deviceName.isEmpty() ? QString() : QStringLiteral(" of ") + m_snapshot.deviceName,
             m_snapshot.dateTime.isEmpty() ? QString() : QStringLiteral(" saved ") + m_snapshot.dateTime,
             m_comparedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString SnapshotComparison::csv() const
{
    // The title first: a file saved from the window still says which hood, snapshot and time it is of.
    QStringList lines{csvField(title()),
                      QStringLiteral("data point,caption,saved,now,difference,unit,compared,differs")};
    for (const ComparisonRow &row : m_rows) {
        const QStringList cells{row.name,       row.caption, row.saved,           row.now,
                                row.difference, row.unit,    yesNo(row.compared), yesNo(row.differs)};
        QStringList quoted;
        for (const QString &cell : cells)
            quoted.append(csvField(cell));
        lines.append(quoted.join(QLatin1Char(',')));
    }
    // CRLF ends every record, including the last one.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
