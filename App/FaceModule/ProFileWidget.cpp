#include "ProFileWidget.h"

#include "BlackGuestWindow.h"
#include "GuestInfoWindow.h"
#include "ProfileStyle.h"

#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/NTabTitle.h"
#include "Widgets/PushButton.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QColor kFrameGrey(0xdd, 0xe0, 0xe0);
const int kStripHeight = 5;

} // namespace

ProFileWidget::ProFileWidget(QWidget *parent)
    : ModulePage(tr("Profile"), parent, kTitleBarHeight)
    , m_title(new FloatingTitleItems(this, QStringLiteral(":/toolWidget/yuan_profile"), 110))
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    m_title->setCaption(tr("Profile"));

    m_blackPage = new BlackGuestWindow;
    m_stack = new QStackedWidget;
    m_guestPage = new GuestInfoWindow;
    m_stack->addWidget(m_guestPage);
    m_stack->addWidget(m_blackPage);
    m_stack->setCurrentIndex(0);
    m_tabTitle = new NTabTitle;
    m_tabTitle->setTabCount(2);
    m_tabTitle->setTabText(0, tr("Guest"));
    m_tabTitle->setTabText(1, tr("Black"));

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_tabTitle);
    bodyLayout->addWidget(m_stack);
    setContent(body);
    layout()->setSpacing(0);

    connect(maxButton(), &PushButton::clicked, this, &ProFileWidget::minAndMaxClicked);
    connect(closeButton(), &PushButton::clicked, this, &ProFileWidget::closeClicked);
    connect(returnButton(), &PushButton::clicked, this, &ProFileWidget::returnToParentSlot);
    connect(m_tabTitle, &NTabTitle::signalCurrentTabChange, m_stack,
            &QStackedWidget::setCurrentIndex);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &ProFileWidget::onSlotChangedSkin);
    updateTitleBar();
}

bool ProFileWidget::isMaximizedPage() const
{
    return m_title->isMaximized();
}

QLabel *ProFileWidget::iconLabel() const
{
    return m_title->icon();
}

QLabel *ProFileWidget::captionLabel() const
{
    return m_title->caption();
}

PushButton *ProFileWidget::closeButton() const
{
    return m_title->closeButton();
}

PushButton *ProFileWidget::maxButton() const
{
    return m_title->maxButton();
}

PushButton *ProFileWidget::returnButton() const
{
    return m_title->returnButton();
}

void ProFileWidget::minAndMaxClicked()
{
    m_title->toggleMax();
}

void ProFileWidget::closeClicked()
{
    m_title->resetMax();
    emit closeWindow();
}

void ProFileWidget::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void ProFileWidget::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
}

void ProFileWidget::floatingChanged(bool)
{
    updateTitleBar();
}

void ProFileWidget::updateTitleBar()
{
    const bool floating = isFloating();
    // Floating, the top margin leaves room for the title band and the strip under it.
    if (floating)
        layout()->setContentsMargins(5, kTitleBarHeight + kStripHeight, 5, 5);
    else
        layout()->setContentsMargins(5, 5, 5, 5);
    m_title->layOut(floating);
    update();
}

void ProFileWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_title->isMaximized()) {
        m_windowX = x();
        m_windowY = y();
        m_cursorX = event->globalX();
        m_cursorY = event->globalY();
        m_dragPressed = true;
    }
}

void ProFileWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (isFloating() && !m_title->isMaximized() && m_dragPressed)
        move(m_windowX + event->globalX() - m_cursorX, m_windowY + event->globalY() - m_cursorY);
}

void ProFileWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragPressed = false;
}

void ProFileWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFrameGrey);
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    if (!isFloating())
        return;
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.fillRect(QRect(0, 0, width(), kTitleBarHeight), ProfileStyle::titleBlue());
        painter.fillRect(QRect(0, kTitleBarHeight, width(), kStripHeight), kFrameGrey);
        return;
    }
    const QPixmap skin = theme->skinPixmap(false);
    if (!skin.isNull())
        painter.drawPixmap(rect(), skin);
}

void ProFileWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    updateTitleBar();
}
