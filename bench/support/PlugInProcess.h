#pragma once

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <optional>

// zx01 -Embedding as a benchmark starts it, and the calls a director makes: started fresh for each round,
// timed from the start, ended (killed, as its window keeps it running) before the next round.
class PlugInProcess
{
public:
    PlugInProcess();
    ~PlugInProcess();

    // Starts zx01 -Embedding and waits until it owns its bus name; false when it does not in time.
    bool start();
    // Milliseconds since start() began.
    double elapsedMs() const;
    qint64 processId() const { return m_process.processId(); }

    // CreateInstance; false on an error reply.
    bool create();
    QDBusMessage set(const QString &property, const QVariant &value);
    QDBusMessage sendCommand(qint32 command, qint16 objectClass, const QString &objectName);
    static bool ok(const QDBusMessage &reply) { return reply.type() == QDBusMessage::ReplyMessage; }

    // Ends the process and waits until its bus name is free again.
    void stop();
    // What went wrong last (an error reply or a timeout).
    QString error() const { return m_error; }

    static const QString &service();

private:
    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &args);

    QProcess m_process;
    qint64 m_startNs = 0;
    QString m_path;
    QString m_error;
};

// A bare comparison program beside the benchmark: started fresh, timed from the start until it writes
// its line "shown" (or another given line), ended by closing its standard input.
class BareProgram
{
public:
    explicit BareProgram(const QString &name);
    ~BareProgram();
    // Starts it with the arguments and waits for the line; the milliseconds until then, or nothing.
    std::optional<double> startUntil(const QStringList &args, const QByteArray &line = "shown");
    qint64 processId() const { return m_process.processId(); }
    void stop();

private:
    QString m_program;
    QProcess m_process;
};
