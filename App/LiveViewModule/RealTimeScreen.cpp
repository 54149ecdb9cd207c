/*
 * Runs a grid of up to 64 video windows in one widget: builds them on demand, arranges them in
 * fixed or custom splits, and starts, stops and restarts their streams. Split requests create
 * missing windows first, then work out cell rectangles, and placeWindows alone puts them into the
 * grid. Windows report selection, double clicks and mouse entry by signal; one toolbar, one volume
 * slider and one set of arrows are shared and follow the hovered or selected window. List order
 * and window index must stay in step, because selection looks windows up by position while most
 * other code looks them up by index.
 */
#include "RealTimeScreen.h"

#include "PlayVideoWidget.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"
#include "SplitTemplates.h"
#include "VolumeSlider.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"
#include "NodeKey.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/TickTimer.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The function-local static is built on first use and shared by every RealTimeScreen, so there is
// no start-up order to respect. While it holds an empty function, setWindowPlayback asks
// CDevManager instead.
RealTimeScreen::ChannelLookup &channelLookup()
{
    static RealTimeScreen::ChannelLookup lookup;
    return lookup;
}

// QString::arg replaces every %1 at once, so the normal, hover and pressed states all get the same
// picture. The hover and pressed rules are spelled out to keep the button from taking on another
// look in those states.
QString overlayButtonStyle(const QString &picture)
{
    return QStringLiteral(
               "QPushButton{background-image:url(%1);background-repeat:no-repeat;"
               "border-style:hidden;}"
               "QPushButton:hover{background-image:url(%1);background-repeat:no-repeat;"
               "border-style:hidden;background-color:transparent;}"
               "QPushButton:pressed{background-image:url(%1);background-repeat:no-repeat;"
               "border-style:hidden;background-color:transparent;}")
        .arg(picture);
}

// The count a split request shows.
int effectiveCount(int n)
{
    // Requests are rounded up to a count that has a full layout: 3 gives 4, 5 gives 6, 12 gives 16
    // and 40 gives 64. Counts that fall through every test, such as 1, 6, 8, 9, 25 and 36, are
    // returned unchanged.
    if (n >= 2 && n <= 4)
        return 4;
    if (n == 5)
        return 6;
    if (n == 7)
        return 8;
    if (n >= 10 && n <= 16)
        return 16;
    if (n >= 17 && n <= 24)
        return 25;
    if (n >= 26 && n <= 35)
        return 36;
    if (n >= 37 && n <= 63)
        return 64;
    return n;
}

// The layout count and side of a window count.
void layoutShape(int count, int &m, int &side)
{
    // The table must stay sorted by upTo, since the first entry that is large enough wins. A count
    // of 5 yields m 6 and side 3; a count of 10 yields m 16 and side 4.
    struct Shape { int upTo, m, side; };
    static const Shape shapes[] = {{1, 1, 1},   {4, 4, 2},   {6, 6, 3},   {8, 8, 4},
                                   {9, 9, 3},   {16, 16, 4}, {25, 25, 5}, {36, 36, 6},
                                   {49, 49, 7}, {64, 64, 8}};
    for (const Shape &shape : shapes) {
        if (count <= shape.upTo) {
            m = shape.m;
            side = shape.side;
            return;
        }
    }
    // Counts above the last entry get the largest grid, so both outputs are set on every path.
    m = 64;
    side = 8;
}

} // namespace

// Sets a process-wide hook, not one for a single screen; passing an empty function brings the
// CDevManager lookup back.
void RealTimeScreen::setChannelLookup(ChannelLookup lookup)
{
    channelLookup() = std::move(lookup);
}

