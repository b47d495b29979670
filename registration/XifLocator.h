#pragma once

#include <QString>

class RegistrationContext;

// Finds the external interface file (XIF) of a program ID for a template import: the program's own
// "Zx01.xif" (beside the executable, else in the program's data folder), a search of the open system's
// folder tree, or the file dialog; a found or chosen file is converted (XifConverter) when its compiled
// form is missing.
class XifLocator
{
public:
    explicit XifLocator(RegistrationContext &context);

    // The program's own "Zx01.xif" as it is (ProgramFolders), else FindXifInSystemFolder, else
    // LocateXifByDialog.
    QString LocateXif(const QString &key);
    // Searches the open system's folder (kept in XifSearchFolder, unless the session is remote) and
    // converts what it finds; a XIF it could not read is named in a status line. Every error gives an
    // empty result.
    QString FindXifInSystemFolder(const QString &key);
    // Asks for the file (DlgXIF) in XifSearchFolder and converts it.
    QString LocateXifByDialog(const QString &key);
    // The file dialog: "Locate the XIF file with Program ID <key>", XIF files only. The chosen file is
    // taken only when its first 14 program ID characters followed by the model 40 give the key; cancel,
    // an unreadable file or another family give an empty result without a message.
    static QString DlgXIF(const QString &initialFolder, const QString &key);

    // The program ID of a XIF (line 4, or line 5 when line 4 is blank); empty when the path does not end
    // in ".XIF" in any case. Throws XifError when the file cannot be read or is too short.
    static QString ReadXifProgramId(const QString &path);

    // Where the automatic search starts and the dialog opens (process-wide; empty at first).
    static QString XifSearchFolder;

    static QString dialogTitle(const QString &key)
    {
        return QStringLiteral("Locate the XIF file with Program ID ") + key;
    }
    static QString dialogFilter() { return QStringLiteral("External Interface Files (*.XIF)"); }

private:
    RegistrationContext &m_context;
};
