/*
 * Turns clicks on the split buttons and picks in the row and column selectors into two signals.
 * signalSplitWindow carries the new size and follows a change of a selector's item;
 * signalSplitChanged carries nothing and marks a choice made by the user. The selectors hold the
 * current split, so a button works by setting them and letting their change handlers report the
 * size. A split set from code through onSlotChangedSplitNum therefore emits the first signal
 * without the second.
 */
#include "TvWallPoorCtrBar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kMaxSplit = 8;
// The picture names of the n x n buttons: cells in the grid.
const int kCells[kMaxSplit] = {1, 4, 9, 16, 25, 36, 49, 64};

int selectorNumber(const QComboBox *box)
{
    return box ? box->currentText().toInt() : 0;
}

} // namespace

TvWallPoorCtrBar::TvWallPoorCtrBar(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(30, 0, 30, 0);
    m_layout->setSpacing(20);
    for (int n = 1; n <= kMaxSplit; ++n) {
        auto *button = new QPushButton(this);
        button->setFixedSize(24, 19);
        button->setFocusPolicy(Qt::NoFocus);
        const int cells = kCells[n - 1];
        // arg() replaces both %1 marks, so n = 3 takes its normal and hover pictures from spt9.
        button->setStyleSheet(
            QStringLiteral("QPushButton{ border:none;"
                           " background-image:url(:/realCtrlBar/spt%1-normal); }"
                           "QPushButton:hover{ background-image:url(:/realCtrlBar/spt%1-hover); }")
                .arg(cells));
        connect(button, &QPushButton::clicked, this, [this, n] { splitRequest(n); });
        m_layout->addWidget(button);
        m_splitButtons << button;
    }
    // 7 x 7 is reached through the selectors only.
    m_splitButtons.at(6)->hide();
    m_layout->addSpacing(20);

    m_rowLabel = new QLabel(tr("Row:"), this);
    m_rowLabel->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_layout->addWidget(m_rowLabel);
    m_rowBox = newSelector();
    m_layout->addWidget(m_rowBox);
    m_colLabel = new QLabel(tr("Col:"), this);
    m_colLabel->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_layout->addWidget(m_colLabel);
    m_colBox = newSelector();
    m_layout->addWidget(m_colBox);
    m_layout->addStretch();

    m_clearButton = new QPushButton(this);
    m_clearButton->setFixedSize(17, 17);
    m_clearButton->setToolTip(tr("Clear"));
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-color:rgb(67,67,67);"
        " background-image:url(:/poorbar/poorbar_clear); background-repeat:no-repeat;"
        " border:none; }"
        "QPushButton:hover{ background-image:url(:/poorbar/poorbar_clear_over); }"
        "QPushButton:pressed{ background-image:url(:/poorbar/poorbar_clear); }"));
    m_layout->addWidget(m_clearButton);
    connect(m_clearButton, &QPushButton::clicked, this, &TvWallPoorCtrBar::signalClear);
}

QComboBox *TvWallPoorCtrBar::newSelector()
{
    auto *box = new QComboBox(this);
    box->setFixedSize(50, 25);
    // Filled before the signals are connected: the first item added becomes current and would
    // otherwise reach matrixChanged while the selectors are still being built. Both selectors thus
    // start at 1.
    for (int n = 1; n <= kMaxSplit; ++n)
        box->addItem(QString::number(n));
    box->setStyleSheet(QStringLiteral(
        "QComboBox{ min-height:24px; border:1px solid #c9c8cd; }"
        "QComboBox::drop-down{ subcontrol-origin:margin; width:23px; border:1px solid #bbbbbb;"
        " border-left:none; }"
        "QComboBox::down-arrow{ image:url(:/common/down-arrow_hover); }"
        "QComboBox::down-arrow:hover, QComboBox::down-arrow:pressed{"
        " image:url(:/common/down-arrow); }"));
    // The item change comes first (a split when it changed), the pick second.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, box](int index) { matrixChanged(box, box->itemText(index)); });
    connect(box, QOverload<int>::of(&QComboBox::activated), this,
            &TvWallPoorCtrBar::onSlotActivedChanged);
    return box;
}

QPushButton *TvWallPoorCtrBar::splitButton(int n) const
{
    return n >= 1 && n <= m_splitButtons.size() ? m_splitButtons.at(n - 1) : nullptr;
}

// The editor first drops its joins on signalSplitChanged, then gets the new size. The selectors
// change one after the other, so going from 1 x 1 to 3 x 3 emits signalSplitWindow(3, 1) and then
// (3, 3). When n x n is already set, only signalSplitChanged goes out.
void TvWallPoorCtrBar::splitRequest(int n)
{
    emit signalSplitChanged();
    onSlotChangedSplitNum(n, n);
}

void TvWallPoorCtrBar::onSlotMatrixChanged(const QString &text)
{
    matrixChanged(qobject_cast<const QComboBox *>(sender()), text);
}

void TvWallPoorCtrBar::matrixChanged(const QComboBox *selector, const QString &text)
{
    int rows = 0;
    int cols = 0;
    // The changed selector's value comes from the signal, the other one's from its current text. A
    // null or foreign selector leaves 0 x 0, which fails the range check.
    if (selector && selector == m_rowBox) {
        rows = text.toInt();
        cols = selectorNumber(m_colBox);
    } else if (selector && selector == m_colBox) {
        cols = text.toInt();
        rows = selectorNumber(m_rowBox);
    }
    if (rows >= 1 && rows <= kMaxSplit && cols >= 1 && cols <= kMaxSplit) {
        emit signalSplitWindow(rows, cols);
        return;
    }
    qDebug() << "TvWallPoorCtrBar::onSlotMatrixChanged illegal split" << rows << cols;
}

void TvWallPoorCtrBar::onSlotActivedChanged(int)
{
    // Emitted even when the same item is picked again, so re-picking 4 resets the joined layout
    // without changing the split.
    emit signalSplitChanged();
}

void TvWallPoorCtrBar::onSlotChangedSplitNum(int row, int col)
{
    // setCurrentIndex emits nothing for the item already current.
    const Qt::MatchFlags exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    // A number outside 1 to 8 is not found, and that selector keeps its value while the other is
    // still set.
    const int rowIndex = m_rowBox->findText(QString::number(row), exact);
    if (rowIndex >= 0)
        m_rowBox->setCurrentIndex(rowIndex);
    const int colIndex = m_colBox->findText(QString::number(col), exact);
    if (colIndex >= 0)
        m_colBox->setCurrentIndex(colIndex);
}
