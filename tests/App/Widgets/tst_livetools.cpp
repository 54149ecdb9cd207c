// The live view's tool button (drag-out, clicks, pressed gradient, close button) and the
// plan-view name dialog.
#include "KitTest.h"

#include "Widgets/AddViewWidget.h"
#include "Widgets/ToolButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

const char *const kPicture = ":/sysButton/user"; // 35 x 25: the button is 60 x 50


// Black makes the gradient's alpha readable: a grey of 230 painted at alpha a shows as 230 * a /
// 255 in every channel, and an unpainted pixel stays 0.
QImage grabOverBlack(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, widget->grab());
    return image;
}

} // namespace

class LiveToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void dragOut_data();
    void dragOut();
    void everyLeftPressClicksFalse();
    void pressedGradient_data();
    void pressedGradient();
    void closeButtonAtItsPlace();
    void missingPictureLeavesNoPicture();
    void saveEmitsTheNameAndCloses_data();
    void saveEmitsTheNameAndCloses();
    void cancelClearsAndEmitsNothing();
    void dialogLayoutAndPainting();
    void dialogDrags();
};

void LiveToolsTest::dragOut_data()
{
    QTest::addColumn<bool>("dragEnabled");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<bool>("out");
    // The limits follow from the 60 x 50 button: half the width is 30 and half the height 25. A
    // travel of exactly half must stay silent and one pixel more must emit, in either direction
    // along the width. The last two rows go far past both limits, so only the missing drag-out
    // setting or the disabled state can hold the signal back.
    QTest::newRow("a few pixels") << true << true << QPoint(3, 2) << false;
    QTest::newRow("exactly half the width") << true << true << QPoint(30, 0) << false;
    QTest::newRow("past half the width") << true << true << QPoint(31, 0) << true;
    QTest::newRow("past half the width to the left") << true << true << QPoint(-31, 0) << true;
    QTest::newRow("exactly half the height") << true << true << QPoint(0, 25) << false;
    QTest::newRow("past half the height") << true << true << QPoint(0, 26) << true;
    QTest::newRow("without drag-out however far") << false << true << QPoint(400, 300) << false;
    QTest::newRow("disabled button") << true << false << QPoint(400, 300) << false;
}

void LiveToolsTest::dragOut()
{
    QFETCH(bool, dragEnabled);
    QFETCH(bool, enabled);
    QFETCH(QPoint, travel);
    QFETCH(bool, out);
    QWidget bar;
    // The bar owns the button and deletes it when the test function ends, even when a check
    // returns early.
    auto *button = new ToolButton(QString::fromLatin1(kPicture), &bar);
    QCOMPARE(button->size(), QSize(60, 50));
    button->move(200, 100);
    bar.resize(500, 300);
    if (dragEnabled)
        button->setDragEnabled();
    button->setEnabled(enabled);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy dragged(button, &ToolButton::dragOut);
    // Press and release without moves: a move would start the drag's own loop.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 25));
    // The release point is given in the button's own coordinates and may lie outside it: a travel
    // of 31 from the centre ends at x = 61 on a button 60 wide. The press must come first, since
    // the distance is measured between the two.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 25) + travel);
    QCOMPARE(dragged.count(), out ? 1 : 0);
}

void LiveToolsTest::everyLeftPressClicksFalse()
{
    QWidget bar;
    auto *button = new ToolButton(QString::fromLatin1(kPicture), &bar);
    // Checkable on purpose: a plain QToolButton would toggle with each click and send true, false,
    // true. The test requires false each time.
    button->setCheckable(true);
    bar.resize(200, 100);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy clicked(button, &QToolButton::clicked);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(clicked.count(), 3);
    for (const QVariantList &args : qAsConst(clicked))
        QCOMPARE(args.first().toBool(), false);
    // Three clicks are an odd number, so a button that toggled would end up checked here. Being
    // down and being pressed are separate states: after the release isDown() is false while
    // isPressed() still holds.
    QVERIFY(!button->isChecked());
    QVERIFY(!button->isDown());
    QVERIFY(button->isPressed());
}

void LiveToolsTest::pressedGradient_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::newRow("pressed") << true;
    QTest::newRow("not pressed") << false;
}

void LiveToolsTest::pressedGradient()
{
    QFETCH(bool, pressed);
    ToolButton button(QString::fromLatin1(kPicture));
    button.setPressed(pressed);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage shot = grabOverBlack(&button);
    // Column 1 holds no picture and no caption: only the gradient, rgb(230, 230, 230) from
    // alpha 0 at the top through 40 in the middle to 60 at the bottom, soft enough for the
    // white caption to read on it.
    const int h = button.height();
    // The rows read are the first, the middle and the last. With the integer sums below, the
    // middle is expected at 230 * 40 / 255 = 36 and the bottom at 230 * 60 / 255 = 54. A slack of
    // 8 allows for the last row lying just short of the gradient's end, and the ranges 28 to 44
    // and 46 to 62 still don't overlap.
    const int top = qRed(shot.pixel(1, 0));
    const int middle = qRed(shot.pixel(1, h / 2));
    const int bottom = qRed(shot.pixel(1, h - 1));
    if (!pressed) {
        // A channel can't be negative, so a sum of 0 means that all three pixels are untouched
        // black.
        QCOMPARE(top + middle + bottom, 0);
        return;
    }
    QVERIFY2(top <= 8, qPrintable(QString::number(top)));
    QVERIFY2(qAbs(middle - 230 * 40 / 255) <= 8, qPrintable(QString::number(middle)));
    QVERIFY2(qAbs(bottom - 230 * 60 / 255) <= 8, qPrintable(QString::number(bottom)));
}

