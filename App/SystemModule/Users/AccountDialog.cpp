/*
 * Builds and paints a frameless, draggable dialog whose content subclasses supply. The constructor
 * puts the caption and close button at fixed coordinates and an empty grid below the title band. A
 * subclass then fills m_grid with labels and entries and calls addButtonRow to bring in the Save
 * and Cancel buttons created here. The fixed positions and the painting rely on the same size and
 * shadow width, so they have to change together. Only the close button is connected here;
 * subclasses connect the other two.
 */
#include "AccountDialog.h"

#include "AccountStyle.h"
#include "Widgets/FrameSlices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 535;
constexpr int kHeight = 412;
constexpr int kShadow = 5;
constexpr int kEntryHeight = 26;

const char kCloseStyle[] =
    "QPushButton{border:none;border-image:url(:/sysButton/exit);}"
    "QPushButton:hover{border-image:url(:/sysButton/exit-hover);}"
    "QPushButton:pressed{border-image:url(:/sysButton/exit-pressed);}";

const char kEntryStyle[] =
    "QLineEdit{border:1px solid #c8c9cd;border-radius:2px;padding:0 4px;color:#333333;}"
    "QLineEdit:focus{border:1px solid #449AEA;}"
    "QLineEdit:disabled{background:#f2f2f2;color:#8a8a8a;}";

} // namespace

AccountDialog::AccountDialog(QWidget *parent)
    : QDialog(parent)
    , m_grid(new QGridLayout)
    , m_caption(new QLabel(this))
    , m_saveButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(this))
    , m_shadow(QStringLiteral(":/background/shadow"))
    , m_closeButton(new QPushButton(this))
{
    // With the window frame gone, the translucent background lets the shadow's soft edge blend
    // into whatever lies behind the dialog.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    setModal(true);

    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("QLabel{color:#333333;font-size:14px;}"));
    m_caption->setGeometry(60, 3, kWidth - 120, 30);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setStyleSheet(QLatin1String(kCloseStyle));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    // Works out to x = 535 - 5 - 8 - 20 = 502, which leaves 8 px between the button and the right
    // edge of the white area.
    m_closeButton->move(kWidth - kShadow - 8 - 20, 8);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *button : {m_saveButton, m_cancelButton})
        AccountStyle::styleTextButton(button);

    auto *outer = new QVBoxLayout(this);
    // The top margin of 35 starts the grid just below the title band, whose closing line is
    // painted at y = 33.
    outer->setContentsMargins(20, 35, 20, 20);
    m_grid->setSpacing(10);
    // The grid was created without a parent; this call hands its ownership to the outer layout.
    outer->addLayout(m_grid);
}

QLabel *AccountDialog::addLabel(int row, int column)
{
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedHeight(kEntryHeight);
    label->setStyleSheet(QStringLiteral("QLabel{color:#333333;}"));
    m_grid->addWidget(label, row, column, Qt::AlignTop);
    return label;
}

void AccountDialog::styleEntry(QLineEdit *entry, int maxLength)
{
    entry->setMaxLength(maxLength);
    entry->setFixedHeight(kEntryHeight);
    entry->setStyleSheet(QLatin1String(kEntryStyle));
}

void AccountDialog::setCaption(const QString &text)
{
    m_caption->setText(text);
}

void AccountDialog::addButtonRow(int row, int columns)
{
    // Until this runs, the two buttons are children of the dialog but in no layout, so they would
    // stay at its top left corner. The leading stretch pushes them to the right.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    m_grid->addLayout(buttons, row, 0, 1, columns);
}

void AccountDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    drawShadowSlices(painter, m_shadow, size());
    painter.fillRect(QRect(kShadow, kShadow, w - 2 * kShadow, h - 2 * kShadow), Qt::white);
    // The two corner points are inclusive, so the band covers x 5 to 529 and y 3 to 32, the same
    // rows as the caption. It is painted after the white area because it overlaps its top.
    painter.fillRect(QRect(QPoint(kShadow, 3), QPoint(w - kShadow - 1, 32)),
                     QColor(QStringLiteral("#ebf6fb")));
    painter.setPen(QColor(QStringLiteral("#dae5ea")));
    painter.drawLine(kShadow, 33, w - kShadow - 1, 33);
}

void AccountDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The offset from window corner to cursor stays constant during a drag. With the window at
        // (100, 80) and a press at (150, 95) it is (50, 15); a move to (170, 100) then puts the
        // window at (120, 85).
        m_pressOffset = event->globalPos() - pos();
    }
    QDialog::mousePressEvent(event);
}

void AccountDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void AccountDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - m_pressOffset);
    QDialog::mouseMoveEvent(event);
}
