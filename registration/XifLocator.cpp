/*
 * Looks up the XIF for a program ID key in three steps and stops at the first one that yields a
 * path: the program's own copy found through ProgramFolders, then a recursive search below the
 * open system's folder, then a file dialog. A file found by the search or chosen in the dialog
 * goes through XifConverter::ConvertXif, which gives an empty result when no compiled form can be
 * made. XifSearchFolder is shared by the whole process: the local search sets it from the system
 * and the dialog opens there.
 */
#include "XifLocator.h"

#include "HexConversion.h"
#include "RegistrationContext.h"
#include "WalkDir.h"
#include "XifConverter.h"
#include "platform/core/ProgramFolders.h"
#include "platform/ui/PromptService.h"
#include "platform/xif/XifReader.h"

// Static, so a remote session searches whatever folder an earlier local search stored.
QString XifLocator::XifSearchFolder;

XifLocator::XifLocator(RegistrationContext &context) : m_context(context) {}

QString XifLocator::LocateXif(const QString &key)
{
    // The program's own copy: beside the executable, or in its data folder when installed.
    const QString own = ProgramFolders::findFile(m_context.programFolder(), QStringLiteral("Zx01.xif"));
    if (!own.isEmpty())
        return own;
    QString path = FindXifInSystemFolder(key);
    // An empty result here covers both a search that found nothing and a found file whose
    // conversion failed; either way the dialog is offered.
    if (path.isEmpty())
        path = LocateXifByDialog(key);
    return path;
}

QString XifLocator::FindXifInSystemFolder(const QString &key)
{
    try {
        // In a remote session the system is not asked, and XifSearchFolder keeps its earlier
        // value.
        if (!m_context.remoteSession()) {
            const lns::SystemPtr system = m_context.system();
            if (!system)
                return QString();
            XifSearchFolder = system->FolderPath();
        }
        // An empty folder would make the search start at the file system root.
        if (XifSearchFolder.isEmpty())
            return QString();
        QString searchKey = key;
        // Files the walk could not read are collected instead of ending the search, and each one
        // gets its own status line.
        QStringList unreadable;
        const QString found = WalkDir::SearchXif(XifSearchFolder + QLatin1Char('/'), searchKey, &unreadable);
        for (const QString &file : std::as_const(unreadable))
            m_context.status(QStringLiteral("Passed over an unreadable XIF file: ") + file);
        return found.isEmpty() ? QString() : XifConverter::ConvertXif(found);
    } catch (...) {
        return QString();
    }
}

QString XifLocator::LocateXifByDialog(const QString &key)
{
    const QString chosen = DlgXIF(XifSearchFolder, key);
    return chosen.isEmpty() ? QString() : XifConverter::ConvertXif(chosen);
}

QString XifLocator::DlgXIF(const QString &initialFolder, const QString &key)
{
    // A throw from the dialog or from ReadXifProgramId (unreadable or too short file) ends in the
    // empty result below, with no message.
    try {
        const QString path =
            PromptService::instance().chooseFile({dialogTitle(key), initialFolder, dialogFilter(), false});
        if (path.isEmpty())
            return QString();
        const QString programId = ReadXifProgramId(path);
        // Accepts the file when any model in the accepted range rebuilds the key: the first 14
        // program ID characters followed by HexText's two digits for that model.
        for (int model = WalkDir::AcceptedModelFirst; model <= WalkDir::AcceptedModelLast; ++model) {
            if (programId.left(14) + HexConversion::HexText(model, 2) == key)
                return path;
        }
    } catch (...) {
    }
    return QString();
}

QString XifLocator::ReadXifProgramId(const QString &path)
{
    return readXifProgramId(path);
}
