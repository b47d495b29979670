// XIF32BIN <xif> [<xfb>]: reads a device interface file and writes its compiled form (by default
// beside it, the last three characters of the path replaced by "XFB").
// Exit codes: 0 written, 1 bad XIF, 2 usage error (also an output that is the input), 3 XFB not written.
#include "platform/core/ProductVersion.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <sys/stat.h>

namespace {

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// True when both paths name one existing file, whatever the spelling (a relative path, "..", a
// symbolic or a hard link).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return stat(QFile::encodeName(a).constData(), &first) == 0 &&
           stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

const char helpText[] =
    "Usage: XIF32BIN XIF [XFB]\n"
    "  or:  XIF32BIN --version\n"
    "Converts a device's external interface file (XIF, the LonMark text format) to its compiled form\n"
    "(XFB), which a device template import needs beside the XIF. Without XFB, the compiled form is\n"
    "written beside the XIF, the last three characters of its path replaced by \"XFB\". A bad XIF is\n"
    "reported as FILE:LINE: REASON and nothing is written; an XFB that exists is replaced in one step.\n"
    "\n"
    "Exit status:\n"
    "  0     the XFB was written (\"Finished - XFB written\")\n"
    "  1     the XIF cannot be read or is not valid\n"
    "  2     a usage error, also an XFB path that names the XIF itself\n"
    "  3     the XFB could not be written\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h"))) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == QStringLiteral("--version")) {
        std::printf("XIF32BIN %s\n", qPrintable(ProductVersion::text()));
        return 0;
    }
    if (args.isEmpty() || args.size() > 2 || args.first().isEmpty() ||
        (args.size() == 2 && args[1].isEmpty())) {
        printErr(QStringLiteral("usage: XIF32BIN <xif> [<xfb>]"));
        return 2;
    }
    const QString xif = args[0];
    const QString xfb = args.size() == 2 ? args[1] : XfbFile::pathFor(xif);
    if (sameFile(xif, xfb)) {
        printErr(QStringLiteral("XIF32BIN: the output %1 is the input file; nothing written").arg(xfb));
        return 2;
    }
    XifDocument doc;
    try {
        doc = XifReader::read(xif);
    } catch (const XifError &e) {
        printErr(e.message());
        return 1;
    }
    try {
        XfbFile::write(doc, xfb);
    } catch (const XifError &e) {
        printErr(e.message());
        return 3;
    }
    std::printf("%s\n", qPrintable(QStringLiteral("Finished - %1 written").arg(xfb)));
    return 0;
}
