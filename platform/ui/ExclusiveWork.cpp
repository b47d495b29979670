#include "ExclusiveWork.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>

namespace {
int theDepth = 0;

QList<std::function<void()>> &pending()
{
    static QList<std::function<void()>> actions;
    return actions;
}

void runPending()
{
    // Work that started in the meantime takes its turn first; its end posts this again.
    while (theDepth == 0 && !pending().isEmpty()) {
        const std::function<void()> action = pending().takeFirst();
        action();
    }
}
} // namespace

ExclusiveWork::Scope::Scope()
{
    ++theDepth;
}

ExclusiveWork::Scope::~Scope()
{
    if (--theDepth == 0 && !pending().isEmpty()) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &runPending, Qt::QueuedConnection);
        else
            runPending();
    }
}

bool ExclusiveWork::busy()
{
    return theDepth > 0;
}

void ExclusiveWork::whenIdle(std::function<void()> action)
{
    if (theDepth == 0) {
        action();
        return;
    }
    pending().append(std::move(action));
}
