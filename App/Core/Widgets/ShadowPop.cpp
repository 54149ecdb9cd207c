/*
 * Draws a frameless dialog's frame, body and title band, and keeps its title and close button in
 * place. The constructor fixes the look once; paintEvent() and resizeEvent() both read
 * m_translucent, so band and title move together. The children sit in no layout here, so each
 * resize places them again by hand.
 */
#include "ShadowPop.h"

#include "FrameSlices.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
const char *const kCloseButtonStyle =
    "QPushButton{background-color:#EBF6FB;image:url(:/sysButton/exit);color:#cdcdcd;"
    "border:none;}QPushButton:hover{image:url(:/sysButton/exit-hover);color:#cdcdcd;}";
}

ShadowPop::ShadowPop(QWidget *parent, bool translucent)
    : QDialog(parent)
    , m_translucent(translucent)
    , m_shadowPicture(QStringLiteral(":/resourceManage/addpage"))
    , m_closeButton(new QPushButton(this))
    , m_title(new QLabel(this))
{
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setStyleSheet(QLatin1String(kCloseButtonStyle));
    m_closeButton->setFixedSize(20, 20);
    // Enter in a field must never close the dialog through this button.
    m_closeButton->setAutoDefault(false);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("background-color:#EBF6FB"));
    // Thirty rows fit inside the 33-row band of either look.
    m_title->setFixedHeight(30);
    // Listeners of signalClose() run before the dialog goes.
    connect(m_closeButton, &QPushButton::clicked, this, &ShadowPop::signalClose);
    connect(m_closeButton, &QPushButton::clicked, this, &ShadowPop::close);
}

void ShadowPop::setTitle(const QString &text)
{
    const int w = width();
    // Leaves 30 pixels on each side: in a dialog 400 wide the title is 340 wide and starts at x =
    // 30, clear of the close button.
    m_title->setFixedWidth(w - 60);
    m_title->setText(text);
    m_title->move(w / 2 - m_title->width() / 2, 7);
}

void ShadowPop::placeChildren(int titleTop)
{
    const int w = width();
    m_title->setFixedWidth(w - 60);
    m_title->move(w / 2 - m_title->width() / 2, titleTop);
    m_closeButton->move(w - 30, 10);
}

void ShadowPop::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The plain look has no five-pixel shadow border, so its title sits five pixels higher.
    if (m_title && m_closeButton)
        placeChildren(m_translucent ? 7 : 2);
}

void ShadowPop::paintEvent(QPaintEvent *)
{
    // Areas are filled to their exact corner pixels, so the shadow keeps all five pixels on
    // every side; the plain look's outline runs along the window's edge.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor band(QStringLiteral("#EBF6FB"));
    const QColor separator(QStringLiteral("#DAE5EA"));
    if (m_translucent) {
        drawFrameSlices(painter, m_shadowPicture, size());
        // Painted after the frame, so it covers whatever the frame slices put inside the border.
        painter.fillRect(QRect(5, 5, w - 10, h - 10), QColor(255, 255, 255, 255));
        // Both corner pixels belong to the rectangle: the band fills rows 5 to 37, row 38 stays
        // white, and the separator takes row 39.
        painter.fillRect(QRect(QPoint(5, 5), QPoint(w - 6, 37)), band);
        painter.setPen(separator);
        painter.drawLine(5, 39, w - 5, 39);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, 32)), band);
    painter.setPen(separator);
    painter.drawLine(0, 34, w - 5, 34);
    painter.setPen(QColor(170, 173, 176));
    painter.setBrush(Qt::NoBrush);
    // An outline one pixel wide ends one pixel beyond the rectangle given, so w - 2 and h - 2
    // reach the last column and row.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
}
