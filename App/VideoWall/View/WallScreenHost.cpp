/*
 * Finds a widget's host by testing each ancestor with a cross-cast, starting at the parent, not
 * the widget itself.
 */
#include "WallScreenHost.h"

#include <QWidget>

WallScreenHost::~WallScreenHost() = default;

WallScreenHost *WallScreenHost::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<WallScreenHost *>(w))
            return host;
    }
    return nullptr;
}
