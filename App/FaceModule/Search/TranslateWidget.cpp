/*
 * Holds one compare record in a table cell and shows it as a picture or as a button, both of which
 * are built while the mode hides one. The picture is painted from the capture file through an
 * event filter on the label. A click on the button completes the cell's own record first and then
 * emits it with the row number, which the table must keep current through setRow.
 */
#include "TranslateWidget.h"

#include "FaceSearchRules.h"

#include "Database/StoreCommon.h"
#include "FaceServerRecords.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstring>

TranslateWidget::TranslateWidget(Mode mode, const QueryAlamrResult &record, int serverHandle,
                                 QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_record(new QueryAlamrResult)
    , m_serverHandle(serverHandle)
    , m_label(new QLabel(this))
    , m_button(new QPushButton(tr("detail"), this))
{
    std::memset(m_record.get(), 0, sizeof(QueryAlamrResult));
    std::memcpy(m_record.get(), &record, sizeof(QueryAlamrResult));
    m_label->setFixedSize(120, 76);
    m_button->setFixedSize(72, 24);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    m_label->setVisible(mode == PictureMode);
    m_button->setVisible(mode == ButtonMode);
    m_label->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, &TranslateWidget::onSlotClickedDetailFunc);
}

TranslateWidget::~TranslateWidget() = default;

void TranslateWidget::onSlotClickedDetailFunc()
{
    // The server is asked on this thread: the cursor says the button waits for it.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    facesearch::completeForDetail(*m_record, m_serverHandle);
    QApplication::restoreOverrideCursor();
    // The pointer refers to the record owned by this cell, so it is valid just as long as the cell
    // exists.
    emit signalClickedRowDetail(m_record.get(), m_row);
}

bool TranslateWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Paint) {
        // An unreadable or empty capture path leaves the event to the label, which then paints
        // itself. A readable picture is stretched to the label's 120 x 76, whatever its
        // proportions.
        const QImage picture(store::fieldText(m_record->capture_path));
        if (!picture.isNull()) {
            QPainter painter(m_label);
            painter.drawImage(m_label->rect(), picture);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
