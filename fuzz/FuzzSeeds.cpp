// Writes the starting corpus of every harness from the repository's own files:
//   fuzz_seeds <corpus folder> <repository folder>
// xif: resources/Zx01.xif; xifid: that file, also with its program ID on line 5; parameters: the test
// fixture's parameter file, a new file and a small one, each with a section and an nviMode to save; xfb: its
// compiled form, whole and as a bare payload; resource: the controller's type and profile files; profile:
// those files (LF and CRLF) as INI files with a key to write; codec: every type of the controller's set with
// its default text and raw value; catalog: the index that installing the resource files writes; lontalk:
// datagrams of a poll, an acknowledged update, an NV fetch, a status query and a memory write with their
// answers.
#include "platform/catalog/ResourceCatalog.h"
#include "platform/catalog/ResourceInstaller.h"
#include "platform/catalog/ValueCodec.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString corpus;

void seed(const QString &target, const QString &name, const QByteArray &content)
{
    const QString dir = corpus + QLatin1Char('/') + target;
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

QByteArray fileContent(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

QByteArray fields(const QList<QByteArray> &parts)
{
    QByteArray out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        out += (i ? QByteArray(1, '\0') : QByteArray()) + parts[i];
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder> <repository folder>\n");
        return 2;
    }
    corpus = QString::fromLocal8Bit(argv[1]);
    const QString repo = QString::fromLocal8Bit(argv[2]);
    const QString set = repo + QStringLiteral("/resources/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");

    const QByteArray xif = fileContent(repo + QStringLiteral("/resources/Zx01.xif"));
    seed(QStringLiteral("xif"), QStringLiteral("Zx01.xif"), xif);
    seed(QStringLiteral("xifid"), QStringLiteral("Zx01.xif"), xif);
    QByteArray xifLine5 = xif;
    xifLine5.insert(xifLine5.indexOf("90:"), "  \r\n");
    seed(QStringLiteral("xifid"), QStringLiteral("blank-line-4"), xifLine5);
    const QByteArray parameters =
        fileContent(repo + QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt"));
    seed(QStringLiteral("parameters"), QStringLiteral("vmax-over-saved"), fields({"\x08", "3", parameters}));
    seed(QStringLiteral("parameters"), QStringLiteral("customer-new-file"),
         fields({"\x04", "1", QByteArray()}));
    seed(QStringLiteral("parameters"), QStringLiteral("emergency-quoted"),
         fields({"\x03", "\" 2 \"", QByteArray("[DEVICE]\nName=Hood7\n[---EMERGENCY---]\nnviMode=\n")}));

    const QByteArray xfb = XfbFile::encode(XifReader::parse(xif, QStringLiteral("Zx01.xif")));
    seed(QStringLiteral("xfb"), QStringLiteral("whole"), QByteArray(1, '\0') + xfb);
    seed(QStringLiteral("xfb"), QStringLiteral("payload"),
         QByteArray(1, '\1') + xfb.mid(10, xfb.size() - 14));

    const QByteArray typ = fileContent(set + QStringLiteral("/Zx01.typ"));
    const QByteArray fpt = fileContent(set + QStringLiteral("/Zx01.fpt"));
    seed(QStringLiteral("resource"), QStringLiteral("Zx01.typ"), typ);
    seed(QStringLiteral("resource"), QStringLiteral("Zx01.fpt"), fpt);

    QByteArray typCrLf = typ;
    typCrLf.replace("\n", "\r\n");
    seed(QStringLiteral("profile"), QStringLiteral("typ-replace"),
         fields({"UCPTsetVmax", "Default", " 250 ", typ}));
    seed(QStringLiteral("profile"), QStringLiteral("typ-crlf-add"),
         fields({"UNVT_voltAI", "Note", "\"quoted\"", typCrLf}));
    seed(QStringLiteral("profile"), QStringLiteral("fpt-new-section"), fields({"main", "unit", "1", fpt}));
    seed(QStringLiteral("profile"), QStringLiteral("empty"), fields({"main", "unit", "2", QByteArray()}));

    const ResourceSet types = ResourceSet::load(set);
    const ValueCodec codec(&types);
    QStringList names = types.typeNames();
    names << QStringLiteral("SNVT_state") << QStringLiteral("SNVT_switch") << QStringLiteral("SNVT_flow#SI")
          << QStringLiteral("SNVT_speed_mil") << QStringLiteral("#9000B3500A040440[3].UNVT_voltAI");
    for (const QString &name : std::as_const(names)) {
        const QByteArray raw = codec.defaultValue(name);
        seed(QStringLiteral("codec"), QString(name).replace(QLatin1Char('#'), QLatin1Char('_')),
             fields({name.toUtf8(), codec.format(name, raw).toUtf8(), raw}));
    }

    QTemporaryDir lonWorks;
    installResourceFiles(lonWorks.path());
    seed(QStringLiteral("catalog"), QStringLiteral("catalog.ini"),
         fileContent(lonWorks.filePath(QStringLiteral("Types/")) + ResourceCatalog::indexFileName()));

    using namespace lontalk;
    const NvMessage poll = NvMessage::poll(NvMessage::unboundSelector(14));
    const QList<QPair<const char *, LonFrame>> frames = {
        {"poll", LonFrame::request(3, poll.encode())},
        {"poll-response", LonFrame::response(3, poll.pollResponse(QByteArray("\x01\x5E", 2)).encode())},
        {"update", LonFrame::acknowledged(4, NvMessage::update(0x3FFA, QByteArray("\x4E\x20", 2)).encode())},
        {"ack", LonFrame::ack(4)},
        {"fetch", LonFrame::request(5, ManagementMessage::nvFetch(3).encode())},
        {"fetch-response", LonFrame::response(5, ManagementMessage::nvFetchResponse(3, "\x01").encode())},
        {"status-response", LonFrame::response(6, ManagementMessage::statusResponse(4, 128).encode())},
        {"write-memory",
         LonFrame::request(7, ManagementMessage::writeMemory(ManagementMessage::Absolute, 0x4000, "\x04\x00",
                                                             ManagementMessage::ConfigChecksum)
                                  .encode())},
    };
    for (const auto &[name, frame] : frames) {
        CnipPacket packet;
        packet.frame = frame;
        packet.frame.sourceSubnet = packet.frame.destinationSubnet = 1;
        packet.frame.sourceNode = 126;
        packet.frame.destinationNode = 12;
        packet.frame.domain = QByteArray(1, '\x01');
        seed(QStringLiteral("lontalk"), QString::fromLatin1(name), packet.encode());
    }
    return 0;
}
