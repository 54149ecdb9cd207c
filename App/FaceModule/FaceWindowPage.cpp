/*
 * Draws and runs the frame of a page that is either docked or floating. The constructor connects
 * the title items' buttons to the slots here; Close and Return drop the maximized state and then
 * emit a signal, leaving the rest to the receiver. Changes of floating state or size end in
 * updateTitleBar, whose margins have to agree with the bands paintEvent draws. The mouse handlers
 * share the drag flag and the two positions stored at the press.
 */
#include "FaceWindowPage.h"

#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kFrameGrey(0xdd, 0xe0, 0xe0);
const QColor kTitleBlue(7, 130, 237);
const int kStripHeight = 5;

} // namespace

FaceWindowPage::FaceWindowPage(const QString &title, const QString &iconPicture,
                               QWidget *parent)
    : ModulePage(title, parent, kTitleBarHeight)
    , m_title(new FloatingTitleItems(this, iconPicture, 110))
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    m_title->setCaption(title);
    connect(maxButton(), &PushButton::clicked, this, &FaceWindowPage::minAndMaxClicked);
    connect(closeButton(), &PushButton::clicked, this, &FaceWindowPage::closeClicked);
    connect(returnButton(), &PushButton::clicked, this, &FaceWindowPage::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &FaceWindowPage::onSlotChangedSkin);
    updateTitleBar();
}

bool FaceWindowPage::isMaximizedPage() const
{
    return m_title->isMaximized();
}

QLabel *FaceWindowPage::iconLabel() const
{
    return m_title->icon();
}

QLabel *FaceWindowPage::captionLabel() const
{
    return m_title->caption();
}

PushButton *FaceWindowPage::closeButton() const
{
    return m_title->closeButton();
}

PushButton *FaceWindowPage::maxButton() const
{
    return m_title->maxButton();
}

PushButton *FaceWindowPage::returnButton() const
{
    return m_title->returnButton();
}

void FaceWindowPage::minAndMaxClicked()
{
    m_title->toggleMax();
}

void FaceWindowPage::closeClicked()
{
    // The maximized state is dropped before the signal goes out, so receivers meet a page of
    // normal size.
    m_title->resetMax();
    emit closeWindow();
}

void FaceWindowPage::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void FaceWindowPage::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
}

void FaceWindowPage::floatingChanged(bool)
{
    updateTitleBar();
}

void FaceWindowPage::updateTitleBar()
{
    // The constructor already gets here, so the base class must have installed a layout by then.
    // Floating, the top margin is 40 + 5 = 45 px.
    const bool floating = isFloating();
    // Floating, the top margin leaves room for the title band and the strip under it.
    if (floating)
        layout()->setContentsMargins(5, kTitleBarHeight + kStripHeight, 5, 5);
    else
        layout()->setContentsMargins(5, 5, 5, 5);
    m_title->layOut(floating);
    update();
}

void FaceWindowPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_title->isMaximized()) {
        m_windowAtPress = pos();
        // Both points are kept in global terms for mouseMoveEvent, since positions inside the page
        // shift as it moves.
        m_cursorAtPress = event->globalPos();
        m_dragPressed = true;
    }
}

void FaceWindowPage::mouseMoveEvent(QMouseEvent *event)
{
    // The page follows the distance from the press. Pressed at cursor (150, 120) with the page at
    // (100, 100), a cursor at (170, 125) moves it to (120, 105).
    if (isFloating() && !m_title->isMaximized() && m_dragPressed)
        move(m_windowAtPress + event->globalPos() - m_cursorAtPress);
}

void FaceWindowPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragPressed = false;
}

void FaceWindowPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFrameGrey);
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    if (!isFloating())
        return;
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.fillRect(QRect(0, 0, width(), kTitleBarHeight), kTitleBlue);
        painter.fillRect(QRect(0, kTitleBarHeight, width(), kStripHeight), kFrameGrey);
        return;
    }
    // The skin is stretched over the whole page, not just the title band; with a null picture the
    // grey and white already painted stay.
    const QPixmap skin = theme->skinPixmap(false);
    if (!skin.isNull())
        painter.drawPixmap(rect(), skin);
}

void FaceWindowPage::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    updateTitleBar();
}
