#include "ProfileScopes.h"

#include "ResourceCatalog.h"
#include "platform/core/LnsPaths.h"

#include <QDir>
#include <QHash>

namespace {
struct Answer
{
    int scope = 0;
    SourceFiles sources;
};

QHash<QString, Answer> &answers()
{
    static QHash<QString, Answer> kept;
    return kept;
}

QString prefixOf(const QString &typesFolder, const QString &programId)
{
    return typesFolder + QLatin1Char('\n') + programId.toUpper() + QLatin1Char('\n');
}

QString keyOf(const QString &typesFolder, const QString &programId, int profileKey)
{
    return prefixOf(typesFolder, programId) + QString::number(profileKey);
}
} // namespace

std::optional<int> ProfileScopes::kept(const QString &typesFolder, const QString &programId, int profileKey)
{
    const auto found = answers().constFind(keyOf(typesFolder, programId, profileKey));
    if (found == answers().cend())
        return std::nullopt;
    if (!found->sources.unchanged()) {
        answers().remove(keyOf(typesFolder, programId, profileKey));
        return std::nullopt;
    }
    return found->scope;
}

bool ProfileScopes::anyKept(const QString &typesFolder, const QString &programId)
{
    const QString prefix = prefixOf(typesFolder, programId);
    for (auto it = answers().cbegin(); it != answers().cend(); ++it) {
        if (it.key().startsWith(prefix))
            return true;
    }
    return false;
}

void ProfileScopes::keep(const QString &typesFolder, const QString &programId, int profileKey, int scope,
                         const SourceFiles &consulted)
{
    if (!consulted.settled()) {
        answers().remove(keyOf(typesFolder, programId, profileKey));
        return;
    }
    answers().insert(keyOf(typesFolder, programId, profileKey), {scope, consulted});
}

QString ProfileScopes::indexFileOf(const QString &typesFolder)
{
    return QDir(LnsPaths::toLocal(typesFolder)).filePath(ResourceCatalog::indexFileName());
}

void ProfileScopes::forgetAll()
{
    answers().clear();
}
