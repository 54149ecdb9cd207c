/*
 * Blocks the calling thread for a positive number of milliseconds, or hands the wait to the
 * installed hook.
 */
#include "Players/GuiWait.h"

#include <QThread>

namespace guiwait {

namespace {

Hook &hook()
{
    static Hook current;
    return current;
}

} // namespace

void wait(int ms)
{
    if (ms <= 0)
        return;
    if (hook())
        hook()(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace guiwait
