/*
 * Joins a ModulePage to a FloatingTitleItems, which holds the title's icon, caption, buttons and
 * maximised state. Button clicks arrive in slots that pass state changes on to it. A change of
 * floating state and each resize run layOutTitle(), which makes room for the bar and places its
 * items, while paintEvent() draws the band behind them.
 */
#include "Widgets/TitledModulePage.h"

#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"
#include "Widgets/TitleBand.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

TitledModulePage::TitledModulePage(const QString &title, const QString &iconPicture,
                                   int captionWidth, QWidget *parent)
    : ModulePage(title, parent, kTitleBarHeight)
    , m_title(new FloatingTitleItems(this, iconPicture, captionWidth))
{
    useOwnTitleBar();
    m_title->setCaption(title);
    connect(closeButton(), &PushButton::clicked, this, &TitledModulePage::closeClicked);
    connect(maxButton(), &PushButton::clicked, this, &TitledModulePage::minAndMaxClicked);
    connect(returnButton(), &PushButton::clicked, this, &TitledModulePage::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &TitledModulePage::onSlotChangedSkin);
    // A virtual call made while the base is under construction cannot reach this class's
    // floatingChanged(), so the first layout is done here.
    layOutTitle();
}

bool TitledModulePage::isMaximized() const
{
    return m_title->isMaximized();
}

QLabel *TitledModulePage::iconLabel() const
{
    return m_title->icon();
}

QLabel *TitledModulePage::captionLabel() const
{
    return m_title->caption();
}

PushButton *TitledModulePage::closeButton() const
{
    return m_title->closeButton();
}

PushButton *TitledModulePage::maxButton() const
{
    return m_title->maxButton();
}

PushButton *TitledModulePage::returnButton() const
{
    return m_title->returnButton();
}

void TitledModulePage::setCaption(const QString &text)
{
    m_title->setCaption(text);
}

void TitledModulePage::closeClicked()
{
    // Reset before the signal, so receivers of closeWindow() no longer find the page maximised.
    m_title->resetMax();
    emit closeWindow();
    close();
}

void TitledModulePage::minAndMaxClicked()
{
    m_title->toggleMax();
}

void TitledModulePage::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void TitledModulePage::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
}

void TitledModulePage::floatingChanged(bool)
{
    layOutTitle();
}

void TitledModulePage::layOutTitle()
{
    const bool floating = isFloating();
    // Floating, the content starts at y 40, below the band; docked, the margin returns to 0 and
    // the content takes the full height.
    layout()->setContentsMargins(0, floating ? kTitleBarHeight : 0, 0, 0);
    m_title->layOut(floating);
    update();
}

void TitledModulePage::paintEvent(QPaintEvent *event)
{
    // The base paints first, since the band or skin picture has to lie on top of its drawing.
    ModulePage::paintEvent(event);
    if (!isFloating())
        return;
    QPainter painter(this);
    TitleBand::paint(painter, rect(), kTitleBarHeight);
}

void TitledModulePage::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    layOutTitle();
}

void TitledModulePage::mouseMoveEvent(QMouseEvent *event)
{
    // An ignored move goes on to the parent widget.
    if (isFloating() && !m_title->isMaximized())
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}
