/*
 * Hosts the search tabs in a page that can be docked or float, and leaves the title items to a
 * FloatingTitleItems helper. That helper also holds the maximised state, which this class reads
 * back for dragging and for isFullScreenPage(). Construction, floating changes and resizes all end
 * in layoutTitleBar(), while Close and Return reset the state before they emit their signals.
 */
#include "VerifySystemWidget.h"

#include "VerificationTabDialog.h"

#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"
#include "Widgets/TitleBand.h"

#include <QLayout>
#include <QPainter>

// The title items are created in the initialiser list because maxButton(), closeButton() and
// returnButton(), used in the connects below, all read m_title.
VerifySystemWidget::VerifySystemWidget(QWidget *parent)
    : ModulePage(tr("Face Search"), parent)
    , m_title(new FloatingTitleItems(this, QStringLiteral(":/toolWidget/yuan_verify"), 110))
    , m_tabDialog(new VerificationTabDialog(this))
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    m_title->setCaption(tr("Face Search"));
    setContent(m_tabDialog);
    layout()->setSpacing(0);
    connect(maxButton(), &PushButton::clicked, this, &VerifySystemWidget::minAndMaxClicked);
    connect(closeButton(), &PushButton::clicked, this, &VerifySystemWidget::closeClicked);
    connect(returnButton(), &PushButton::clicked, this, &VerifySystemWidget::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &VerifySystemWidget::onSlotChangedSkin);
    layoutTitleBar();
}

bool VerifySystemWidget::isFullScreenPage() const
{
    return m_title->isMaximized();
}

QLabel *VerifySystemWidget::iconLabel() const
{
    return m_title->icon();
}

QLabel *VerifySystemWidget::titleLabel() const
{
    return m_title->caption();
}

PushButton *VerifySystemWidget::closeButton() const
{
    return m_title->closeButton();
}

PushButton *VerifySystemWidget::maxButton() const
{
    return m_title->maxButton();
}

PushButton *VerifySystemWidget::returnButton() const
{
    return m_title->returnButton();
}

void VerifySystemWidget::minAndMaxClicked()
{
    m_title->toggleMax();
}

// The state is reset before the signal, so a directly connected receiver no longer sees the page
// as maximised.
void VerifySystemWidget::closeClicked()
{
    m_title->resetMax();
    emit closeWindow();
}

void VerifySystemWidget::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void VerifySystemWidget::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
}

void VerifySystemWidget::floatingChanged(bool)
{
    layoutTitleBar();
}

// The floating top margin of 45 px clears the 39 px band and leaves 6 px between it and the tabs.
void VerifySystemWidget::layoutTitleBar()
{
    if (isFloating())
        layout()->setContentsMargins(5, 45, 5, 5);
    else
        layout()->setContentsMargins(5, 5, 5, 5);
    m_title->layOut(isFloating());
    update();
}

// Does not call the base: the page paints its own white ground, then the band on top of it when
// floating.
void VerifySystemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (isFloating())
        TitleBand::paint(painter, rect(), kTitleBandHeight);
}

void VerifySystemWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    layoutTitleBar();
}

// The base gets the move only while the page floats at normal size, so a maximised page is not
// dragged.
void VerifySystemWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (isFloating() && !m_title->isMaximized())
        ModulePage::mouseMoveEvent(event);
}
