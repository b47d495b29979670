#include "EmbeddedSupport.h"

#include "ObjectServerErrors.h"

namespace lns {

void Gate::enter(ServerCore &core, const char *operation) const
{
    switch (level) {
    case ServerOpen:
        core.enter(operation);
        break;
    case NetworkOpen:
        core.enterNetwork(operation, id);
        break;
    case SystemOpen:
        core.enterSystem(operation, id);
        break;
    }
}

void notFound(const QString &what)
{
    throw LnsError(errors::NotFound, what);
}

QString withName(const QString &name, const LnsError &e)
{
    return QStringLiteral("%1: %2").arg(name, e.description());
}

SqlStatement objectRow(ServerCore &core, const char *sql, qint64 id, const char *what)
{
    SqlStatement statement = core.db().prepare(sql);
    statement.bind(id);
    if (!statement.next())
        notFound(QStringLiteral("The %1 no longer exists").arg(QLatin1String(what)));
    return statement;
}

} // namespace lns
