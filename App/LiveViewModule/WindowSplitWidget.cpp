/*
 * Builds a column of picture buttons, one per entry of kSplits, and turns a click into
 * signalSplitWnd with that entry's window count. m_buttons is filled in the order of kSplits, so a
 * button's index in it finds the count.
 */
#include "WindowSplitWidget.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSplits[] = {1, 4, 9, 16, 25, 36};

} // namespace

WindowSplitWidget::WindowSplitWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Six buttons of 19 pixels and five gaps of 4 take 134 of the 140 pixels.
    setFixedSize(24, 140);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int count : kSplits) {
        auto *button = new QPushButton(this);
        button->setFixedSize(24, 19);
        const QString picture = QStringLiteral(":/realCtrlBar/spt%1").arg(count);
        const QString background = count == 1 ? QStringLiteral("transparent")
                                              : QStringLiteral("gray");
        button->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background-color:%1;"
                           "background-image:url(%2-normal);}"
                           "QPushButton:hover{background-image:url(%2-hover);}")
                .arg(background, picture));
        layout->addWidget(button);
        // Queued: the pop-up may hide itself in the handler of the press that sent it.
        connect(button, &QPushButton::clicked, this, &WindowSplitWidget::onSlotButtonClicked,
                Qt::QueuedConnection);
        m_buttons.append(button);
    }
}

void WindowSplitWidget::onSlotButtonClicked()
{
    // Called directly, the slot has no sender: indexOf gives -1 and the split falls back to 1
    // window.
    const int at = m_buttons.indexOf(qobject_cast<QPushButton *>(sender()));
    emit signalSplitWnd(at >= 0 ? kSplits[at] : 1);
}
