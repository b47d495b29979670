#pragma once

#include "platform/catalog/ResourceFileError.h"
#include "platform/catalog/ResourceSet.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the line-based resource files (type file, functional profile file, catalog index):
// "[Section]" lines, "Key = Value" lines, "#"/";" comments and blank lines. Section and key names
// are compared without regard to case. Every problem throws ResourceFileError (file, line, reason).
class ResourceFileParser
{
public:
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    static constexpr int MaxLineLength = 4096;

    struct Entry
    {
        QString section;
        QString key;
        QString value;
        int line = 0;
    };
    struct Section
    {
        QString name;
        int line = 0;
        QList<Entry> entries;
    };

    // Splits a file into sections; entries before the first section are an error.
    static QList<Section> sections(const QByteArray &content, const QString &file);
    static QByteArray readFile(const QString &path);

    static void parseTypeFile(const QByteArray &content, const QString &file, ResourceSet &set);
    static void parseProfileFile(const QByteArray &content, const QString &file, ResourceSet &set);
};
