#pragma once

#include <QtGlobal>

// Resident memory (VmRSS) of a process in KiB, read from /proc; -1 when it cannot be read.
// A pid of 0 means this process.
long residentKiB(qint64 pid = 0);
