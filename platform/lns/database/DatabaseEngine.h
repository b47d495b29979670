#pragma once

#include "platform/lns/ObjectServerErrors.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace lns {

// The SQL engine under the network database. NetworkDatabase and SqlStatement are the only users: every
// statement of the object server is prepared, bound, stepped and given back through here, so the rest
// of the object server speaks SQL without knowing which engine answers. Statements use "?" parameters,
// numbered from 1. Failures throw LnsError (database error).
class DatabaseEngine
{
public:
    // One prepared statement, lent to one user at a time.
    class Statement
    {
    public:
        virtual ~Statement() = default;

        virtual void bind(int position, qint64 value) = 0;
        virtual void bind(int position, double value) = 0;
        virtual void bind(int position, const QString &value) = 0;
        virtual void bind(int position, const QByteArray &blob) = 0;
        virtual void bindNull(int position) = 0;

        // Steps once; true while a row is available.
        virtual bool step() = 0;
        // Ends the run and clears the bindings, ready to run again.
        virtual void reset() = 0;
        // Rows inserted, changed or deleted by the statement that just ran to its end.
        virtual qint64 changedRows() const = 0;

        virtual qint64 integer(int column) const = 0;
        virtual double real(int column) const = 0;
        virtual QString text(int column) const = 0;
        virtual QByteArray blob(int column) const = 0;
        virtual bool isNull(int column) const = 0;
    };

    virtual ~DatabaseEngine() = default;

    // A statement for this text until it is given back; the engine may keep it prepared for the next
    // user of the same text.
    virtual Statement *lend(const char *sql) = 0;
    // Ends the statement's run; a statement the engine does not keep is released.
    virtual void giveBack(Statement *statement) noexcept = 0;
    // Statements without parameters, several separated by ";".
    virtual void execute(const char *sql) = 0;

    // The outermost write transaction; nesting is the caller's business.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // The statements that create whatever part of the schema is missing (at its newest version), and
    // those that bring a schema of an older version one version up (null: not possible).
    virtual const char *schema() const = 0;
    virtual const char *upgrade(int fromVersion) const = 0;
    // The statements after which ids the engine hands out come after those of rows that were inserted
    // with ids of their own (a site moved from another database); null when it needs none.
    virtual const char *idsAfterInserted() const = 0;
    // The schema's version when every part of the newest schema is there, found without a write lock;
    // 0 when it is missing or incomplete, or when the engine cannot tell: then schema() runs under one.
    virtual qint64 schemaVersion() = 0;

    // Changes whenever another connection commits a change; asking costs no disk access.
    virtual qint64 dataVersion() = 0;
    // Called on the connection's thread when another connection's change is announced. An engine that
    // announces nothing never calls it: its users poll dataVersion().
    virtual void setChangeListener(std::function<void()> listener) = 0;
    // Called on the connection's thread when the connection to a server is lost (with the reason) and
    // when it is made again. An engine without a connection never calls it.
    virtual void setConnectionListener(std::function<void(bool connected, const QString &text)> listener) = 0;
    // Called on the connection's thread when a call starts waiting for the server with events running
    // (true) and when that wait ends (false). An engine that never waits on a network never calls it.
    virtual void setWaitListener(std::function<void(bool waiting)> listener) { (void)listener; }
    // True while a call waits for the server with events running: a call that arrives meanwhile (from
    // an event) is refused with busyError() rather than run inside the wait.
    virtual bool isWaiting() const { return false; }
    static LnsError busyError()
    {
        return LnsError(errors::DatabaseError,
                        QStringLiteral("Network database error: the site server is still answering an "
                                       "earlier request; try again"));
    }

    // Whether other machines share the database, so that a simulated device must be computed by one
    // process only: the one holding its lease, which publishes what it computes.
    virtual bool sharesSimulation() const = 0;
    // Who computes a simulated device: this process, another that was heard from lately, or another
    // that has been silent for a while, whose published values are therefore stale.
    enum class Lease { Held, Other, Silent };
    // Takes (or keeps) the lease of a simulated device unless another process holds it and is not
    // silent for long; taking it again is the holder's heartbeat, which the others see. A holder that
    // goes silent (gone, or cut off from the server) loses its lease to the next one who asks after a
    // few seconds.
    virtual Lease tryLease(qint64 id) = 0;
    virtual void releaseLease(qint64 id) = 0;

    // Statements sent to a server and their answers awaited, one wait each, since the connection was
    // made; 0 for an engine without a server. What an operation costs on a slow link is this count times
    // the link's round-trip time.
    virtual qint64 roundTrips() const = 0;
    // Raised by every statement of this connection that may have changed data, committed or not (a
    // rollback does not lower it): what this connection read before may no longer be what is stored.
    virtual qint64 writesSent() const = 0;

    // What the database is, for people ("embedded file ...", "PostgreSQL site server ...").
    virtual QString description() const = 0;
};

} // namespace lns
