/*
 * Runs a modal box on the stack and turns the way it closed into a code. showMessage fills in the
 * texts, adds the buttons the mask asks for and blocks in exec(); a button stores its code in
 * m_result before closing, while the time-out closes without touching it. The constructor builds
 * the frame with the check box hidden and the button row empty. As the window has no system frame,
 * the mouse handlers do the dragging.
 */
#include "NMessageBox.h"

#include "TickTimer.h"

#include "lumora/Clock.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {
// A local static is built on first use, so the hook can be set without regard to the order in
// which globals start. An empty function tests false, which means no hook.
NMessageBox::TestHook &testHook()
{
    static NMessageBox::TestHook hook;
    return hook;
}
} // namespace

void NMessageBox::setTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

int NMessageBox::showMessage(const QString &text, int mask, const QString &title, int timeoutMs)
{
    if (testHook())
        return testHook()(text, mask, title, timeoutMs);

    NMessageBox box;
    box.m_title->setText(title.isEmpty() ? tr("Notice") : title);
    box.m_text->setText(QStringLiteral("    ") + text);
    // The bits are tested in a fixed order, so the buttons are added as OK, Yes, No. A mask of Yes
    // | No is 0x14000 and adds two; a mask with none of these bits adds none.
    if (mask & Ok)
        box.addButton(Ok, tr("OK"));
    if (mask & Yes)
        box.addButton(Yes, tr("Yes"));
    if (mask & No)
        box.addButton(No, tr("No"));
    if (mask & LinkedInfo)
        box.m_linkCheckBox->setVisible(true);
    if (timeoutMs > 0)
        box.startTimeout(timeoutMs);
    box.exec();
    int result = box.m_result;
    // The box starts unticked and stays hidden unless the mask asked for it, so other callers get
    // the plain code. Yes with a tick gives 0x4000 | 0x10000000 = 0x10004000.
    if (box.m_linkCheckBox->checkState() == Qt::Checked)
        result |= LinkedInfo;
    return result;
}

NMessageBox::NMessageBox(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowCloseButtonHint)
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
    , m_linkCheckBox(new QCheckBox(tr("delete linked info"), this))
    , m_mainLayout(new QVBoxLayout(this))
    , m_buttonLayout(new QHBoxLayout)
{
    setMinimumSize(270, 140);
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral(
        "NMessageBox{border-style:solid; border-width:1px;border-color:lightgray;}"));

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(30);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral(
        "background-color:rgb(235,246,251);border-bottom-color:#dae5ea;"
        "border-bottom-width: 1px;border-bottom-style : solid;"));
    m_text->setObjectName(QStringLiteral("text"));
    m_linkCheckBox->setChecked(false);
    m_linkCheckBox->setVisible(false);

    m_mainLayout->setContentsMargins(2, 2, 2, 0);
    m_mainLayout->addWidget(m_title);
    m_mainLayout->addStretch(1);
    m_mainLayout->addWidget(m_text);
    m_mainLayout->addStretch(1);
    m_mainLayout->addWidget(m_linkCheckBox, 0, Qt::AlignCenter);
    m_mainLayout->addLayout(m_buttonLayout);
    m_buttonLayout->setContentsMargins(12, 12, 12, 6);
    // The stretch comes before any button, so those added later gather at the far end of the row.
    m_buttonLayout->addStretch();
}

void NMessageBox::addButton(int code, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setFixedSize(70, 25);
    m_buttonLayout->addWidget(button);
    // The code is captured by value because the parameter is gone by the time of the click. It
    // must be stored before close(), which ends exec() and lets showMessage read it.
    connect(button, &QPushButton::clicked, this, [this, code] {
        m_result = code;
        close();
    });
}

void NMessageBox::startTimeout(int timeoutMs)
{
    // The deadline is fixed once, so restarts of the timer still aim at the same moment.
    m_deadlineMs = lumora::clock().monotonicMs() + timeoutMs;
    m_timer = new TickTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &TickTimer::timeout, this, &NMessageBox::onSlotTimeoutToCloseMeFunc);
    m_timer->start(timeoutMs);
}

void NMessageBox::onSlotTimeoutToCloseMeFunc()
{
    // The time-out is measured on the shared clock; a tick before the deadline waits on.
    const int64_t left = m_deadlineMs - lumora::clock().monotonicMs();
    // If a 1000 ms time-out ticks after 990 ms, 10 are left and the timer runs again for those. It
    // is single-shot, so without the restart the box would stay open.
    if (left > 0) {
        m_timer->start(int(left));
        return;
    }
    qDebug() << "NMessageBox::onSlotTimeoutToCloseMeFunc------";
    close();
}

void NMessageBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressOffset = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void NMessageBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void NMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    // Keeps the grabbed point under the cursor: held at (20, 10) with the cursor at (500, 300) on
    // the screen, the window moves to (480, 290).
    if (m_pressed)
        move(event->globalPos() - m_pressOffset);
    QWidget::mouseMoveEvent(event);
}

void NMessageBox::paintEvent(QPaintEvent *)
{
    // Only what the style sheet asks for (the light-grey border).
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
