/*
 * Reads and writes profile files through an in-memory ProfileText. Readers treat a missing or
 * unreadable file as empty, so defaults come back. writeString loads the file, edits the text and
 * hands all its bytes to AtomicFile.
 */
#include "ProfileFile.h"

#include "ProfileText.h"
#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

QString ProfileFile::readString(const QString &file, const QString &section, const QString &key,
                                const QString &defaultValue, int bufferSize)
{
    // Reads and parses the whole file on each call.
    return read(file).read(section, key, defaultValue, bufferSize);
}

ProfileText ProfileFile::read(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return ProfileText();
    return ProfileText(in.readAll());
}

bool ProfileFile::writeString(const QString &file, const QString &section, const QString &key,
                              const QString &value)
{
    std::optional<ProfileText> text = load(file);
    // A refused name or value fails here, before anything is written.
    if (!text || !text->write(section, key, value))
        return false;
    return AtomicFile::write(file, text->bytes());
}

std::optional<ProfileText> ProfileFile::load(const QString &file, QString *error)
{
    // Folders are never created; a missing one is a failed write, and nothing is shown.
    const QFileInfo info(file);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        if (error)
            *error = QStringLiteral("the folder %1 does not exist").arg(info.absolutePath());
        return std::nullopt;
    }
    // An existing folder without the file gives an empty text, so the first write creates the
    // file.
    if (!info.exists())
        return ProfileText();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // A failed read yields nothing, so partial content never replaces the file.
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return std::nullopt;
    }
    return ProfileText(bytes);
}