RealTimeScreen::RealTimeScreen(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout)
    , m_fluxLabel(new QLabel(this))
    , m_closeButton(new QPushButton(this))
    , m_maxButton(new QPushButton(this))
    , m_toolbar(new SingleCtrlBar(this))
    , m_volumeSlider(new VolumeSlider(Qt::Vertical, this))
{
    GlobalDataCenter::instance()->aspectMode(m_aspectMode);
    setMouseTracking(true);
    // NoFocus keeps Tab and clicks from giving this widget the keyboard. An explicit setFocus
    // still works, which enterFullScreen relies on for the Escape key.
    setFocusPolicy(Qt::NoFocus);
    m_menuFont = QFont(QStringLiteral("Arial"));
    m_menuFont.setPixelSize(12);
    m_bindMenuFont = m_menuFont;
    resize(780, 570);

    // The style sheet below selects the label by this object name, so the two have to change
    // together.
    m_fluxLabel->setObjectName(QStringLiteral("m_fluxInfo_label"));
    m_fluxLabel->setFixedSize(185, 20);
    m_fluxLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nativewindow::VideoSurface::floatOverVideo(m_fluxLabel);
    m_fluxLabel->setStyleSheet(
        QStringLiteral("QLabel#m_fluxInfo_label{border-style:hidden;color:white;}"));
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(12);
    labelFont.setBold(true);
    m_fluxLabel->setFont(labelFont);
    m_fluxLabel->hide();

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The layout was created without a parent; setLayout hands it over to this widget, which then
    // deletes it.
    setLayout(m_layout);

    m_toolbar->setObjectName(QStringLiteral("m_singleCtrlBar"));
    m_toolbar->setFixedSize(100, 28);
    m_toolbar->setFont(labelFont);
    m_toolbar->hide();

    m_closeButton->setObjectName(QStringLiteral("single_closeBt"));
    for (QPushButton *button : {m_closeButton, m_maxButton}) {
        button->setFixedSize(25, 20);
        nativewindow::VideoSurface::floatOverVideo(button);
        button->hide();
    }
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setStyleSheet(overlayButtonStyle(QStringLiteral(":/singleScreen/close")));
    setMaxButtonPicture(false);
    // Both buttons are 25 wide and sit side by side at the right edge: with a width of 780 the
    // close button starts at 755 and the maximise button at 730.
    m_closeButton->move(width() - 25, 4);
    m_maxButton->move(width() - 50, 4);
    connect(m_closeButton, &QPushButton::clicked, this, &RealTimeScreen::stopCurVideoSlot);
    connect(m_maxButton, &QPushButton::clicked, this, &RealTimeScreen::showSingleMaxBnSlot);

    createPtzArrows();
    m_arrowTimer = new TickTimer(this);
    // Single shot, so each start shows the arrows at most once; the same holds for the deferred
    // push timer below.
    m_arrowTimer->setSingleShot(true);
    m_arrowTimer->setInterval(300);
    connect(m_arrowTimer, &TickTimer::timeout, this, &RealTimeScreen::showPTZCtrlButtonTimeSlot);
    m_deferredPushTimer = new TickTimer(this);
    m_deferredPushTimer->setSingleShot(true);
    m_deferredPushTimer->setInterval(1000);
    connect(m_deferredPushTimer, &TickTimer::timeout, this, &RealTimeScreen::playDeferredPushes);
    createMenus();
    m_volumeSlider->setRange(0, 100);
    nativewindow::VideoSurface::floatOverVideo(m_volumeSlider);
    m_volumeSlider->setMouseTracking(true);
    m_volumeSlider->hide();

    connect(this, &RealTimeScreen::closeVolume, CCommon::instance(), &CCommon::closeVolume);
    connect(this, &RealTimeScreen::addNewViewSuccessSignal, CCommon::instance(),
            &CCommon::addNewViewSuccessSignal);
    // With this policy Qt does not emit customContextMenuRequested by itself. mouseReleaseEvent
    // emits it on a right-button release, so the menu opens on release and only once.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &RealTimeScreen::customContextMenuRequestedSlot);
    connect(m_toolbar, &SingleCtrlBar::cloudTerraceSignal, this,
            &RealTimeScreen::cloudTerraceSlot);
    // recordSlot and playbackSlot have overloads, so the wanted signature has to be named for the
    // connection to compile.
    connect(m_toolbar, &SingleCtrlBar::recordSignal, this,
            qOverload<bool, int>(&RealTimeScreen::recordSlot));
    connect(m_toolbar, &SingleCtrlBar::talkBackSignal, this, &RealTimeScreen::talkBackSlot);
    connect(m_toolbar, &SingleCtrlBar::playbackSignal, this,
            qOverload<bool, int>(&RealTimeScreen::playbackSlot));
    connect(m_toolbar, &SingleCtrlBar::magnifySignal, this, &RealTimeScreen::magnifySlot);
    connect(m_toolbar, &SingleCtrlBar::volumeCtrlSignal, this, &RealTimeScreen::volumeCtrlSlot);
    connect(m_toolbar, &SingleCtrlBar::screenShort, this, &RealTimeScreen::screenShortSlot);
    connect(m_volumeSlider, &QAbstractSlider::valueChanged, this,
            &RealTimeScreen::sliderChangedSlot);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &RealTimeScreen::onSlotReciveDeviceNoticeFunc);
}

RealTimeScreen::~RealTimeScreen()
{
    // The windows are also children of this widget. Deleting them here removes them from the child
    // list, so QWidget does not delete them again, and it happens while the members of this object
    // still exist.
    qDeleteAll(m_windows);
}

// Builds the eight direction arrows from one table. The name gives the picture path, so "lu" loads
// ":/singleScreen/lu" and ":/singleScreen/lu-hover", and the table order becomes the order of
// m_arrows.
void RealTimeScreen::createPtzArrows()
{
    using Slot = void (RealTimeScreen::*)(int);
    static const struct { const char *name; Slot slot; } arrows[] = {
        {"lu", &RealTimeScreen::leftupCtrlSlot},   {"ld", &RealTimeScreen::leftdownCtrlSlot},
        {"ru", &RealTimeScreen::rightupCtrlSlot},  {"rd", &RealTimeScreen::rightdownCtrlSlot},
        {"u", &RealTimeScreen::upCtrlSlot},        {"d", &RealTimeScreen::downCtrlSlot},
        {"l", &RealTimeScreen::leftCtrlSlot},      {"r", &RealTimeScreen::rightCtrlSlot}};
    for (const auto &entry : arrows) {
        auto *arrow = new IrRegularButton(this);
        const QString picture = QStringLiteral(":/singleScreen/") + QLatin1String(entry.name);
        const QString hover = picture + QStringLiteral("-hover");
        arrow->setPixmaps(picture, hover, hover);
        // The left-down arrow is one pixel taller than the other seven.
        arrow->setFixedSize(22, entry.slot == &RealTimeScreen::leftdownCtrlSlot ? 23 : 22);
        nativewindow::VideoSurface::floatOverVideo(arrow);
        arrow->hide();
        connect(arrow, &IrRegularButton::mouseClicked, this, entry.slot);
        m_arrows.append(arrow);
    }
}

