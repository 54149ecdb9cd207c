#pragma once

// Shared by the time-line tests: a fixed "today" on the shared clock, records of a day as the
// device search returns them, a shown time line of a given width, mouse events on the record
// rows and a recorder of the message boxes the time line opens.

#include "KitTest.h"

#include "TimeLine/ChannelWindowWidget.h"
#include "TimeLine/KVTimeLineWidget.h"
#include "TimeLine/TimeLineGeometry.h"
#include "TimeLine/WindowLogInfoWidget.h"
#include "Widgets/NMessageBox.h"

#include "EngineRecords.h"
#include "lumora/Clock.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace timelinetest {

// 2026-01-01 00:00 UTC; CTest runs with TZ=UTC.
constexpr int64_t kToday = 1767225600;

inline QDate today()
{
    return QDate(2026, 1, 1);
}

inline QDateTime at(int hour, int minute, int second = 0, int dayOffset = 0)
{
    return QDateTime(today().addDays(dayOffset), QTime(hour, minute, second));
}

// Records as the search hands them to the time line; the list owns them.
class Records
{
public:
    Records &add(const QDateTime &start, const QDateTime &stop)
    {
        auto record = std::make_unique<RecordAttribute>();
        *record = RecordAttribute{};
        record->startTime = start.toSecsSinceEpoch();
        record->stopTime = stop.toSecsSinceEpoch();
        m_list.append(record.get());
        m_owned.push_back(std::move(record));
        return *this;
    }
    QList<RecordAttribute *> &list() { return m_list; }

private:
    std::vector<std::unique_ptr<RecordAttribute>> m_owned;
    QList<RecordAttribute *> m_list;
};

// Every message box the time line opens, answered with OK.
class Messages
{
public:
    Messages()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            texts << text;
            return int(NMessageBox::Ok);
        });
    }
    ~Messages() { NMessageBox::setTestHook(nullptr); }
    QStringList texts;
};

// A time line shown at a width, laid out.
inline std::unique_ptr<KVTimeLineWidget> shownTimeLine(int width = 1000)
{
    auto timeLine = std::make_unique<KVTimeLineWidget>();
    timeLine->resize(width, timeLine->sizeHint().height());
    timeLine->show();
    QCoreApplication::processEvents();
    return timeLine;
}

inline ChannelWindowWidget *rowsOf(KVTimeLineWidget *timeLine)
{
    return timeLine->rows()->channelRows();
}

// A mouse event on the record rows at a point in their own coordinates.
inline void mouseOnRows(ChannelWindowWidget *rows, QEvent::Type type, const QPointF &pos,
                        Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : button;
    QMouseEvent event(type, pos, rows->mapToGlobal(pos.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(rows, &event);
}

// A wheel turn by angle (120 a notch) over a widget.
inline void sendWheel(QWidget *widget, int angle)
{
    const QPointF pos(20, 10);
    QWheelEvent event(pos, widget->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The middle of window row's band at x.
inline QPointF inRow(int row, double x)
{
    return QPointF(x, (row - 1) * timeline::kRowHeight + 15);
}

} // namespace timelinetest

#define TIMELINE_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        qputenv("QT_SCALE_FACTOR", "1");                                                         \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        lumora::ScopedManualClock clock(timelinetest::kToday);                                   \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
