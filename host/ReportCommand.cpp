#include "ReportCommand.h"

#include "CommandDispatch.h"
#include "DeviceSession.h"
#include "DeviceValues.h"
#include "Framework.h"
#include "model/PlugInSettings.h"
#include "model/SnapshotComparison.h"
#include "model/SnapshotError.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LnsError.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "tools/CommissioningReport.h"
#include "tools/ReportPdf.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int failed(const QString &reason)
{
    err() << "zx01 --report: " << reason << Qt::endl;
    return ReportCommand::Failed;
}

// The program ID of the hoods the plug-in configures: other devices of the subsystem are left out.
QString hoodProgramId()
{
    if (Framework::SupportedCommands().isEmpty())
        Framework::FillSupportedCommands();
    return Framework::SupportedCommands().first().programId;
}

// One hood's page: identity always, values only from a hood that is configured online.
ReportHood hoodOf(const lns::AppDevicePtr &device, const QString &path, const CommissioningReport &report)
{
    CommissioningReport::Identity identity;
    identity.objectName = path;
    identity.name = device->Name();
    // Each part on its own: a part that cannot be read leaves the rest of the page.
    const auto read = [](const auto &get, auto fallback) {
        try {
            return get();
        } catch (const LnsError &) {
            return fallback;
        }
    };
    identity.programId = read([&] { return device->ProgramId(); }, QStringLiteral("?"));
    identity.neuronId = read([&] { return device->NeuronId(); }, QStringLiteral("?"));
    identity.subnet = read([&] { return device->SubnetId(); }, 0);
    identity.node = read([&] { return device->NodeId(); }, 0);
    try {
        const int state = device->State();
        identity.state = DeviceSession::StateText(state);
        identity.configuredOnline = state == lns::StateConfiguredOnline;
    } catch (const LnsError &error) {
        identity.state = QStringLiteral("unknown (%1)").arg(error.description());
    }
    if (!identity.configuredOnline)
        return CommissioningReport::hoodWithoutValues(
            identity, QStringLiteral("it is %1, not configured online").arg(identity.state),
            report.reference);
    try {
        return CommissioningReport::hoodWithValues(identity, DeviceValues::read(device), report.flowUnit,
                                                   report.reference);
    } catch (const LnsError &error) {
        return CommissioningReport::hoodWithoutValues(
            identity, QStringLiteral("error %1: %2").arg(error.number()).arg(error.description()),
            report.reference);
    }
}
} // namespace

bool ReportCommand::requested(const QStringList &args)
{
    return !args.isEmpty() && args.first().compare(QLatin1String("--report"), Qt::CaseInsensitive) == 0;
}

QString ReportCommand::usage()
{
    return QStringLiteral(
        "usage: zx01 --report NETWORK/SUBSYSTEM [--reference FILE SECTION] --pdf OUT.pdf [--csv OUT.csv]\n"
        "                     [--trend HOOD FILE]...\n"
        "Writes the commissioning report of every hood of the subsystem: a title page with the signature\n"
        "line, a page per hood (identity, live values, settings by page, the differences from the reference\n"
        "snapshot) and a summary table; --csv also writes the summary as comma-separated text. --trend\n"
        "adds the last minutes of a trend the diagram window saved as CSV to the hood's page. The\n"
        "technician's name comes from the options (key \"technician\" of section \"main\"). SECTION is "
        "VMAX,\n"
        "VMIN, REDUCED, EMERGENCY or parameters. Exit status: 0 when the report was written (and every hood\n"
        "matches the reference), 1 when it was written and a hood differs from the reference or could not\n"
        "be compared with it, 2 when it was not written.\n");
}