// The button names the action a click would take, so a maximised window shows "Min" and the return
// picture.
void RealTimeScreen::setMaxButtonPicture(bool maximised)
{
    m_maxButton->setToolTip(maximised ? tr("Min") : tr("Max"));
    m_maxButton->setStyleSheet(overlayButtonStyle(
        maximised ? QStringLiteral(":/singleScreen/returnmax")
                  : QStringLiteral(":/singleScreen/max")));
}

// Existing windows take the page number here; windows made later take it from m_pageIndex in
// createScreens.
void RealTimeScreen::setPageIndex(int index)
{
    m_pageIndex = index;
    for (SingleScreen *window : qAsConst(m_windows))
        window->pageNumber = index;
}

void RealTimeScreen::enterPlaybackMode(bool flag)
{
    // While this is 1, windows made later start in playback mode, dragging does not swap windows,
    // and maximising does not change the stream.
    m_playbackMode = 1;
    for (SingleScreen *window : qAsConst(m_windows))
        window->setPlaybackMode(flag);
}

void RealTimeScreen::setPlaybackToolbarLayout(bool replaying)
{
    m_toolbar->setReplayLayout(replaying);
}

// Searches by the window's own index, not by its place in the list. An index outside 1 to 64 that
// matches no window gives the first window, while one inside that range gives null: with 4
// windows, 0 returns window 1 and 10 returns null. Callers for whom 0 means "none" must therefore
// test for it themselves.
SingleScreen *RealTimeScreen::getScreen(int index) const
{
    for (SingleScreen *window : m_windows) {
        if (window->getIndex() == index)
            return window;
    }
    if (index < 1 || index > 64)
        return m_windows.isEmpty() ? nullptr : m_windows.first();
    return nullptr;
}

// An index outside the current split falls back to the selected window; the result is 0 when no
// window is found.
int RealTimeScreen::getWndHandle(int index) const
{
    const SingleScreen *window = index >= 1 && index <= m_windowCount
                                     ? getScreen(index)
                                     : getScreen(m_selectedIndex);
    return window ? window->getVideoHandle() : 0;
}

int RealTimeScreen::getIndexByHandle(int handle) const
{
    // Handles of zero or below count as no handle, so a window without one is never reported as a
    // match.
    if (handle <= 0 || m_windowCount == 0)
        return 0;
    for (int k = 1; k <= m_windowCount; ++k) {
        const SingleScreen *window = getScreen(k);
        if (window && window->getVideoHandle() == handle)
            return k;
    }
    return 0;
}

bool RealTimeScreen::hasAnyVideo() const
{
    // createScreens only adds windows, so the list can be longer than the current split. The loop
    // stops at m_windowCount to leave the surplus ones out.
    for (int i = 0; i < m_windowCount && i < m_windows.size(); ++i) {
        if (m_windows[i]->hasVideo())
            return true;
    }
    return false;
}

// State 1 is what openLive sets when it asks for a start, so this says that no start is waiting
// for its outcome. Windows that are already playing do not count against it, surplus windows are
// included, and an empty list gives true.
bool RealTimeScreen::isAllIdle() const
{
    return std::none_of(m_windows.begin(), m_windows.end(),
                        [](const SingleScreen *w) { return w->getOpenState() == 1; });
}

// Turns mode 0 to 3 into a ratio and its label; another mode leaves the window as it is. Labels
// have two digits on each side, as in "16:09", which is the form changeImgScalSlot accepts.
void RealTimeScreen::applyAspectMode(SingleScreen *window)
{
    static const struct { int w, h; const char *text; } modes[] = {
        {1, 1, "01:01"}, {0, 0, "00:00"}, {16, 9, "16:09"}, {4, 3, "04:03"}};
    if (m_aspectMode < 0 || m_aspectMode > 3)
        return;
    const auto &mode = modes[m_aspectMode];
    window->setAspect(mode.w, mode.h);
    window->setAspectText(QLatin1String(mode.text));
}

// Grows the list to the count and never shrinks it: going from 9 windows to 4 keeps all nine
// objects for a later split, and placeWindows hides the five left over. Signals are connected only
// when a window is made, so reuse does not connect them twice.
void RealTimeScreen::createScreens(int count)
{
    m_windowCount = count;
    while (m_windows.size() < count) {
        auto *window = new SingleScreen(this);
        window->pageNumber = m_pageIndex;
        // Taken before the append, so indexes start at 1 and the window at list position i has
        // index i + 1.
        window->setIndex(m_windows.size() + 1);
        window->hide();
        // Bind mode goes first and fixes the ratio at 1:1 whatever the playback mode is.
        if (m_bindMode) {
            window->setAspect(1, 1);
            window->setAspectText(QStringLiteral("01:01"));
        } else if (m_playbackMode == 1) {
            window->setPlaybackMode(true);
        } else {
            applyAspectMode(window);
        }
        connectWindow(window);
        connect(window, &SingleScreen::wasSelected, this, &RealTimeScreen::wasSelectSlot);
        connect(window, &SingleScreen::singleScreenDoubleClicked, this,
                &RealTimeScreen::showSingleMaxSlot);
        connect(window, &SingleScreen::mouseEnterSignal, this,
                &RealTimeScreen::BindScreenCtrlBar);
        connect(window, &SingleScreen::presetPointMsg, this, &RealTimeScreen::presetPointMsg);
        connect(window, &SingleScreen::isPlayingMsg, this, &RealTimeScreen::isPlayingMsg);
        m_windows.append(window);
        LiveScreenManager::instance()->setCurrentPage(m_pageIndex, nullptr);
        LiveScreenManager::instance()->addScreen(window);
    }
}

