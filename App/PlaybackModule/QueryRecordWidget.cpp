/*
 * Keeps one playback page in a frame that changes between docked and floating. The title controls
 * and the status bar are created once, hidden, and updateTitleBar alone shows, places or hides
 * them; floating changes, resizing, maximizing and, while floating, skin changes lead there. The
 * title band itself is painted in paintEvent and not built from widgets, so its height must match
 * the layout margin. Close and Return reset the maximize state and emit a signal, leaving the rest
 * to whoever receives it. Requests about playback itself are handed on to the inner page.
 */
#include "QueryRecordWidget.h"

#include "PlaybackWidget.h"

#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Used for the layout's top margin as well as for the painted band; both must agree or the page
// would cover the band or leave a gap.
constexpr int kTitleHeight = 40;

// The button starts hidden because the page starts without its title bar; the parent owns and
// deletes it.
PushButton *titleButton(QWidget *parent, const QString &tip)
{
    auto *button = new PushButton(parent);
    button->setToolTip(tip);
    button->hide();
    return button;
}

} // namespace

QueryRecordWidget::QueryRecordWidget(QWidget *parent) : ModulePage(tr("Playback"), parent)
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    // Without a system frame the window has no caption or buttons of its own, which is why the
    // page supplies them.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan-playback"))
                               .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_iconLabel->setGeometry(5, 5, 30, 30);
    m_iconLabel->hide();
    m_titleLabel = new QLabel(tr("Playback"), this);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    m_titleLabel->setFixedSize(110, 35);
    m_titleLabel->move(50, 5);
    m_titleLabel->hide();
    // All three buttons are made before onSlotChangedSkin is called below, since that slot sets
    // pictures on Max and Return. Close gets its picture here because the slot does not touch it.
    m_closeButton = titleButton(this, tr("Close"));
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    m_maxButton = titleButton(this, tr("Max"));
    m_returnButton = titleButton(this, tr("Return"));
    // The first pictures are the default skin's, until the theme says otherwise.
    onSlotChangedSkin(Theme::instance()->isDefaultSkin());

    layout()->setSpacing(0);
    layout()->setContentsMargins(0, 0, 0, 0);
    m_container = new QWidget(this);
    m_container->setContentsMargins(0, 0, 0, 0);
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pageLayout = new QVBoxLayout(m_container);
    m_pageLayout->setSpacing(0);
    m_pageLayout->setContentsMargins(4, 4, 4, 4);
    // Adding the page to the layout makes m_container its parent in place of this widget.
    m_page = new PlaybackWidget(this);
    m_pageLayout->addWidget(m_page);
    setContent(m_container);
    // Created outside any layout; updateTitleBar puts it in when the page floats.
    m_statusBar = new BottomWidget(this);
    m_statusBar->hide();

    connect(m_closeButton, &PushButton::clicked, this, &QueryRecordWidget::closeClicked);
    connect(m_maxButton, &PushButton::clicked, this, &QueryRecordWidget::minAndMaxClicked);
    connect(m_returnButton, &PushButton::clicked, this, &QueryRecordWidget::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &QueryRecordWidget::onSlotChangedSkin);
}

TabWidget *QueryRecordWidget::tabWidget() const
{
    return m_page->tabWidget();
}

RealTimeMonitor *QueryRecordWidget::playbackView() const
{
    return m_page->grid();
}

// The frame changes first, then the inner page is told; docking keeps the same order.
void QueryRecordWidget::floatAsWindow()
{
    ModulePage::floatAsWindow();
    m_page->setFloating(true);
}

void QueryRecordWidget::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    m_page->setFloating(false);
}

void QueryRecordWidget::floatingChanged(bool floating)
{
    // The argument is not needed because updateTitleBar asks isFloating itself.
    Q_UNUSED(floating);
    updateTitleBar();
}

bool QueryRecordWidget::statusBarInLayout() const
{
    // indexOf gives -1 for a widget that is not in the layout. The layout thus serves as the
    // record of whether the bar is in place, with no separate flag.
    return layout()->indexOf(m_statusBar) >= 0;
}

