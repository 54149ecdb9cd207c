/*
 * Wraps a check box in a cell widget that tells its listeners which cell was clicked. The row
 * index is derived from the label, and clicks alone, not setCheckState(), raise the two signals.
 */
#include "VexCheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>

// A label of "7" gives row 6; a label that is no number gives -1, because toInt() then returns 0.
VexCheckBox::VexCheckBox(const QString &text, QWidget *parent, int columnIndex)
    : QWidget(parent), m_box(new QCheckBox(text, this)), m_row(text.toInt() - 1),
      m_columnIndex(columnIndex)
{
    m_box->setFixedSize(48, 16);
    m_box->setFocusPolicy(Qt::NoFocus);
    m_box->setStyleSheet(QStringLiteral(
        "QCheckBox{background:transparent;}"
        "QCheckBox::indicator{width:15px;height:15px;}"
        "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
        "QCheckBox::indicator:indeterminate{image:url(:/common/checkbox_indeterm);}"
        "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_box, 0, Qt::AlignCenter);
    connect(m_box, &QCheckBox::clicked, this, &VexCheckBox::stateChangedSlot);
}

Qt::CheckState VexCheckBox::checkState() const
{
    return m_box->checkState();
}

void VexCheckBox::setCheckState(Qt::CheckState state)
{
    m_box->setCheckState(state);
}

QString VexCheckBox::text() const
{
    return m_box->text();
}

void VexCheckBox::stateChangedSlot(bool checked)
{
    // With the page's connections, the header is updated before the row is selected.
    emit stateChanged(m_columnIndex, checked ? Qt::Checked : Qt::Unchecked);
    emit rowSelected(m_row);
}
