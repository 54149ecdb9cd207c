/*
 * Runs a window with two states, folded and unfolded, held in m_expanded. A short left click
 * unfolds it, the pointer leaving folds it, and paintEvent draws whichever state is set. The
 * button and the Enter keys only ask the window to close; closeEvent decides, through
 * unlockAccepted, whether it may.
 */
#include "lockscreen.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Theme.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"

#include <lumora/Clock.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
const QSize kExpandedSize(310, 150);
const QString kEditStyle =
    QStringLiteral("QLineEdit:hover{border: 1px solid rgb(17,130,237);border-radius:2}");
} // namespace

lockscreen::lockscreen(QWidget *parent)
    : QWidget(parent)
    , m_shadow(QStringLiteral(":/background/shadow"))
    , m_lock(QStringLiteral(":/lock/lock_2"))
    , m_userLabel(new QLabel(tr("UserName:"), this))
    , m_passwordLabel(new QLabel(tr("PassWord:"), this))
    , m_userEdit(new QLineEdit(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_message(new QLabel(
          tr("The screen is locked, \n Enter the current user name and password to unlock."),
          this))
    , m_unlockButton(new QPushButton(tr("UNLOCK"), this))
    , m_layout(new QGridLayout(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(m_lock.size());
    // Move events now arrive with no button held as well, which is why mouseMoveEvent checks
    // m_pressed.
    setMouseTracking(true);

    m_userLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_userEdit->setStyleSheet(kEditStyle);
    m_passwordEdit->setStyleSheet(kEditStyle);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont messageFont(QStringLiteral("微软雅黑"));
    messageFont.setPointSize(9);
    m_message->setFont(messageFont);
    // The form keeps its 310 x 150 whatever the font: the message wraps instead.
    m_message->setWordWrap(true);
    // By default the layout would impose its own minimum size on the window and could push it
    // beyond kExpandedSize.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_layout->setContentsMargins(12, 4, 14, 12);
    m_layout->setSpacing(3);
    m_userEdit->setFixedHeight(22);
    m_passwordEdit->setFixedHeight(22);
    m_unlockButton->setFixedSize(90, 30);
    const QColor colour = Theme::instance()->color();
    m_unlockButton->setStyleSheet(
        QStringLiteral("background-color:rgb(%1,%2,%3);color:white;width:90;height:30;"
                       "font:bold 15px;border-radius:3")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    // Goes through closeEvent like any other close request, so the password check sits in one
    // place.
    connect(m_unlockButton, &QPushButton::clicked, this, &QWidget::close);

    m_layout->addWidget(m_message, 0, 1);
    m_layout->addWidget(m_userLabel, 1, 0);
    m_layout->addWidget(m_userEdit, 1, 1);
    m_layout->addWidget(m_passwordLabel, 2, 0);
    m_layout->addWidget(m_passwordEdit, 2, 1);
    m_layout->addWidget(m_unlockButton, 3, 0, 1, 2, Qt::AlignHCenter);
    // Hiding the children explicitly keeps them hidden when the window itself is shown.
    setFormVisible(false);
}

// The casts give the braced list a single element type; mixed label, edit and button pointers
// would not compile.
void lockscreen::setFormVisible(bool visible)
{
    for (QWidget *widget : {static_cast<QWidget *>(m_userLabel),
                            static_cast<QWidget *>(m_passwordLabel),
                            static_cast<QWidget *>(m_userEdit),
                            static_cast<QWidget *>(m_passwordEdit),
                            static_cast<QWidget *>(m_message),
                            static_cast<QWidget *>(m_unlockButton)})
        widget->setVisible(visible);
}

void lockscreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressMs = lumora::clock().monotonicMs();
    }
    // Distance from the window's corner to the pointer. With the window at (100,100) and a press
    // at (120,130) it is (20,30), so moving to (200,200) puts the window at (180,170).
    m_pressOffset = event->globalPos() - pos();
}

void lockscreen::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        move(event->globalPos() - m_pressOffset);
}

void lockscreen::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    // A press at 1000 ms released at 1150 unfolds the form; released at 1200 it counts as a drag
    // and changes nothing.
    if (lumora::clock().monotonicMs() - m_pressMs >= kClickMs)
        return;
    // Must be set before the next paint, which would otherwise shrink the window back to the
    // padlock.
    m_expanded = true;
    setFormVisible(true);
    resize(kExpandedSize);
    update();
}

// Moving onto a child field does not count as leaving. The window keeps its size here; the repaint
// shrinks it.
void lockscreen::leaveEvent(QEvent *)
{
    setFormVisible(false);
    m_expanded = false;
    update();
}

void lockscreen::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the keypad one. A line edit passes both on to its parent,
    // so they also work while typing.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        close();
}

bool lockscreen::unlockAccepted() const
{
    // Without a logged-in user nobody's password opens the lock.
    const QString name = CCommon::instance()->GetCurrentUserName();
    // The comparison is exact, including case and spaces, and a mismatch ends here without asking
    // the database.
    if (name.isEmpty() || m_userEdit->text() != name)
        return false;
    return SqlLogDatabase::instance()->checkUserPassword(name, m_passwordEdit->text());
}

void lockscreen::closeEvent(QCloseEvent *event)
{
    if (unlockAccepted()) {
        event->accept();
        return;
    }
    NMessageBox::showMessage(tr("user name and/or password are invalid. Please try again."),
                             NMessageBox::Ok);
    // A close event starts out accepted, so without this the window would close despite the failed
    // check.
    event->ignore();
}

void lockscreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_expanded) {
        // The size test stops the repainting: once the window matches the picture, no further
        // resize follows.
        if (size() != m_lock.size())
            resize(m_lock.size());
        painter.drawPixmap(0, 0, m_lock);
        return;
    }
    drawShadowSlices(painter, m_shadow, size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    // At 310 x 150 this is a 300 x 140 plate at (5,3), leaving a rim of 5 at the sides and 7 below
    // for the shadow drawn first.
    painter.drawRoundedRect(QRect(5, 3, width() - 10, height() - 10), 2, 1);
    painter.drawPixmap(QRect(5, 3, 32, 32), m_lock);
}