// Brings the whole frame in line with the floating state. It may be called repeatedly, as each
// resize does, so every step must be harmless when already done.
void QueryRecordWidget::updateTitleBar()
{
    // The cast is unchecked and relies on the base page having a vertical box layout.
    auto *main = static_cast<QVBoxLayout *>(layout());
    const bool floating = isFloating();
    QWidget *const controls[] = {m_returnButton, m_maxButton, m_closeButton, m_iconLabel,
                                 m_titleLabel};
    if (floating) {
        main->setContentsMargins(0, kTitleHeight, 0, 0);
        // The test keeps repeated calls from adding the bar again.
        if (!statusBarInLayout()) {
            main->addWidget(m_statusBar);
            m_statusBar->show();
        }
        // The buttons are lined up from the right edge: in a window 800 wide with buttons 30 wide,
        // Close sits at 770, Max at 740 and Return at 710.
        const int w = width();
        m_closeButton->move(w - m_closeButton->width(), 0);
        m_maxButton->move(w - m_maxButton->width() - m_closeButton->width(), 0);
        m_returnButton->move(w - m_returnButton->width() - m_maxButton->width()
                                 - m_closeButton->width(),
                             0);
        // Raised because the page container was created after these controls and would otherwise
        // lie above them.
        for (QWidget *control : controls) {
            control->show();
            control->raise();
        }
    } else {
        main->setContentsMargins(0, 0, 0, 0);
        if (statusBarInLayout()) {
            // Taking the bar out of the layout neither hides nor deletes it, so it is hidden as
            // well.
            main->removeWidget(m_statusBar);
            m_statusBar->hide();
        }
        for (QWidget *control : controls)
            control->hide();
    }
    // The band is painted or left out according to the floating state, so a repaint is needed even
    // if no widget moved.
    update();
}

// The m_maximized flag decides the direction, not the window's actual state, so other code that
// changes the flag must keep the button's picture and tip in step. The picture shows what the next
// click will do.
void QueryRecordWidget::minAndMaxClicked()
{
    const bool isDefault = Theme::instance()->isDefaultSkin();
    if (m_maximized) {
        m_maximized = false;
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/max")
                                          : QStringLiteral(":/skin_sysButton/max"));
        m_maxButton->setToolTip(tr("Max"));
        showNormal();
    } else {
        m_maximized = true;
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/restore")
                                          : QStringLiteral(":/skin_sysButton/restore"));
        m_maxButton->setToolTip(tr("Restore"));
        showFullScreen();
    }
    updateTitleBar();
}

// The flag and the button return to their unmaximized state before the signal goes out, so
// receivers already find isMaximised false. The window's size is not changed here.
void QueryRecordWidget::closeClicked()
{
    m_maximized = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
    emit closeWindow();
}

// Same reset as in closeClicked, but the receiver is asked to take the page back and not to close
// it.
void QueryRecordWidget::returnToParentSlot()
{
    m_maximized = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
    emit returnToWidget();
}

// Also called from the constructor before the page and the status bar exist, so outside the
// floating branch it may use nothing but the two buttons.
void QueryRecordWidget::onSlotChangedSkin(bool isDefault)
{
    m_returnButton->setPicName(isDefault ? QStringLiteral(":/sysButton/returntowidget")
                                         : QStringLiteral(":/skin_sysButton/dragreturn"));
    m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/max")
                                      : QStringLiteral(":/skin_sysButton/max"));
    if (isFloating())
        updateTitleBar();
}

void QueryRecordWidget::resetOnClose(bool stopAll)
{
    note(stopAll ? QStringLiteral("resetOnClose true") : QStringLiteral("resetOnClose false"));
    m_page->resetForClose(stopAll);
}

void QueryRecordWidget::resetRealControlBar()
{
    note(QStringLiteral("resetRealControlBar"));
    m_page->resetControlBarProgress();
}

void QueryRecordWidget::resizeEvent(QResizeEvent *event)
{
    // The title buttons are placed by hand from the width, outside any layout, so each resize must
    // place them again.
    ModulePage::resizeEvent(event);
    updateTitleBar();
}

void QueryRecordWidget::paintEvent(QPaintEvent *event)
{
    ModulePage::paintEvent(event);
    if (!isFloating())
        return;
    // The white caption and the system buttons sit on the theme's title band.
    QPainter painter(this);
    Theme *theme = Theme::instance();
    // An empty pixmap stands for the default skin. It takes the same path as a skin whose picture
    // cannot be had: the band is filled with the theme's colour.
    const QPixmap skin = theme->isDefaultSkin() ? QPixmap() : theme->skinPixmap(false);
    if (!skin.isNull())
        painter.drawPixmap(QRect(0, 0, width(), kTitleHeight), skin);
    else
        painter.fillRect(QRect(0, 0, width(), kTitleHeight), theme->color());
}
