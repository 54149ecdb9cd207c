/*
 * Shows the hits of one record as a row of thumbnails and reports the chosen one. setRecord stores
 * the record and starts a short timer; when that fires, the hits are completed from the server and
 * the first is selected. Selection enlarges a thumbnail and emits its hit. The thumbnails are
 * plain labels, whose clicks and painting are handled in this widget's event filter.
 */
#include "VerifyDetailListWidget.h"

#include "FaceSearchRules.h"

#include "Database/StoreCommon.h"
#include "Widgets/TickTimer.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cstring>

namespace {

const QColor kStripGrey(0xdc, 0xdc, 0xdc);
const QSize kThumbSize(95, 110);
const QSize kCurrentSize(100, 115);

} // namespace

VerifyDetailListWidget::VerifyDetailListWidget(QWidget *parent)
    : QWidget(parent)
    , m_record(new QueryAlamrResult)
    , m_refreshTimer(new TickTimer(this))
{
    std::memset(m_record.get(), 0, sizeof(QueryAlamrResult));
    setFixedHeight(135);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    for (int i = 0; i < kThumbCount; ++i) {
        auto *thumb = new QLabel(this);
        thumb->setFixedSize(kThumbSize);
        thumb->setStyleSheet(QStringLiteral("QLabel{background:#dcdcdc;}"));
        thumb->installEventFilter(this);
        layout->addWidget(thumb);
        m_thumbs.append(thumb);
    }
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(facesearch::kInsertDelayMs);
    connect(m_refreshTimer, &TickTimer::timeout, this,
            &VerifyDetailListWidget::onSlotRefreshAlarmPicture);
}

VerifyDetailListWidget::~VerifyDetailListWidget() = default;

void VerifyDetailListWidget::setRecord(const QueryAlamrResult &record, int serverHandle)
{
    std::memcpy(m_record.get(), &record, sizeof(QueryAlamrResult));
    m_serverHandle = serverHandle;
    // The server is asked from the timer, not here, so the caller can finish showing its window
    // before the blocking request begins.
    m_refreshTimer->start();
}

void VerifyDetailListWidget::onSlotRefreshAlarmPicture()
{
    // A record without hits selects nothing and emits no signal, so the receiver hears nothing
    // about it.
    if (facesearch::hitCount(*m_record) <= 0)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    facesearch::completeForStrip(*m_record, m_serverHandle);
    QApplication::restoreOverrideCursor();
    // Selection has to follow completion, since the signal carries the hit as it is at that
    // moment.
    selectTarget(0);
    update();
}

void VerifyDetailListWidget::selectTarget(int index)
{
    // Five labels exist whatever the record holds: with two hits, a click on the third thumbnail
    // is ignored.
    if (index < 0 || index >= kThumbCount || index >= facesearch::hitCount(*m_record))
        return;
    // Resetting all sizes first saves tracking which thumbnail was enlarged before.
    for (QLabel *thumb : qAsConst(m_thumbs))
        thumb->setFixedSize(kThumbSize);
    m_current = index;
    m_thumbs[index]->setFixedSize(kCurrentSize);
    m_thumbs[index]->update();
    emit signalPicChanged(m_record->targets[index]);
}

void VerifyDetailListWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kStripGrey);
}

bool VerifyDetailListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The cast pointer is just compared with the stored labels, so it does no harm when another
    // object is watched.
    const int index = m_thumbs.indexOf(static_cast<QLabel *>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        selectTarget(index);
        return true;
    }
    if (event->type() == QEvent::Paint) {
        if (index < facesearch::hitCount(*m_record)) {
            const QImage picture(store::fieldText(m_record->targets[index].szTargetPath));
            if (!picture.isNull()) {
                QPainter painter(m_thumbs[index]);
                painter.drawImage(m_thumbs[index]->rect(), picture);
            }
        }
        // The event is consumed even without a picture, so the label's own painting does not run
        // for any thumbnail.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
