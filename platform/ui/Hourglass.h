#pragma once

#include <QApplication>

// Shows the hourglass pointer for as long as it lives, so a routine restores the pointer however
// it ends (return, abort, exception).
class Hourglass
{
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};