void LiveToolsTest::closeButtonAtItsPlace()
{
    QWidget bar;
    auto *button = new ToolButton(QString::fromLatin1(kPicture), &bar);
    bar.resize(200, 100);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *close = button->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QCOMPARE(close->geometry(), QRect(35 + 42, 0, 18, 18));
    QVERIFY(!close->isVisible());
    button->showCloseButton();
    // Asks whether the close button would show if the tool button does, so the answer depends on
    // the widgets from the close button up to the tool button and not on the window.
    QVERIFY(close->isVisibleTo(button));
    QSignalSpy closed(button, &ToolButton::closeButtonClicked);
    close->click();
    QCOMPARE(closed.count(), 0); // queued
    // Delivers the queued signal. Receivers therefore run after the click has returned, and code
    // that needs closeButtonClicked has to let the event loop turn first.
    QCoreApplication::processEvents();
    QCOMPARE(closed.count(), 1);
}

void LiveToolsTest::missingPictureLeavesNoPicture()
{
    // Must be set before the constructor, which is where the warning is expected. QtTest also
    // fails the function if the announced message does not arrive, so this line checks the warning
    // as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ToolButton.*:/nowhere/tool"));
    ToolButton button(QStringLiteral(":/nowhere/tool"));
    QVERIFY(button.icon().isNull());
    // Without a picture only the margin of 25 each way is left; the 35 x 25 picture gives 60 x 50
    // by the same sum.
    QCOMPARE(button.size(), QSize(25, 25));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    button.setPressed(true);
    QVERIFY(!kittest::grab(&button).isNull());
}

void LiveToolsTest::saveEmitsTheNameAndCloses_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name") << "Lobby 4";
    QTest::newRow("empty: the receiver decides") << "";
}

void LiveToolsTest::saveEmitsTheNameAndCloses()
{
    QFETCH(QString, name);
    // On the heap because the dialog deletes itself when closed. The QPointer turns null at that
    // moment, which is how the end of the test sees the deletion.
    QPointer<AddViewWidget> dialog = new AddViewWidget;
    dialog->setViewName(name);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QSignalSpy added(dialog.data(), &AddViewWidget::addNewPlanViewSignal);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), name);
    // Deferred deletes are not carried out by processEvents(), so they are asked for by type. The
    // null receiver means the pending deletes of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

void LiveToolsTest::cancelClearsAndEmitsNothing()
{
    QPointer<AddViewWidget> dialog = new AddViewWidget;
    dialog->setViewName(QStringLiteral("Half typed"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QSignalSpy added(dialog.data(), &AddViewWidget::addNewPlanViewSignal);
    // Fetched before the click. The deletion is only posted when the dialog closes, so the line
    // edit is still alive for the check of its text below.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible()); // closed; deleted once the event loop runs
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(added.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

void LiveToolsTest::dialogLayoutAndPainting()
{
    AddViewWidget dialog;
    // The dialog lives on the stack here. With delete-on-close left on, closing it would call
    // delete on an object that was not made with new.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    // Waits for activation and not merely for exposure, because hasFocus() is true only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setWindowCount(9);
    QCOMPARE(dialog.windowCount(), 9);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("name"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(dialog.size(), QSize(240, 120));
    QCOMPARE(dialog.findChild<QLabel *>()->geometry(), QRect(8, 35, 75, 20));
    QCOMPARE(dialog.findChild<QLabel *>()->text(), QStringLiteral("Add view:"));
    QCOMPARE(edit->geometry(), QRect(93, 35, 130, 20));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("save"))->geometry(),
             QRect(25, 75, 80, 23));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancel"))->geometry(),
             QRect(130, 75, 80, 23));
    const QImage shot = kittest::grab(&dialog);
    const QColor edge(170, 173, 175);
    // The areas avoid the child widgets: the strip at columns 5 to 7 ends before the label at 8,
    // and the lower white starts at row 100, below buttons that end at 75 + 23 = 98. The side
    // lines leave out the first three rows and the last one.
    const QVector<kittest::Region> regions = {
        {"blue top line", QRect(1, 0, 238, 2), QColor(5, 131, 236)},
        {"light rule", QRect(6, 15, 228, 1), QColor(233, 233, 234)},
        {"white body", QRect(5, 20, 3, 50), Qt::white},
        {"white under the buttons", QRect(5, 100, 230, 15), Qt::white},
        {"left edge", QRect(0, 3, 1, 116), edge},
        {"right edge", QRect(239, 3, 1, 116), edge},
        {"bottom edge", QRect(1, 119, 238, 1), edge},
    };
    KIT_COMPARE_REGIONS(shot, regions, 2, QStringLiteral("addview"));
}

void LiveToolsTest::dialogDrags()
{
    AddViewWidget dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.move(300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    kittest::sendMouse(&dialog, QEvent::MouseButtonPress, dialog.mapToGlobal(QPoint(100, 10)),
                       Qt::LeftButton);
    // Worked out while the dialog still stands at its start, so the cursor travels (140, 30) -
    // (100, 10) = (40, 20). Mapping the point again after the move would add the dialog's own
    // shift to it.
    const QPoint to = dialog.mapToGlobal(QPoint(140, 30));
    kittest::sendMouse(&dialog, QEvent::MouseMove, to, Qt::LeftButton);
    kittest::sendMouse(&dialog, QEvent::MouseButtonRelease, to, Qt::LeftButton);
    QCOMPARE(dialog.pos() - start, QPoint(40, 20));
}

KIT_TEST_MAIN(LiveToolsTest)
#include "tst_livetools.moc"
