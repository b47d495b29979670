// XIF32BIN <xif> [<xfb>]: reads a device interface file and writes its compiled form (by default
// beside it, the last three characters of the path replaced by "XFB").
// Exit codes: 0 written, 1 bad XIF, 2 usage error, 3 XFB not written.
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2 || args.first().isEmpty() ||
        (args.size() == 2 && args[1].isEmpty())) {
        printErr(QStringLiteral("usage: XIF32BIN <xif> [<xfb>]"));
        return 2;
    }
    const QString xif = args[0];
    const QString xfb = args.size() == 2 ? args[1] : XfbFile::pathFor(xif);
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