// takeAt passes ownership of the item to the caller, so it must be deleted here. Deleting an item
// does not delete its widget, so the windows live on.
void RealTimeScreen::takeLayoutItems()
{
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
}

void RealTimeScreen::layoutFixedSplit()
{
    if (m_windowCount < 1 || m_windowCount > 64 || m_windowCount > m_windows.size())
        return;
    int m = 0;
    int side = 0;
    layoutShape(m_windowCount, m, side);
    QVector<Placement> placements;
    // Splits of 6 and 8 have one large window with small ones down its right side and along the
    // bottom. For 8, window 1 covers 3 by 3 cells, three windows fill column 3 in rows 0 to 2, and
    // four fill row 3 in columns 0 to 3: 1 + 3 + 4 = 8. For 6 the sum is 1 + 2 + 3.
    if (m == 6 || m == 8) {
        const int big = m == 6 ? 2 : 3;
        placements.append({m_windows[0], QRect(0, 0, big, big)});
        int k = 1;
        for (int row = 0; row < big; ++row)
            placements.append({m_windows[k++], QRect(big, row, 1, 1)});
        for (int column = 0; column <= big; ++column)
            placements.append({m_windows[k++], QRect(column, big, 1, 1)});
    } else {
        // QRect takes the column first, then the row. In a grid of side 3, k = 5 lands in column
        // 2, row 1.
        for (int k = 0; k < m && k < m_windows.size(); ++k)
            placements.append({m_windows[k], QRect(k % side, k / side, 1, 1)});
    }
    placeWindows(placements, m_windows.mid(0, m));
    SingleScreen *selected = getScreen(m_selectedIndex);
    // A smaller split can hide the selected window; the selection then moves to the first window,
    // so that it stays on one the user can see.
    if ((!selected || selected->isHidden()) && !m_windows.isEmpty())
        wasSelectSlot(m_windows.first()->getIndex());
}

// Makes the grid hold exactly the given placements, with cells as x = column, y = row and size =
// span. Windows in neither argument are hidden, while their objects stay in m_windows. An empty
// second argument is fine when the placements name every window to show.
void RealTimeScreen::placeWindows(const QVector<Placement> &placements,
                                  const QList<SingleScreen *> &shown)
{
    // If every item already has the right window, position and span, the grid is not rebuilt; only
    // visibility is brought up to date.
    bool same = m_layout->count() == placements.size();
    for (int i = 0; same && i < placements.size(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        m_layout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        const QRect &cell = placements[i].cells;
        same = m_layout->itemAt(i)->widget() == placements[i].window && row == cell.y()
               && column == cell.x() && rowSpan == cell.height() && columnSpan == cell.width();
    }
    // Every window shown would lay the grid out again at once, and every window hidden and
    // shown again drops its converted picture (and maps native windows anew): the layout
    // waits until all windows are in place, and windows that stay are left shown.
    m_layout->setEnabled(false);
    for (SingleScreen *window : qAsConst(m_windows)) {
        const bool placed = shown.contains(window)
                            || std::any_of(placements.begin(), placements.end(),
                                           [window](const Placement &p) { return p.window == window; });
        if (!placed && !window->isHidden())
            window->hide();
    }
    if (!same) {
        takeLayoutItems();
        for (const Placement &p : placements)
            m_layout->addWidget(p.window, p.cells.y(), p.cells.x(), p.cells.height(),
                                p.cells.width());
    }
    for (const Placement &p : placements) {
        if (p.window->isHidden())
            p.window->show();
    }
    for (SingleScreen *window : shown) {
        if (window->isHidden())
            window->show();
    }
    // The layout was switched off during the changes, so its cached sizes are dropped here. On a
    // visible widget activate then places the windows at once instead of at the next layout event.
    m_layout->setEnabled(true);
    m_layout->invalidate();
    if (isVisible())
        m_layout->activate();
}

void RealTimeScreen::setSplitNum(int count)
{
    if (count < 1 || count > 64)
        return;
    // Maximised windows are restored before the count changes, because showSingleMaxSlot lays out
    // the current split again and picks the stream by the old m_windowCount.
    for (int i = 0; i < m_windowCount && i < m_windows.size(); ++i) {
        if (m_windows[i]->isSingleMax())
            showSingleMaxSlot(m_windows[i]->getIndex());
    }
    if (count == m_windowCount)
        return;
    createScreens(effectiveCount(count));
    layoutFixedSplit();
    // From here on relayCurrentSplit uses the fixed layout, so the stored custom split is dropped
    // as well.
    m_splitKind = 0;
    m_customSplit = WndSplit();
    // Carries the count that was asked for, not the rounded one: a request for 3 builds 4 windows
    // and reports 3.
    emit signalScreenNumChanged(count);
}

// Lays out a split described by cells, where cells with the same combine value merge into one
// window. All checks come before createScreens, so a refused split leaves the present windows and
// layout untouched. A split without cells skips the template step and is refused at the group
// count.
void RealTimeScreen::customSplitWndFunc(WndSplit split)
{
    // A split that is no layout gives way to the built-in template of its id.
    if (!split.cells.isEmpty() && !splittemplates::isConsistent(split)) {
        const WndSplit builtIn = splittemplates::builtInSplit(split.pid);
        qWarning() << "custom split" << split.id << "of template" << split.pid
                   << "is no layout; the built-in template takes its place";
        if (builtIn.cells.isEmpty())
            return;
        split = builtIn;
    }
    // One window per combine value, in ascending order; its cells give its place and span.
    QMap<int, QRect> groups;
    for (const WndSplitDetail &cell : qAsConst(split.cells)) {
        // A cell's two corners may come in either order, so they are sorted before the rectangle
        // is built.
        const int left = std::min(cell.x1, cell.x2);
        const int right = std::max(cell.x1, cell.x2);
        const int top = std::min(cell.y1, cell.y2);
        const int bottom = std::max(cell.y1, cell.y2);
        const QRect cellRect(QPoint(left, top), QPoint(right, bottom));
        const auto found = groups.find(cell.combine);
        if (found == groups.end())
            groups.insert(cell.combine, cellRect);
        else
            *found = found->united(cellRect);
    }
    // A split whose windows are not its cells' groups would leave windows unplaced.
    if (split.count < 1 || split.count > 64 || groups.size() != split.count) {
        qWarning() << "custom split" << split.id << "is no layout:" << split.count
                   << "windows," << groups.size() << "cell groups";
        return;
    }
    createScreens(split.count);
    // Windows beyond the new split lose their video here, since they are about to be hidden. The
    // maximised flag is cleared on all of them because this layout replaces the single-window one.
    for (SingleScreen *window : qAsConst(m_windows)) {
        if (window->isSingleMax())
            window->setSingleMax(false);
        if (window->getIndex() > split.count)
            closeWindowVideo(window->getIndex(), false);
    }
    QVector<Placement> placements;
    int k = 1;
    // QMap runs in ascending key order, so combine values 3 and 7 become windows 1 and 2.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it, ++k) {
        SingleScreen *window = getScreen(k);
        if (!window || k > 64)
            continue;
        // Cells are given by their corner lines: the span is the distance between them.
        const QRect &r = it.value();
        // A QRect built from two corners includes both, so its width is one more than their
        // distance. Cells from x 0 to 1 and 1 to 2 unite to 0 to 2, with a width of 3 and a span
        // of 2. The lower bound of 1 keeps a cell without extent valid for the grid.
        placements.append({window, QRect(r.left(), r.top(), std::max(1, r.width() - 1),
                                         std::max(1, r.height() - 1))});
    }
    placeWindows(placements, m_windows.mid(0, split.count));
}

