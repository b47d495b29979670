#pragma once

#include "platform/catalog/FunctionalProfile.h"
#include "platform/catalog/ResourceFileError.h"
#include "platform/catalog/TypeDef.h"

#include <QHash>
#include <QList>
#include <QString>

// The resource files of one device family: its type file (types, formats, ranges, defaults) and its
// functional profile file, identified by a program ID key and a scope. Formats in docs/formats.md.
class ResourceSet
{
public:
    // Loads the one type file ("*.typ", any case) of the folder and the profile file of the same
    // base name ("*.fpt"). Throws ResourceFileError (file, line, reason) on a missing or bad file.
    static ResourceSet load(const QString &folder);
    // Loads a given type file and the profile file beside it with the same base name. A set loaded
    // before is reused while neither file nor their folder changed.
    static ResourceSet loadTypeFile(const QString &typeFilePath);

    bool hasType(const QString &name) const;
    const TypeDef *type(const QString &name) const; // nullptr when unknown
    QList<QString> typeNames() const { return m_order; }
    QString programIdKey() const { return m_programIdKey; }
    int scope() const { return m_scope; }
    QString typeFilePath() const { return m_typeFile; }
    QString profileFilePath() const { return m_profileFile; }
    QList<FunctionalProfile> profiles() const { return m_profiles; }
    bool hasProfile(int key) const;
    const FunctionalProfile *profile(int key) const;

private:
    static ResourceSet parseTypeFile(const QString &typeFilePath);

    QString m_programIdKey;
    int m_scope = 0;
    QString m_typeFile;
    QString m_profileFile;
    QHash<QString, TypeDef> m_types;
    QList<QString> m_order;
    QList<FunctionalProfile> m_profiles;

    friend class ResourceFileParser;
};
