#pragma once

// Shared by the tests of the face workspace's floating pages (profile and visitor windows):
// the drag of a page docked, floating and in full screen.

#include "KitTest.h"

#include "FaceWindowPage.h"

#include <QtTest>

namespace facewindowtest {

inline void draggingData()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("moves");
    QTest::newRow("docked") << false << false << false;
    QTest::newRow("floating") << true << false << true;
    QTest::newRow("full screen") << true << true << false;
}

// Presses on the free area, moves by (30, 40), releases, then moves again: only the press of a
// page that is not in full screen counts, and only a floating one moves.
inline void checkDrag(FaceWindowPage *page, bool maximised, bool moves)
{
    const QPoint before = page->pos();
    const QPoint start = page->mapToGlobal(QPoint(600, 20));
    kittest::sendMouse(page, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QCOMPARE(page->isDragPressed(), !maximised);
    kittest::sendMouse(page, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
    QCOMPARE(page->pos(), moves ? before + QPoint(30, 40) : before);
    kittest::sendMouse(page, QEvent::MouseButtonRelease, start + QPoint(30, 40), Qt::LeftButton);
    QVERIFY(!page->isDragPressed());
    const QPoint after = page->pos();
    kittest::sendMouse(page, QEvent::MouseMove, start + QPoint(90, 90), Qt::LeftButton);
    QCOMPARE(page->pos(), after);
}

// The row of draggingData(): floats the page with `floatPage` and puts it in full screen as
// the row asks, then checks the drag.
template <typename FloatPage>
void dragRow(FaceWindowPage *page, FloatPage floatPage)
{
    QFETCH(bool, floating);
    QFETCH(bool, maximised);
    QFETCH(bool, moves);
    if (floating)
        floatPage(page);
    if (maximised)
        page->minAndMaxClicked();
    checkDrag(page, maximised, moves);
}

} // namespace facewindowtest