void RealTimeScreen::onSlotApplyCustomWndSplitFunc(WndSplit split)
{
    qDebug() << "----RealTimeScreen::onSlotApplyCustomWndSplitFunc----" << split.row
             << split.col << split.count;
    // Kept so that relayCurrentSplit can rebuild this split after a maximise, a swap or a switch
    // to full screen.
    m_splitKind = 1;
    m_customSplit = split;
    customSplitWndFunc(split);
    resize(width() - 1, height() - 1);
    // Reports the count in force, which is still the former one if the split was refused.
    emit signalScreenNumChanged(m_windowCount);
}

// Restores the normal arrangement from stored state alone, so callers need not know which kind of
// split is active.
void RealTimeScreen::relayCurrentSplit()
{
    if (m_splitKind == 1)
        customSplitWndFunc(m_customSplit);
    else
        layoutFixedSplit();
}

// Starts live video in a window and returns the result of StartRealPlay, or -1 if there is no
// window or it refuses. The state goes to 1 before the call and back to 0 on a negative result;
// otherwise the request is remembered so that a later answer can be matched to it.
int RealTimeScreen::openLive(SingleScreen *window, const PLAYDATA &play)
{
    if (!window || window->refusesStart())
        return -1;
    window->setPlayData(play);
    window->setOpenState(1);
    window->setLivePlaying(true);
    PLAYDATA asked = window->getPlayData(); // with the window's surface handle
    const int result = CCommon::instance()->StartRealPlay(&asked, play.streamType, play.channel,
                                                           play.deviceId, 1, play.groupId);
    if (result < 0)
        window->setOpenState(0);
    else
        window->setStartRequest(LOT_Real_StartPlay, asked);
    return result;
}

