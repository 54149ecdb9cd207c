/*
 * Keeps the live-area factory in a function-local static, built on first use, and calls it on
 * request.
 */
#include "Managers/PushLiveArea.h"

namespace {

PushLiveArea::Factory &registered()
{
    static PushLiveArea::Factory factory;
    return factory;
}

} // namespace

void PushLiveArea::setFactory(Factory factory)
{
    registered() = std::move(factory);
}

PushLiveArea *PushLiveArea::create(QWidget *parent)
{
    return registered() ? registered()(parent) : nullptr;
}
