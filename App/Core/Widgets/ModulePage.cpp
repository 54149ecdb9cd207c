/*
 * Switches a page between docked and floating looks through one flag, m_floating. floatAsWindow,
 * dockToMainWindow and setFloating each note the call and go through setFloatingBand, which sets
 * the top margin, places the band, repaints and then tells the subclass. The band's title and
 * buttons lie outside the layout, so placeBand positions them by hand and runs again on every
 * resize. Return and Close only emit signals, while Max changes the window itself.
 */
#include "Widgets/ModulePage.h"

#include "Theme.h"
#include "Widgets/KitResources.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button starts hidden because a page starts docked; placeBand later gives it its position and
// shows it. The parent owns it.
QToolButton *bandButton(QWidget *parent, const QString &picture, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setIcon(lumora::pictureIcon(picture));
    button->setIconSize(QSize(35, 25));
    button->setFixedSize(35, 25);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    button->hide();
    return button;
}

} // namespace

ModulePage::ModulePage(const QString &title, QWidget *parent, int bandHeight)
    : DropShadowWidget(parent), m_bandHeight(bandHeight)
{
    setMinimumSize(352, 288);
    m_bandTitle = new QLabel(title, this);
    m_bandTitle->setStyleSheet(
        QStringLiteral("QLabel{color:white;background:transparent;border:none;}"));
    m_bandTitle->hide();
    m_body = new QLabel(title, this);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setStyleSheet(QStringLiteral("QLabel{color:#585858;font-size:20px;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    m_returnButton = bandButton(this, QStringLiteral(":/sysButton/returntowidget"), tr("Return"));
    m_maxButton = bandButton(this, QStringLiteral(":/sysButton/max"), tr("Max"));
    m_closeButton = bandButton(this, QStringLiteral(":/sysButton/close"), tr("Close"));
    connect(m_returnButton, &QToolButton::clicked, this, &ModulePage::returnToWidget);
    connect(m_closeButton, &QToolButton::clicked, this, &ModulePage::closeWindow);
    connect(m_maxButton, &QToolButton::clicked, this, &ModulePage::onMaxClicked);
}

QString ModulePage::title() const
{
    // The body label keeps the title even while content hides it, so this still answers after
    // setContent.
    return m_body->text();
}

void ModulePage::setTitle(const QString &title)
{
    m_body->setText(title);
    m_bandTitle->setText(title);
}

void ModulePage::floatAsWindow()
{
    note(QStringLiteral("floatAsWindow"));
    setFloatingBand(true);
}

void ModulePage::dockToMainWindow()
{
    note(QStringLiteral("dockToMainWindow"));
    setFloatingBand(false);
}

void ModulePage::setFloating(bool floating)
{
    note(floating ? QStringLiteral("setFloating true") : QStringLiteral("setFloating false"));
    setFloatingBand(floating);
}

void ModulePage::setFloatingBand(bool floating)
{
    m_floating = floating;
    // Content moves down to make room for the band, by 40 pixels by default, and back to 0 on
    // docking. A page with its own bar keeps the margins it chose.
    if (!m_ownTitleBar)
        layout()->setContentsMargins(0, floating ? m_bandHeight : 0, 0, 0);
    placeBand();
    update();
    // Comes last, so an override finds the flag, the margin and the band already updated. It runs
    // even when the state is the same as before.
    floatingChanged(floating);
}

void ModulePage::setContent(QWidget *content)
{
    // Setting the same widget again must stop here, or the code below would delete it and then add
    // it back.
    if (content == m_content)
        return;
    m_body->hide();
    // m_content is a QPointer, so content destroyed elsewhere reads as null here and is not
    // deleted twice.
    if (m_content) {
        layout()->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    // Adding to the layout also makes the page the parent and owner. With null the body stays
    // empty, since the title label remains hidden.
    if (content)
        layout()->addWidget(content);
}

void ModulePage::useOwnTitleBar()
{
    m_ownTitleBar = true;
    placeBand();
    update();
}

void ModulePage::resizeEvent(QResizeEvent *event)
{
    DropShadowWidget::resizeEvent(event);
    placeBand();
}

void ModulePage::paintEvent(QPaintEvent *event)
{
    DropShadowWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The band's title and buttons have transparent backgrounds, so this colour shows through
    // behind them.
    if (m_floating && !m_ownTitleBar)
        painter.fillRect(QRect(0, 0, width(), m_bandHeight), Theme::instance()->color());
}

void ModulePage::onMaxClicked()
{
    // Read before the window changes. The icon and the tip name what the next click will do, so
    // leaving the maximised state brings Max back.
    const bool maximised = isMaximized();
    m_maxButton->setIcon(lumora::pictureIcon(maximised ? QStringLiteral(":/sysButton/max")
                                                       : QStringLiteral(":/sysButton/restore")));
    m_maxButton->setToolTip(maximised ? tr("Max") : tr("Restore"));
    if (maximised)
        showNormal();
    else
        showMaximized();
}

void ModulePage::placeBand()
{
    // Centres the 25 pixel buttons in the band: a height of 40 gives 15 / 2 = 7.
    const int top = (m_bandHeight - 25) / 2;
    // Goes from the right edge inwards, each button placed against the one before, so the order
    // matters. At width 352 they land at 317, 282 and 247, and the title gets 247 - 12 = 235
    // pixels.
    m_closeButton->move(width() - m_closeButton->width(), top);
    m_maxButton->move(m_closeButton->x() - m_maxButton->width(), top);
    m_returnButton->move(m_maxButton->x() - m_returnButton->width(), top);
    m_bandTitle->setGeometry(12, 0, qMax(0, m_returnButton->x() - 12), m_bandHeight);
    for (QWidget *w : {static_cast<QWidget *>(m_bandTitle), static_cast<QWidget *>(m_returnButton),
                       static_cast<QWidget *>(m_maxButton),
                       static_cast<QWidget *>(m_closeButton)})
        w->setVisible(m_floating && !m_ownTitleBar);
}