void RealTimeScreen::closeWindowVideo(int index, bool keep)
{
    SingleScreen *window = getScreen(index);
    // Comes before the state check, because a push may be waiting for a window that has nothing
    // open yet. Left in place, it could start video after the close.
    if (window)
        m_deferredPushes.remove(window->getIndex());
    if (!window || window->getOpenState() == 0)
        return;
    releaseWindow(window);
    // A start closed before its answer stays known, so its answer can be dealt with.
    if (window->getOpenState() == 1)
        window->abandonStartRequest();
    const PLAYDATA play = window->getPlayData();
    const int d = play.deviceId;
    const int c = play.channel;
    const int s = play.streamType;
    const int h = play.hwnd;
    CCommon *common = CCommon::instance();
    int live = 0, playback = 0, recording = 0, talking = 0;
    // Read before anything is stopped, since the recording and talk decisions further down need
    // the state as it was.
    common->GetChannelStatus(d, c, s, live, playback, recording, talking);
    int otherLive = 0, otherPlayback = 0, otherRecording = 0, otherTalking = 0;
    // Streams are numbered 0 and 1, so this asks about the other one of the same channel.
    common->GetChannelStatus(d, c, s == 0 ? 1 : 0, otherLive, otherPlayback, otherRecording,
                             otherTalking);
    // Only an opened window has a stream to stop; one in state 1 had its request abandoned above.
    if (window->getOpenState() == 2) {
        if (window->isRecordPlaying()) {
            window->StopPlayBackTimer();
            common->StopPlayback(d, c, h, 1, s);
        } else if (window->isLivePlaying()) {
            common->StopRealPlay(h, s, c, d, keep ? 1 : 0);
        }
        int volume = 0;
        common->GetVolume(d, c, -1, volume);
        if (volume > 0)
            common->CloseSound();
    }
    // Counts the windows with video of this channel, on the same stream or on any. A count of 1
    // means a single window shows it; with two or more, recording or talk goes on for the others.
    const auto showing = [&](bool anyStream) {
        int count = 0;
        for (SingleScreen *other : qAsConst(m_windows)) {
            const PLAYDATA p = other->getPlayData();
            if (other->hasVideo() && p.deviceId == d && p.channel == c
                && (anyStream || p.streamType == s))
                ++count;
        }
        return count;
    };
    // Only this stream's recording: the other stream may still show in another window.
    if (window->isRecording() && (recording == 1 || otherRecording == 1) && showing(false) == 1
        && !m_bindMode && recording == 1)
        common->StopRealRecord(c, s, d, 1);
    // Talk belongs to device and channel without a stream, so windows on either stream count here,
    // unlike for recording.
    if (window->isTalking() && talking == 1 && showing(true) == 1 && !m_bindMode)
        common->StopTalk(d, c);
    window->setOpenState(0);
    window->onSlotEnablePtz3dSit(false);
    window->setDigitalZoom(false);
    window->setRecording(false);
    window->setTalking(false);
    window->setPtzMode(false);
    window->setPlaybackMode(false);
    window->setSoundOn(false);
    // The overlay controls are shared, so they are cleared only while the toolbar is bound to this
    // window; otherwise they belong to another one.
    if (m_toolbar->getIndex() == index) {
        m_maxButton->hide();
        m_closeButton->hide();
        m_fluxLabel->hide();
        m_fluxLabel->setText(QString());
        m_toolbar->resetButtons();
        m_toolbar->hide();
        hidePtzArrows();
    }
    if (index == m_selectedIndex && !m_bindMode && m_playbackMode != 1)
        emit presetPointMsg(0);
}

// Toggles a window between filling the whole grid and its place in the split. A live stream is
// changed by closing and reopening it: maximising goes to stream 0, and restoring goes to stream 1
// in splits of more than 4 windows or to the configured profile in smaller ones. Polling and
// playback leave the stream alone.
void RealTimeScreen::showSingleMaxSlot(int index)
{
    if (index == 0)
        index = 1;
    SingleScreen *window = getScreen(index);
    if (!window)
        return;
    PLAYDATA play = window->getPlayData();
    int profile = 0;
    GlobalDataCenter::instance()->playProfile(profile);
    if (window->isSingleMax()) {
        if (window->isLivePlaying() && m_playbackMode != 1 && !m_polling) {
            const int stream = m_windowCount > 4 ? 1 : profile;
            if (m_windowCount > 4 || stream != play.streamType) {
                closeWindowVideo(index, false);
                play.streamType = stream;
                openLive(window, play);
            }
        }
        // The flag is cleared first, so the window no longer counts as maximised while the split
        // is laid out.
        window->setSingleMax(false);
        relayCurrentSplit();
        setMaxButtonPicture(false);
    } else {
        // One cell for this window; placeWindows hides the rest, and this method does not close
        // their video.
        placeWindows({{window, QRect(0, 0, 1, 1)}}, {});
        if (window->isLivePlaying() && !m_polling && play.streamType != 0
            && m_playbackMode != 1) {
            closeWindowVideo(index, false);
            play.streamType = 0;
            openLive(window, play);
        }
        window->setSingleMax(true);
        window->show();
        setMaxButtonPicture(true);
    }
    // The window has just changed size, so arrows placed for the old geometry have to be
    // positioned again.
    if (index == m_selectedIndex && window->isPtzMode()) {
        placePtzArrows(window);
        showPtzArrowsLater();
        m_toolbar->setPtzOn(true);
    }
}

void RealTimeScreen::showSingleMaxBnSlot()
{
    // The button floats over the hovered window, which need not be the selected one.
    showSingleMaxSlot(m_hoveredIndex);
    m_maxButton->hide();
    m_closeButton->hide();
}

// Moves the selection and announces it; index 0 clears it. The volume and arrow steps below run
// even if the same window is selected again, so a repeated click still closes the slider.
void RealTimeScreen::wasSelectSlot(int index)
{
    if (index >= 0 && index <= m_windowCount && index != m_selectedIndex) {
        // getScreen(0) would return the first window, hence the extra test that something was
        // selected.
        if (SingleScreen *old = getScreen(m_selectedIndex); old && m_selectedIndex > 0)
            old->unselect();
        // Relies on index i being at list position i - 1, which swapWindows preserves. value()
        // gives null when the position does not exist.
        if (SingleScreen *window = m_windows.value(index - 1); window && index > 0)
            window->select();
        m_selectedIndex = index;
        emit wasSelected(index);
    }
    if (m_toolbar->isVolumeOpen())
        m_toolbar->setVolumeOpen(false);
    if (m_volumeSlider->isVisible())
        m_volumeSlider->hide();
    if (m_playbackMode != 1) {
        if (SingleScreen *window = getScreen(index); window && window->isPtzMode())
            showPtzArrowsLater();
    }
}

void RealTimeScreen::selectWindow(int index)
{
    // Selecting the current window again does nothing here, so the volume slider stays open,
    // unlike with a direct call to wasSelectSlot.
    if (index < 0 || index > m_windowCount || index == m_selectedIndex)
        return;
    wasSelectSlot(index);
}

