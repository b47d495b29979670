/*
 * Turns the raw values read from a hood into plain report data; the values are one string per data
 * point in table order, and an output's text sits at NvCpTable::FirstNvo plus its output number.
 * hoodWithValues builds identity lines, per-page settings sections, live lines and the hood's
 * alarms, and compares the values with a reference snapshot when one is given. hoodWithoutValues
 * records only the identity and why nothing was read. Once the hoods are filled, summary, csv,
 * referenceText and allMatch derive their texts and verdict from the hoods and the reference
 * alone.
 */
#include "CommissioningReport.h"

#include "model/BitFieldSettings.h"
#include "model/FieldTable.h"
#include "model/FlowUnit.h"
#include "model/LiveStatus.h"
#include "model/ModeText.h"
#include "model/NvCpTable.h"
#include "model/ValueError.h"

namespace {
// The device window's pages, by their index in FieldTable::pageCaptions().
constexpr int ActualValuesPage = 0;
// settingsOf puts the two digital-input option lines at the top of this page's section and skips
// the actual-values and diagnostics pages; liveOf keeps only fields of the actual-values page.
constexpr int DiDoPage = 4;
constexpr int DiagnosticsPage = 6;

// Outputs (0..12, after the three inputs) the report reads by name.
constexpr int ModeActualOutput = 1;
constexpr int StateOutput = 2;
constexpr int AlarmOutput = 7;
// A field index, not an output: its value joins the identity lines and is left out of the
// settings.
constexpr int VersionField = 34;

QString csvField(const QString &text)
{
    // Only text with a comma, double quote or line feed is quoted, and inside the quotes each
    // double quote is doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString outputText(const QStringList &values, int output)
{
    return values.value(NvCpTable::FirstNvo + output);
}

// An output that could not be read holds "(not read: …)" instead of a value.
bool outputRead(const QStringList &values, int output)
{
    // An empty text does not start with '(' and so counts as read.
    return !outputText(values, output).startsWith(QLatin1Char('('));
}

QList<ReportLine> identityLines(const CommissioningReport::Identity &identity)
{
    // The subnet and node share one line, so subnet 1 and node 12 read "1 / 12".
    return {
        {QStringLiteral("name :"), identity.name, {}},
        {QStringLiteral("object :"), identity.objectName, {}},
        {QStringLiteral("program ID :"), identity.programId, {}},
        {QStringLiteral("Neuron ID :"), identity.neuronId, {}},
        {QStringLiteral("subnet / node :"),
         QStringLiteral("%1 / %2").arg(identity.subnet).arg(identity.node),
         {}},
        {QStringLiteral("state :"), identity.state, {}},
    };
}

ReportHood hoodOf(const CommissioningReport::Identity &identity)
{
    // Fills only the identity; valuesRead stays false and match stays NoReference until the caller
    // sets them.
    ReportHood hood;
    hood.objectName = identity.objectName;
    hood.name = identity.name;
    hood.programId = identity.programId;
    hood.neuronId = identity.neuronId;
    hood.subnet = identity.subnet;
    hood.node = identity.node;
    hood.state = identity.state;
    hood.identity = identityLines(identity);
    return hood;
}

// The configuration properties each page shows, as it shows them; the digital inputs' functions on their
// own page, by the option the window selects for them.
QList<ReportSection> settingsOf(const QStringList &values, qint16 flowUnit)
{
    const QStringList pages = FieldTable::pageCaptions();
    QList<ReportSection> sections;
    for (int page = 0; page < FieldTable::PageCount; ++page) {
        if (page == ActualValuesPage || page == DiagnosticsPage)
            continue;
        ReportSection section{pages.value(page), {}};
        if (page == DiDoPage) {
            for (int input = 0; input < 2; ++input) {
                // The raw configuration word of the input; when diOptionFromRaw cannot map it and
                // returns the fallback -1, the raw text is shown instead of an option caption.
                const QString raw = values.value(NvCpTable::indexOfCp(
                    input == 0 ? BitFieldSettings::ConfigDi1 : BitFieldSettings::ConfigDi2));
                const int option = BitFieldSettings::diOptionFromRaw(raw, -1);
                section.lines.append({QStringLiteral("digital input %1 :").arg(input + 1),
                                      option < 0 ? raw : BitFieldSettings::diOptionCaption(option),
                                      {}});
            }
        }
        for (int field = 0; field < FieldTable::FieldCount; ++field) {
            const FieldSpec &spec = FieldTable::spec(field);
            // Left out: fields of other pages, fields whose data point comes before
            // NvCpTable::FirstCp, and the version field.
            if (spec.page != page || spec.dataPoint < NvCpTable::FirstCp || field == VersionField)
                continue;
            std::optional<QString> text;
            // A value that fails to format (ValueError) is shown as raw text; a field whose
            // formatter gives no text is left out.
            try {
                text = FieldTable::fieldTextFromRaw(field, values.value(spec.dataPoint), flowUnit);
            } catch (const ValueError &) {
                text = values.value(spec.dataPoint); // shown as the device gives it
            }
            if (!text)
                continue;
            section.lines.append({FieldTable::caption(field), *text, FieldTable::unit(field, flowUnit)});
        }
        if (!section.lines.isEmpty())
            sections.append(section);
    }
    return sections;
}

// The measured values of the "Actual values" page, the mode in force and the states of the digital inputs
// (the sash contact among them) and of the alarm.
QList<ReportLine> liveOf(const QStringList &values, qint16 flowUnit, QStringList *alarms)
{
    QList<ReportLine> lines;
    for (int output = 0; output < LiveStatus::OutputCount; ++output) {
        const OutputDisplay display = LiveStatus::outputChanged(output, outputText(values, output), flowUnit);
        // An output that maps to no field, or to a field on another page, gives no line; an unread
        // output shows its "(not read: …)" text in place of the formatted value.
        if (display.field < 0 || FieldTable::spec(display.field).page != ActualValuesPage)
            continue;
        lines.append({FieldTable::caption(display.field),
                      outputRead(values, output) ? display.fieldText : outputText(values, output),
                      FieldTable::unit(display.field, flowUnit)});
    }
    // Data point 2 is shown as its raw text, without formatting, and only when some field shows
    // that data point.
    const int simultaneity = FieldTable::fieldOfDataPoint(2);
    if (simultaneity >= 0)
        lines.append(
            {FieldTable::caption(simultaneity), values.value(2), FieldTable::unit(simultaneity, flowUnit)});
    lines.append({QStringLiteral("mode in force :"),
                  ModeText::modeText(outputText(values, ModeActualOutput), ModeText::Forms::RightHandOnly),
                  {}});

    // An unread state word gives one line with the not-read text in place of the four state and
    // four fault lines, and adds no fault to the alarms.
    if (!outputRead(values, StateOutput)) {
        lines.append({QStringLiteral("state :"), outputText(values, StateOutput), {}});
    } else {
        const QString state = outputText(values, StateOutput);
        const StateDisplay display = LiveStatus::stateDisplay(state);
        static const QStringList stateCaptions{QStringLiteral("digital input 1"),
                                               QStringLiteral("digital input 2"), QStringLiteral("auto zero"),
                                               QStringLiteral("reduced face velocity")};
        for (int k = 0; k < 4; ++k) {
            QString caption = stateCaptions.at(k);
            if (k < 2) {
                // The first two captions get the option decoded from the value at
                // NvCpTable::indexOfCp(k) appended, as in "digital input 1 (…)", when it decodes.
                const int option =
                    BitFieldSettings::diOptionFromRaw(values.value(NvCpTable::indexOfCp(k)), -1);
                if (option >= 0)
                    caption += QStringLiteral(" (%1)").arg(BitFieldSettings::diOptionCaption(option));
            }
            lines.append({caption + QStringLiteral(" :"), display.stateTexts[static_cast<size_t>(k)], {}});
        }
        static const QStringList faultCaptions{QStringLiteral("auto zero fault"), QStringLiteral("MDT fault"),
                                               QStringLiteral("velocity sensor fault"),
                                               QStringLiteral("reference switch fault")};
        for (int k = 0; k < 4; ++k) {
            // Only a red lamp counts as a fault; faults are appended to the alarms in this order.
            const bool fault = display.faultLamps[static_cast<size_t>(k)] == StatusColour::Red;
            lines.append({faultCaptions.at(k) + QStringLiteral(" :"),
                          fault ? QStringLiteral("FAULT") : QStringLiteral("ok"),
                          {}});
            if (fault)
                alarms->append(faultCaptions.at(k));
        }
    }
    if (!outputRead(values, AlarmOutput)) {
        lines.append({QStringLiteral("alarm state :"), outputText(values, AlarmOutput), {}});
    } else {
        const bool alarm = LiveStatus::alarmLamp(outputText(values, AlarmOutput)) == StatusColour::Red;
        lines.append({QStringLiteral("alarm state :"),
                      alarm ? QStringLiteral("ALARM") : QStringLiteral("no alarm"),
                      {}});
        if (alarm)
            alarms->prepend(QStringLiteral("volume flow alarm"));
    }
    return lines;
}
} // namespace

QString ReportHood::matchText() const
{
    switch (match) {
    case Match::NoReference:
        return QStringLiteral("no reference");
    case Match::Matches:
        return QStringLiteral("matches");
    case Match::Differs:
        // With a comparison the counts are shown, as in "differs (2 of 40 values)".
        return comparison ? QStringLiteral("differs (%1 of %2 values)")
                                .arg(comparison->differences())
                                .arg(comparison->comparedCount())
                          : QStringLiteral("differs");
    case Match::NotCompared:
        return QStringLiteral("not compared: no values read");
    }
    return {};
}

QString ReportHood::alarmText() const
{
    // A hood without values says "unknown" rather than "none", because no alarm state was read.
    if (!valuesRead)
        return QStringLiteral("unknown");
    return alarms.isEmpty() ? QStringLiteral("none") : alarms.join(QStringLiteral("; "));
}

ReportHood CommissioningReport::hoodWithValues(const Identity &identity, const QStringList &values,
                                               qint16 flowUnit, const std::optional<Snapshot> &reference)
{
    ReportHood hood = hoodOf(identity);
    // Order matters: the version line goes after the six identity lines from hoodOf, and liveOf
    // fills hood.alarms through the pointer.
    hood.valuesRead = true;
    const int version = FieldTable::spec(VersionField).dataPoint;
    hood.identity.append({FieldTable::caption(VersionField), values.value(version), {}});
    hood.settings = settingsOf(values, flowUnit);
    hood.live = liveOf(values, flowUnit, &hood.alarms);
    // Without a reference, match stays NoReference and no comparison is held; with one, zero
    // differences give Matches and any other count gives Differs.
    if (reference) {
        ComparedDevice device{identity.objectName, identity.name, identity.state, identity.configuredOnline};
        hood.comparison.emplace(*reference, values, flowUnit, device);
        hood.match =
            hood.comparison->differences() == 0 ? ReportHood::Match::Matches : ReportHood::Match::Differs;
    }
    return hood;
}

ReportHood CommissioningReport::hoodWithoutValues(const Identity &identity, const QString &why,
                                                  const std::optional<Snapshot> &reference)
{
    ReportHood hood = hoodOf(identity);
    hood.unread = why;
    // Without values a reference cannot be compared, so the hood reads "not compared" rather than
    // "matches".
    hood.match = reference ? ReportHood::Match::NotCompared : ReportHood::Match::NoReference;
    return hood;
}

QList<TrendTick> CommissioningReport::lastMinutes(const QList<TrendTick> &ticks, int minutes)
{
    if (ticks.isEmpty())
        return {};
    // The window is counted back from the newest tick, which must be the last one, and it includes
    // its start: with the default 10 minutes, a tick exactly 600 s before the newest is kept.
    const QDateTime from = ticks.last().time.addSecs(-60 * minutes);
    QList<TrendTick> last;
    for (const TrendTick &tick : ticks) {
        if (tick.time >= from)
            last.append(tick);
    }
    return last;
}

QString CommissioningReport::referenceText() const
{
    if (!reference)
        return {};
    // Optional parts are skipped when empty, so a snapshot without a device name reads "Snapshot
    // [S] saved T, file F".
    QString text = QStringLiteral("Snapshot [%1]").arg(reference->section);
    if (!reference->deviceName.isEmpty())
        text += QStringLiteral(" of %1").arg(reference->deviceName);
    if (!reference->dateTime.isEmpty())
        text += QStringLiteral(" saved %1").arg(reference->dateTime);
    return text + QStringLiteral(", file %1").arg(reference->file);
}

QStringList CommissioningReport::summaryHeader()
{
    return {QStringLiteral("hood"), QStringLiteral("state"), QStringLiteral("alarms"),
            QStringLiteral("reference")};
}

QList<CommissioningReport::SummaryRow> CommissioningReport::summary() const
{
    QList<SummaryRow> rows;
    for (const ReportHood &hood : hoods)
        rows.append({hood.name, hood.state, hood.alarmText(), hood.matchText()});
    return rows;
}

QString CommissioningReport::csv() const
{
    QString title =
        QStringLiteral("Commissioning report of %1, %2").arg(subsystemPath(), madeAt.toString(Qt::ISODate));
    if (reference)
        title += QStringLiteral(", reference: ") + referenceText();
    // The title always holds ", " and so is always quoted; the header and rows are quoted field by
    // field, and the text ends with a line feed.
    QStringList lines{csvField(title)};
    QStringList header;
    for (const QString &field : summaryHeader())
        header.append(csvField(field));
    lines.append(header.join(QLatin1Char(',')));
    for (const SummaryRow &row : summary())
        lines.append(QStringList{csvField(row.hood), csvField(row.state), csvField(row.alarms),
                                 csvField(row.reference)}
                         .join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool CommissioningReport::allMatch() const
{
    if (!reference)
        return true;
    for (const ReportHood &hood : hoods) {
        // A hood that was not compared (NotCompared) also fails this check; with no hoods at all
        // the result is true.
        if (hood.match != ReportHood::Match::Matches)
            return false;
    }
    return true;
}
