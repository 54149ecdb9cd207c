#include "LocalInfoWidget.h"

#include <QTableWidget>
#include <QVBoxLayout>

LocalInfoWidget::LocalInfoWidget(QWidget *parent) : QWidget(parent)
{
    m_table = new QTableWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

void LocalInfoWidget::clearTable()
{
    m_table->setRowCount(0);
}

void LocalInfoWidget::searchLocalFiles(const QVariant &cond)
{
    Q_UNUSED(cond);
    clearTable();
}

QString LocalInfoWidget::selectedFilePath() const
{
    const QTableWidgetItem *item = m_table->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void LocalInfoWidget::onSlotSaveRecord()
{
}

void LocalInfoWidget::onSlotDownloadRecord()
{
}