// Finds the window showing a channel and writes its stream type; without a match the caller's
// value stays as it was. The selected window is tried first, so the selection does not jump when
// several windows show the same channel. A match elsewhere becomes selected without the
// wasSelected signal.
void RealTimeScreen::selectChannelSlot(int group, int device, int channel, int *stream)
{
    if (!stream)
        return;
    if (m_selectedIndex > 0) {
        if (SingleScreen *selected = getScreen(m_selectedIndex)) {
            const PLAYDATA p = selected->getPlayData();
            if (p.groupId == group && p.deviceId == device && p.channel == channel) {
                *stream = p.streamType;
                return;
            }
        }
    }
    for (int i = 0; i < m_windowCount && i < m_windows.size(); ++i) {
        SingleScreen *window = m_windows[i];
        const PLAYDATA p = window->getPlayData();
        if (window->hasVideo() && p.deviceId == device && p.channel == channel
            && p.groupId == group) {
            if (SingleScreen *old = getScreen(m_selectedIndex); old && m_selectedIndex > 0)
                old->unselect();
            window->select();
            m_selectedIndex = window->getIndex();
            *stream = p.streamType;
            return;
        }
    }
}

// The single toolbar is bound to the window under the mouse, and the bar state of all others is
// reset so that only one window appears to own it.
void RealTimeScreen::BindScreenCtrlBar(int index)
{
    m_hoveredIndex = index;
    m_toolbar->setIndex(index);
    for (SingleScreen *window : qAsConst(m_windows)) {
        if (window->getIndex() != index)
            window->setBarState(0);
    }
    PTZCtrlButtonSet(index);
}

void RealTimeScreen::changeImgScalSlot(QString text)
{
    // Needs exactly five characters with the colon in the middle: "16:09" gives 16 and 9, while
    // "4:3" is ignored.
    if (text.size() != 5 || text.at(2) != QLatin1Char(':'))
        return;
    bool wide = false;
    bool high = false;
    const int w = text.left(2).toInt(&wide);
    const int h = text.right(2).toInt(&high);
    SingleScreen *window = getScreen(m_selectedIndex);
    if (!wide || !high || !window || !window->hasVideo())
        return;
    window->setAspect(w, h);
    window->setAspectText(text);
}

void RealTimeScreen::applyDefaultAspect()
{
    if (m_monitorIndex < 1 || m_monitorIndex > 4)
        return;
    for (SingleScreen *window : qAsConst(m_windows))
        applyAspectMode(window);
}

void RealTimeScreen::enterFullScreen()
{
    // Saved before the flags change, because pos() is relative to the parent only while this is a
    // child widget. leaveFullScreen puts it back.
    m_savedGeometry = QRect(pos(), size());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The screen under the cursor is covered; screenAt returns null if the cursor is on none, and
    // the primary screen is used then.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    setGeometry(screen->geometry());
    // setWindowFlags hides the widget, so it has to be shown again; leaveFullScreen does so for
    // the same reason.
    show();
    relayCurrentSplit();
    m_fullScreen = true;
    // The window that now covers the screen takes the keyboard, so Escape works at once.
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void RealTimeScreen::leaveFullScreen()
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    resize(m_savedGeometry.size());
    move(m_savedGeometry.topLeft());
    show();
    update();
    m_fullScreen = false;
}

void RealTimeScreen::fullScreenSlot()
{
    emit fullScreenSignal();
}

void RealTimeScreen::onSlotPauseScreenShot(int index, bool capture)
{
    if (SingleScreen *window = getScreen(index))
        window->onSlotPauseScreenShot(capture);
}

// A strip 40 pixels high that ends 20 above the screen bottom. With a bottom of 1079, y from 1020
// to 1059 is inside, while 1019 and 1060 are outside.
bool RealTimeScreen::inControlBarBand(int globalY, int screenBottom)
{
    return globalY > screenBottom - 60 && globalY <= screenBottom - 20;
}

void RealTimeScreen::keyPressEvent(QKeyEvent *event)
{
    // Only asks for the change by signal; the flags and geometry are restored when leaveFullScreen
    // is called.
    if (event->key() == Qt::Key_Escape && m_fullScreen)
        emit escScreen();
}

void RealTimeScreen::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Kept as the start of a possible drag, which swapWindows compares with the release position.
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

void RealTimeScreen::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a pressed button arrive because the constructor turns mouse tracking on.
    if (!m_fullScreen)
        return;
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (inControlBarBand(event->globalPos().y(), screen->geometry().bottom())
        && !m_toolbar->isVisible())
        emit showRealCtrlBar();
    else
        emit hideRealCtrlBar();
}

void RealTimeScreen::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit customContextMenuRequested(event->pos());
    else if (event->button() == Qt::LeftButton)
        swapWindows(event->pos());
}

