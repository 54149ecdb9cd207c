/*
 * Lets one page serve both docked and as a floating window with a title band of its own. Margins,
 * title items and repaint go through applyMode(), which runs at the end of construction, on each
 * floating change and on each resize. The m_maximised flag, flipped by the Max button and cleared
 * by Close and Return, decides whether the window may be dragged. Close and Return only emit
 * signals, so whoever is connected does the actual closing or re-docking. Theme changes arrive by
 * signal and swap the button pictures.
 */
#include "VerifyRealtimeWidget.h"

#include "RealtimeVerify/NewRealtimeVerifyWidgetEx.h"

#include "Theme.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Starts hidden, because a docked page has no title band; applyMode() shows the button once the
// page floats.
PushButton *titleButton(QWidget *parent, const QString &tip)
{
    auto *button = new PushButton(parent);
    button->setToolTip(tip);
    button->hide();
    return button;
}

} // namespace

VerifyRealtimeWidget::VerifyRealtimeWidget(QWidget *parent) : ModulePage(tr("Face Match"), parent)
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    layout()->setSpacing(0);
    m_body = new NewRealtimeVerifyWidgetEx(this);
    setContent(m_body);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("titleIcon"));
    m_icon->setGeometry(5, 5, 30, 30);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan_visitor"))
                          .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_title = new QLabel(tr("Face Match"), this);
    m_title->setObjectName(QStringLiteral("titleText"));
    m_title->setGeometry(50, 5, 110, 35);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:white;background:transparent;}"));
    m_returnButton = titleButton(this, tr("Return"));
    m_maxButton = titleButton(this, tr("Max"));
    m_closeButton = titleButton(this, tr("Close"));
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    connect(m_maxButton, &PushButton::clicked, this, &VerifyRealtimeWidget::minAndMaxClicked);
    connect(m_closeButton, &PushButton::clicked, this, &VerifyRealtimeWidget::closeClicked);
    connect(m_returnButton, &PushButton::clicked, this,
            &VerifyRealtimeWidget::returnToParentSlot);
    // The signal reports later skin changes only, so the slot is called once by hand to give the
    // buttons their first pictures. applyMode() comes last because it moves and shows all five
    // title items, which must exist by then.
    Theme *theme = Theme::instance();
    connect(theme, &Theme::changedToDefaultSkin, this, &VerifyRealtimeWidget::onSlotChangedSkin);
    onSlotChangedSkin(theme->isDefaultSkin());
    applyMode();
}

void VerifyRealtimeWidget::floatingChanged(bool)
{
    applyMode();
}

// Safe to repeat: it derives everything from isFloating() and the current width. Floating, the top
// margin is 40 + 5 = 45 px, which keeps the body below the band.
void VerifyRealtimeWidget::applyMode()
{
    const bool floating = isFloating();
    if (floating)
        layout()->setContentsMargins(5, kBandHeight + 5, 5, 5);
    else
        layout()->setContentsMargins(5, 5, 5, 5);
    // Placed from the right edge inwards, each button using the position of the one before, so the
    // order matters. With a 400 px page and 30 px buttons, Close lands at x = 370, Max at 340 and
    // Return at 310.
    m_closeButton->move(width() - m_closeButton->width(), 0);
    m_maxButton->move(m_closeButton->x() - m_maxButton->width(), 0);
    m_returnButton->move(m_maxButton->x() - m_returnButton->width(), 0);
    // The casts give the braced list a single element type; labels and buttons mixed would not
    // compile.
    for (QWidget *item : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title),
                          static_cast<QWidget *>(m_returnButton),
                          static_cast<QWidget *>(m_maxButton),
                          static_cast<QWidget *>(m_closeButton)}) {
        item->setVisible(floating);
        // Raised above their siblings, so that the body cannot cover them.
        if (floating)
            item->raise();
    }
    // The band is painted only while floating, so a change of mode needs a repaint.
    update();
}

// The buttons sit outside the layout and are tied to the right edge, so each new width has to
// place them again.
void VerifyRealtimeWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    applyMode();
}

// The base paints first and the band goes over it. The default skin fills just the top 40 px with
// the theme colour, whereas another skin's picture is stretched over the entire page. If that
// picture is null, the base's painting stays as it is.
void VerifyRealtimeWidget::paintEvent(QPaintEvent *event)
{
    ModulePage::paintEvent(event);
    if (!isFloating())
        return;
    QPainter painter(this);
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.fillRect(QRect(0, 0, width(), kBandHeight), theme->color());
        return;
    }
    const QPixmap skin = theme->skinPixmap(false);
    if (!skin.isNull())
        painter.drawPixmap(rect(), skin);
}

void VerifyRealtimeWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Only a floating window of normal size follows the cursor.
    if (isFloating() && !m_maximised)
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}

// `restore` is true for the picture shown while full screen, when the next click brings the normal
// size back.
QString VerifyRealtimeWidget::maxPicture(bool restore) const
{
    const bool builtIn = Theme::instance()->isDefaultSkin();
    if (restore)
        return builtIn ? QStringLiteral(":/sysButton/restore")
                       : QStringLiteral(":/skin_sysButton/restore");
    return builtIn ? QStringLiteral(":/sysButton/max") : QStringLiteral(":/skin_sysButton/max");
}

// Flips between normal and full screen. Picture, tooltip and flag change together, since the flag
// alone tells the next click which way to go.
void VerifyRealtimeWidget::minAndMaxClicked()
{
    if (m_maximised) {
        showNormal();
        m_maxButton->setPicName(maxPicture(false));
        m_maxButton->setToolTip(tr("Max"));
        m_maximised = false;
    } else {
        showFullScreen();
        m_maxButton->setPicName(maxPicture(true));
        m_maxButton->setToolTip(tr("Restore"));
        m_maximised = true;
    }
}

// Runs before closeWindow and returnToWidget are emitted, so a directly connected receiver already
// finds isMaximised() false and the button offering "Max".
void VerifyRealtimeWidget::resetMaximised()
{
    m_maximised = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
}

void VerifyRealtimeWidget::closeClicked()
{
    resetMaximised();
    emit closeWindow();
}

void VerifyRealtimeWidget::returnToParentSlot()
{
    resetMaximised();
    emit returnToWidget();
}

void VerifyRealtimeWidget::onSlotChangedSkin(bool bDefault)
{
    m_returnButton->setPicName(bDefault ? QStringLiteral(":/sysButton/returntowidget")
                                        : QStringLiteral(":/skin_sysButton/dragreturn"));
    m_maxButton->setPicName(bDefault ? QStringLiteral(":/sysButton/max")
                                     : QStringLiteral(":/skin_sysButton/max"));
}
