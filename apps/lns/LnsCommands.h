#pragma once

#include <QStringList>

// The subcommands of `lns`; each gets the arguments after its own name and returns the exit code.
int runSetup(const QStringList &args);
int runReg(const QStringList &args);
int runDb(const QStringList &args);
int runSim(const QStringList &args);
int runDirector(const QStringList &args);
