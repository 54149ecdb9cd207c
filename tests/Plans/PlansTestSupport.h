#pragma once

// What the plan editor tests share: the message boxes recorded instead of shown, synthesized
// mouse input on a widget, and the week time picker found among the top-level windows.

#include "Editors/SelectTimeWidget.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QStringList>
#include <QWidget>

namespace planstest {

// Every message "text|mask"; the hook answers OK without opening a box.
class MessageLog
{
public:
    MessageLog()
    {
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &title,
                                        int) {
            lines << QStringLiteral("%1|%2|%3").arg(text).arg(mask, 0, 16).arg(title);
            return int(NMessageBox::Ok);
        });
    }
    ~MessageLog() { NMessageBox::setTestHook(nullptr); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList lines;
};

inline void mouse(QWidget *widget, QEvent::Type type, const QPoint &pos,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *w, const QPoint &p) { mouse(w, QEvent::MouseButtonPress, p); }
inline void move(QWidget *w, const QPoint &p) { mouse(w, QEvent::MouseMove, p); }
inline void release(QWidget *w, const QPoint &p) { mouse(w, QEvent::MouseButtonRelease, p); }

// The open pickers (closed ones are gone once deferred deletes ran).
inline QList<SelectTimeWidget *> openPickers()
{
    QList<SelectTimeWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *picker = qobject_cast<SelectTimeWidget *>(widget))
            found << picker;
    }
    return found;
}

inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void closeAllPickers()
{
    for (SelectTimeWidget *picker : openPickers())
        picker->close();
    runDeferredDeletes();
}

// 96 bytes with the quarters first .. last (inclusive) armed for each pair.
inline QByteArray dayPattern(std::initializer_list<std::pair<int, int>> runs)
{
    QByteArray day(96, '\0');
    for (const auto &run : runs) {
        for (int q = run.first; q <= run.second; ++q)
            day[q] = char(0xAF);
    }
    return day;
}

} // namespace planstest
