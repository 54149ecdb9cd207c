// The main window's part in the plan views of the monitor pages: playing, polling, the plans
// pages' changes, device changes, and plan views and channels dropped onto the window.

#include "MainWindow.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

const char kDragTextFormat[] = "Drag-text";
const char kPlanViewTextFormat[] = "PlanView-text";
// The last of the seven characters tells the kind of the text; 3 marks a plan view.
constexpr int kPlanViewKind = 3;
constexpr int kPlanViewTextLength = 7;
constexpr int kDragTextLength = 19;

// Drop data can come from any program: only ASCII digits of the exact length pass.
bool isDigits(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    // Plain comparisons are used because QChar::isDigit() would also accept the digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The plan view's id of a plan-view text: six digits, then the kind digit 3.
bool planViewIdOf(const QString &text, int *id)
{
    // For "0000123" the last digit is 3, so the id is "000012", that is 12. With six digits the id
    // is at most 999999 and cannot overflow an int. On false, *id is left unchanged.
    if (!isDigits(text, kPlanViewTextLength)
        || text.at(kPlanViewTextLength - 1).digitValue() != kPlanViewKind)
        return false;
    *id = text.left(kPlanViewTextLength - 1).toInt();
    return true;
}

} // namespace

// When the database cannot be opened, a default-built view comes back without an error, and
// applyPlanViewSplit() works with the split that default holds.
PlanViewDBInfo MainWindow::readPlanView(int planviewId)
{
    PlanViewDBInfo view;
    if (m_planViewDatabase->openDatabase())
        m_planViewDatabase->getPlanViewById(view, planviewId);
    return view;
}

// A custom split wins over the plain window count: cuspid 5 with wndNum 9 applies custom split 5,
// while cuspid 0 with wndNum 9 calls setSplitNum(9).
void MainWindow::applyPlanViewSplit(RealMonitorWidget *page, const PlanViewDBInfo &view)
{
    if (view.cuspid > 0)
        page->applyCustomSplit(view.cuspid);
    else
        page->setSplitNum(view.wndNum);
}

// Reads the plan view, stops the page's old tour, clears the video and then starts the new one. A
// bad page number or text ends it before anything is touched. number counts from 1, while
// PlayPlanView() and StopPlanView() get number - 1.
void MainWindow::playPlanView(int number, const QString &text)
{
    RealMonitorWidget *page = monitorPage(number);
    int id = 0;
    if (!page || !planViewIdOf(text, &id))
        return;
    const PlanViewDBInfo view = readPlanView(id);
    // With the TV wall shown on page 1, the id is handed to the page's own handler and the steps
    // below are skipped.
    if (number == 1 && page->liveArea()->isTvWallShown()) {
        qDebug() << "MainWindow::playPlanView1Slot----DoubleClickedRunPlanview----NVD----";
        page->onSlotDoubleClickedRunPlanviewFunc(id);
        return;
    }
    CCommon *facade = CCommon::instance();
    if (page->getRunningPlanViewId() > 0) {
        // Windows the operator held out of the old tour take part in the new one.
        for (int i = 1; i <= page->getScreenNum(); ++i) {
            if (SingleScreen *window = page->liveArea()->getSingleScreen(i))
                window->sequenceEnabled = true;
            facade->SetPageWindowBindFlag(number, i, 0);
        }
        page->setPollingStatus(false);
        page->setPollingFlag(false);
        facade->StopPlanView(number - 1);
    }
    // closeAllVideo() switches polling off and clears the running id, so the new status and id are
    // set after it. The split is applied before PlayPlanView(), so that the windows are laid out
    // when the plan view starts.
    page->closeAllVideo();
    page->setPollingStatus(true);
    page->setPollingFlag(true);
    applyPlanViewSplit(page, view);
    page->setRunningPlanViewId(id);
    facade->PlayPlanView(id, number - 1);
}

void MainWindow::playPlanView1Slot(QString text)
{
    playPlanView(1, text);
}

void MainWindow::playPlanView2Slot(QString text)
{
    playPlanView(2, text);
}

void MainWindow::playPlanView3Slot(QString text)
{
    playPlanView(3, text);
}

void MainWindow::playPlanView4Slot(QString text)
{
    playPlanView(4, text);
}

void MainWindow::onSlotPlayPlanViewFunc(int pageIndex, QString text)
{
    // The window that took the drop sends its page's number.
    if (pageIndex >= 1 && pageIndex <= 4)
        playPlanView(pageIndex, text);
}

// The off branch works on the plan view that is running, the on branch on the one currently chosen
// in the page, so the two ids may differ.
void MainWindow::pollingReal(int number, bool on)
{
    RealMonitorWidget *page = monitorPage(number);
    if (!page)
        return;
    CCommon *facade = CCommon::instance();
    if (!on) {
        const int id = page->getRunningPlanViewId();
        if (id >= 1) {
            page->setRunningPlanViewId(0);
            facade->StopPlanView(number - 1);
        }
        page->setPollingFlag(false);
        return;
    }
    page->closeAllVideo();
    const int id = page->getCurrentPlanViewId();
    // Ids start at 1, so a lower value means that nothing is chosen. The user is told, and the
    // video closed above stays closed.
    if (id < 1) {
        page->setPollingStatus(false);
        NMessageBox::showMessage(tr("Please select a planview!"), NMessageBox::Ok,
                                 tr("No selected view!"));
        return;
    }
    // The facade appends to a page's bindings: what still runs there would mix in.
    if (facade->RunningPlanView(number - 1) >= 0)
        facade->StopPlanView(number - 1);
    applyPlanViewSplit(page, readPlanView(id));
    page->setRunningPlanViewId(id);
    facade->PlayPlanView(id, number - 1);
    page->setPollingFlag(true);
    page->setPollingStatus(true);
}