// Exchanges the selected window with the one under the release point. Both points and the windows'
// geometry are in this widget's coordinates, so they compare directly. Nothing happens during
// digital zoom, playback, binding, polling or while a window is maximised, nor for a plain click.
void RealTimeScreen::swapWindows(const QPoint &release)
{
    SingleScreen *selected = getScreen(m_selectedIndex);
    if (!selected || selected->isDigitalZoom() || m_playbackMode == 1 || m_bindMode
        || m_polling || release == m_pressPos)
        return;
    const int count = std::min(m_windowCount, int(m_windows.size()));
    for (int i = 0; i < count; ++i) {
        if (m_windows[i]->isSingleMax())
            return;
    }
    int target = -1;
    for (int i = 0; i < count; ++i) {
        const QRect area = m_windows[i]->geometry();
        // The press point must lie outside the target, so a drag that stays within one window is
        // not a swap.
        if (area.contains(release) && !area.contains(m_pressPos))
            target = i;
    }
    const int source = m_windows.indexOf(selected);
    if (target < 0 || !m_windows[target]->isVisible() || source < 0 || source >= count
        || target == source)
        return;
    SingleScreen *other = m_windows[target];
    const QSize sourceSize = selected->size();
    selected->resize(other->size());
    other->resize(sourceSize);
    const int targetIndex = other->getIndex();
    // Indexes, list positions and the selection change together, so index i stays at position i -
    // 1. Dragging window 2 onto window 5 swaps positions 1 and 4, and the selection becomes 5. The
    // other window must take the old m_selectedIndex before that is overwritten.
    selected->setIndex(targetIndex);
    other->setIndex(m_selectedIndex);
    m_windows.swapItemsAt(source, target);
    m_selectedIndex = targetIndex;
    // Layouts place windows in list order, so laying out again is what makes the swap visible.
    relayCurrentSplit();
}

void RealTimeScreen::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_fluxLabel->hide();
    m_closeButton->hide();
    m_maxButton->hide();
    hidePtzArrows();
    m_volumeSlider->hide();
}

// The full map is stored beside the windows' own lists, so filterBindingsByScreen can narrow them
// later without losing entries. Windows whose index is not in the map keep their bindings.
void RealTimeScreen::setBindMap(const QMap<int, QList<PLAYDATA>> &map)
{
    m_bindMap = map;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (SingleScreen *window = getScreen(it.key())) {
            window->clearBindings();
            window->appendBindingsFrom(it.value());
        }
    }
}

void RealTimeScreen::getBindMap(QMap<int, QList<PLAYDATA>> &map) const
{
    // operator[] inserts an empty list for a new key, so every window of the split gets an entry,
    // even one without bindings.
    for (int i = 0; i < m_windowCount && i < m_windows.size(); ++i)
        m_windows[i]->appendBindings(map[m_windows[i]->getIndex()]);
}

// Filters from the stored map, not from what the windows hold now, so one screen id can follow
// another. A window in the map without a matching entry ends up empty.
void RealTimeScreen::filterBindingsByScreen(int screenId)
{
    for (auto it = m_bindMap.cbegin(); it != m_bindMap.cend(); ++it) {
        QList<PLAYDATA> kept;
        for (const PLAYDATA &play : it.value()) {
            if (play.screenId == screenId)
                kept.append(play);
        }
        if (SingleScreen *window = getScreen(it.key())) {
            window->clearBindings();
            window->appendBindingsFrom(kept);
        }
    }
}

void RealTimeScreen::clearAllBindings()
{
    // Empties the windows only; m_bindMap keeps its content.
    for (SingleScreen *window : qAsConst(m_windows))
        window->clearBindings();
}

void RealTimeScreen::getPlayState(int deviceId, int channel, QMap<int, int> &states) const
{
    for (SingleScreen *window : m_windows) {
        const PLAYDATA p = window->getPlayData();
        if (window->getOpenState() == 0 || p.deviceId != deviceId || p.channel != channel)
            continue;
        // One value per group, with recording (4) ahead of talking (2), then video (3), then open
        // without video (1). If two windows share a group, the later one in the list overwrites
        // the earlier.
        states[p.groupId] = window->isRecording() ? 4
                            : window->isTalking() ? 2
                            : window->hasVideo()  ? 3
                                                  : 1;
    }
}

void RealTimeScreen::setWindowPlayback(int index, int deviceId, int channel, int stream)
{
    if (index < 0 || index > m_windowCount)
        return;
    SingleScreen *window = nullptr;
    // An exact search instead of getScreen, which would answer index 0 with the first window.
    for (SingleScreen *candidate : qAsConst(m_windows)) {
        if (candidate->getIndex() == index)
            window = candidate;
    }
    if (!window)
        return;
    // The window's group is that of the channel in the device registry.
    ChannelInfo found;
    if (channelLookup())
        channelLookup()(deviceId, channel, 1, found);
    else
        CDevManager::instance()->getChannelName(deviceId, channel, 1, &found);
    PLAYDATA play;
    // Any positive stream number becomes 1 and everything else 0.
    play.streamType = stream > 0 ? 1 : 0;
    play.channel = channel;
    play.deviceId = deviceId;
    play.wndIndex = index;
    play.groupId = found.myGroup;
    window->setPlayData(play);
    window->setRecordPlaying(true);
}

void RealTimeScreen::showNoRecordNotice(int index, int kind, bool show)
{
    if (index < 0 || index > m_windowCount)
        return;
    // Again an exact match, so index 0 shows no notice on the first window.
    for (SingleScreen *window : qAsConst(m_windows)) {
        if (window->getIndex() == index)
            window->showNotice(kind, show);
    }
}

void RealTimeScreen::dropTextAt(const QString &text, const QPoint &global)
{
    // Window geometry is relative to this widget, so the global point is converted first. The
    // first window that contains it gets the text, and a drop outside all of them is ignored.
    const QPoint local = mapFromGlobal(global);
    for (int k = 1; k <= m_windowCount; ++k) {
        SingleScreen *window = getScreen(k);
        if (window && window->geometry().contains(local)) {
            window->dropDragText(text);
            return;
        }
    }
}
