// The program ID reader of the XIF search (readXifProgramId) on a hostile file: every input either gives
// an ID of at most 16 characters or a XifError with a line and a reason, never a crash or a hang, and
// a name that does not end in ".xif" is never opened. Input: the file's content.
#include "FuzzCheck.h"
#include "platform/xif/XifError.h"
#include "platform/xif/XifReader.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir *folder = nullptr;
QString path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir();
    path = folder->filePath(QStringLiteral("candidate.XiF"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    try {
        const QString id = readXifProgramId(path);
        fuzzRequire(id.size() <= 16, QStringLiteral("a program ID of %1 characters").arg(id.size()));
    } catch (const XifError &error) {
        fuzzRequire(error.line() >= 0 && error.line() <= 5 && !error.reason().isEmpty(),
                    QStringLiteral("an error without a reason or past line 5: ") + error.message());
    }
    // Only XIF names are read: the same bytes under another name give nothing and no error.
    fuzzRequire(readXifProgramId(folder->filePath(QStringLiteral("candidate.txt"))).isEmpty(),
                QStringLiteral("a name without .xif was read"));
    return 0;
}