void MainWindow::pollingReal1Slot(bool on)
{
    pollingReal(1, on);
}

void MainWindow::pollingReal2Slot(bool on)
{
    pollingReal(2, on);
}

void MainWindow::pollingReal3Slot(bool on)
{
    pollingReal(3, on);
}

void MainWindow::pollingReal4Slot(bool on)
{
    pollingReal(4, on);
}

// Restarts the changed plan view on the pages that are polling it; other pages go on undisturbed.
// The view is read from the database again, so a changed split takes effect.
void MainWindow::modifyPlanviewSuccessSlot(int planviewId)
{
    CCommon *facade = CCommon::instance();
    for (int n = 1; n <= 4; ++n) {
        RealMonitorWidget *page = monitorPage(n);
        if (!page || !page->isPolling() || page->getRunningPlanViewId() != planviewId)
            continue;
        facade->StopPlanView(n - 1);
        page->setPollingStatus(false);
        page->closeAllVideo();
        page->setPollingFlag(false);
        page->setPollingStatus(true);
        page->setPollingFlag(true);
        applyPlanViewSplit(page, readPlanView(planviewId));
        page->setRunningPlanViewId(planviewId);
        facade->PlayPlanView(planviewId, n - 1);
    }
}

// State 0 stops the plan view on the pages where it runs; other states change nothing here.
void MainWindow::planviewCheckStateSet(int planviewId, int state)
{
    if (state != 0)
        return;
    for (int n = 1; n <= 4; ++n) {
        RealMonitorWidget *page = monitorPage(n);
        if (!page || !page->isPolling() || page->getRunningPlanViewId() != planviewId)
            continue;
        CCommon::instance()->StopPlanView(n - 1);
        page->setPollingFlag(false);
        page->setRunningPlanViewId(0);
        page->setPollingStatus(false);
        page->closeAllVideo();
    }
}

void MainWindow::delPlanViewSlot(int planviewId)
{
    Q_UNUSED(planviewId)
    // Every polling page stops, whatever it runs.
    for (int n = 1; n <= 4; ++n) {
        RealMonitorWidget *page = monitorPage(n);
        if (!page || !page->isPolling())
            continue;
        CCommon::instance()->StopPlanView(n - 1);
        page->setPollingFlag(false);
        page->setPollingStatus(false);
        page->closeAllVideo();
        page->setRunningPlanViewId(0);
    }
}

void MainWindow::deviceChangeSlot(int deviceId, int state)
{
    // State 0 is a device added: no plan view binds it yet.
    if (state == 0)
        return;
    CCommon *facade = CCommon::instance();
    facade->RemoveDeviceBindings(deviceId);
    for (int n = 1; n <= 4; ++n) {
        RealMonitorWidget *page = monitorPage(n);
        if (!page)
            continue;
        // Read after the device's bindings are gone, so it tells whether the page has something
        // left to play. The running id is saved before closeAllVideo() clears it. A page with
        // bindings left is restarted, and one without goes idle.
        const bool empty = facade->IsPageBindingEmpty(n);
        const int id = page->getRunningPlanViewId();
        facade->StopPlanView(n - 1);
        if (id > 0)
            page->closeAllVideo();
        if (empty) {
            page->setPollingStatus(false);
            page->setPollingFlag(false);
            page->setRunningPlanViewId(0);
        } else {
            // Closing the video switched the page's polling off and cleared its running id.
            page->setRunningPlanViewId(id);
            facade->PlayPlanView(id, n - 1);
            page->setPollingStatus(true);
            page->setPollingFlag(true);
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    bool floating = false;
    for (bool monitorFloats : m_monitorFloating)
        floating = floating || monitorFloats;
    // The main window takes a drag only while at least one monitor page floats, and only in one of
    // the two known formats.
    if (floating && data
        && (data->hasFormat(QLatin1String(kDragTextFormat))
            || data->hasFormat(QLatin1String(kPlanViewTextFormat))))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    if (data->hasFormat(QLatin1String(kDragTextFormat))) {
        const QString text = QString::fromUtf8(data->data(QLatin1String(kDragTextFormat)));
        if (!isDigits(text, kDragTextLength))
            return;
        for (int n = 1; n <= 4; ++n) {
            RealMonitorWidget *page = monitorPage(n);
            // The drop goes to the first floating page whose window is active. The position is
            // passed in global coordinates, because that page is a window of its own and does not
            // share this window's origin.
            if (page && m_monitorFloating[n - 1] && page->isActiveWindow()) {
                page->dropTextAt(text, mapToGlobal(event->pos()));
                event->acceptProposedAction();
                return;
            }
        }
        return;
    }
    if (data->hasFormat(QLatin1String(kPlanViewTextFormat))) {
        const QString text = QString::fromUtf8(data->data(QLatin1String(kPlanViewTextFormat)));
        qDebug() << "-----MainWindow::dropEvent-----" << text;
        // A plan view dropped on the main window itself plays on monitor page 1.
        playPlanView1Slot(text);
        event->acceptProposedAction();
    }
}
