#pragma once

#include <QString>
#include <QStringList>

// The subcommands of `lns`; each gets the arguments after its own name and returns the exit code.
int runSetup(const QStringList &args);
int runReg(const QStringList &args);
int runDb(const QStringList &args);
int runSim(const QStringList &args);
int runDirector(const QStringList &args);

// The help of each subcommand: a "Usage: lns COMMAND ..." line, then the text indented by two blanks.
// `lns COMMAND --help` prints it as it is; `lns help` gathers the texts under the commands' names, and
// the manual page is made from that, so each text is written once.
QString setupHelp();
QString regHelp();
QString dbHelp();
QString simHelp();
QString directorHelp();