int ReportCommand::run(const QStringList &arguments)
{
    QStringList args = arguments;
    QString pdfPath;
    QString csvPath;
    QString referenceFile;
    QString referenceSection;
    const auto take = [&args](const QString &option, int count, QStringList *values) {
        const qsizetype at = args.indexOf(option);
        if (at < 0)
            return true;
        if (at + count >= args.size())
            return false;
        for (int i = 1; i <= count; ++i)
            values->append(args.at(at + i));
        args.remove(at, count + 1);
        return args.indexOf(option) < 0;
    };
    // --trend HOOD FILE, once per hood: a trend saved as CSV from the diagram window.
    QHash<QString, QString> trendFiles;
    for (qsizetype at = args.indexOf(QStringLiteral("--trend")); at >= 0;
         at = args.indexOf(QStringLiteral("--trend"))) {
        if (at + 2 >= args.size()) {
            err() << usage();
            return Failed;
        }
        trendFiles.insert(args.at(at + 1), args.at(at + 2));
        args.remove(at, 3);
    }
    QStringList pdf, csv, reference;
    if (!take(QStringLiteral("--pdf"), 1, &pdf) || !take(QStringLiteral("--csv"), 1, &csv) ||
        !take(QStringLiteral("--reference"), 2, &reference) || pdf.isEmpty() || args.size() != 1 ||
        args.first().startsWith(QLatin1String("--"))) {
        err() << usage();
        return Failed;
    }
    pdfPath = pdf.first();
    csvPath = csv.value(0);

    CommissioningReport report;
    report.flowUnit = flowUnit();
    report.technician = technicianName();
    if (!reference.isEmpty()) {
        const QString section = SnapshotComparison::sectionFromArgument(reference.at(1));
        if (section.isEmpty())
            return failed(
                QStringLiteral("\"%1\" is not a snapshot section (VMAX, VMIN, REDUCED, EMERGENCY or "
                               "parameters)")
                    .arg(LnsError::nameInText(reference.at(1))));
        try {
            report.reference = SnapshotComparison::read(reference.at(0), section);
        } catch (const SnapshotError &error) {
            return failed(error.description());
        }
    }
    const QStringList path = CommandDispatch::SplitObjectPath(args.first());
    if (path.size() != 2)
        return failed(QStringLiteral("\"%1\" does not name a subsystem as NETWORK/SUBSYSTEM")
                          .arg(LnsError::nameInText(args.first())));
    report.network = path.at(0);
    report.subsystem = path.at(1);

    lns::EmbeddedObjectServer server;
    try {
        server.Open();
        const lns::NetworkPtr network = server.Networks()->Item(report.network);
        network->Open();
        const lns::SystemPtr system = network->Systems()->Item(1);
        system->Open();
        report.site = system->Name();
        lns::SubsystemPtr subsystem;
        try {
            subsystem = system->Subsystems()->ItemByName(report.subsystem);
        } catch (const LnsError &) {
            throw LnsError(20005,
                           QStringLiteral("%1: no such subsystem").arg(LnsError::nameInText(args.first())));
        }
        const lns::AppDevicesPtr devices = subsystem->AppDevices();
        const QString programId = hoodProgramId();
        report.madeAt = QDateTime::currentDateTime();
        for (int index = 1; index <= devices->Count(); ++index) {
            const lns::AppDevicePtr device = devices->Item(index);
            if (device->ProgramId().compare(programId, Qt::CaseInsensitive) != 0)
                continue;
            report.hoods.append(
                hoodOf(device, path.join(QLatin1Char('/')) + QLatin1Char('/') + device->Name(), report));
        }
        server.Close();
    } catch (const LnsError &error) {
        return failed(QStringLiteral("error %1: %2").arg(error.number()).arg(error.description()));
    }
    for (ReportHood &hood : report.hoods) {
        const QString file = trendFiles.value(hood.name);
        if (file.isEmpty() || !hood.valuesRead)
            continue;
        QFile trend(file);
        if (!trend.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("the trend %1 cannot be read: %2").arg(file, trend.errorString()));
        hood.trend = CommissioningReport::lastMinutes(TrendLog::fromCsv(QString::fromUtf8(trend.readAll())));
    }

    const QByteArray bytes = ReportPdf::render(report);
    if (bytes.isEmpty())
        return failed(QStringLiteral("the PDF could not be made"));
    QString reason;
    if (!AtomicFile::write(pdfPath, bytes, &reason))
        return failed(QStringLiteral("%1 was not written: %2").arg(pdfPath, reason));
    if (!csvPath.isEmpty() && !AtomicFile::write(csvPath, report.csv().toUtf8(), &reason))
        return failed(QStringLiteral("%1 was not written: %2").arg(csvPath, reason));

    for (const CommissioningReport::SummaryRow &row : report.summary())
        out() << row.hood << ": " << row.state << ", alarms: " << row.alarms << ", " << row.reference << '\n';
    out() << "Report written: " << pdfPath << (csvPath.isEmpty() ? QString() : QStringLiteral(", ") + csvPath)
          << Qt::endl;
    return report.allMatch() ? Written : Differs;
}
