/*
 * Turns face captures into compare requests and the replies into a shown person, a stored visit
 * and an opened gate. dispatch shows a capture, extracts its feature and sends it if no compare is
 * outstanding; receiveSignalSlot later recognises the reply by the address of that feature array
 * and passes it to handleReply. A request that waits too long moves from m_request to m_expired,
 * where its array stays allocated until its reply arrives or the page is destroyed. Replies and
 * the operator's button both open the gate through releaseGate, whose timer ends in TurnOff.
 */
#include "VisitorRegisterWidget.h"

#include "AccessOperatorWidget.h"
#include "MatchResultWidget.h"
#include "VisitorCaptureWidget.h"
#include "VisitorGateRules.h"
#include "VisitorRegisterListWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "GlobalDataCenter.h"
#include "Managers/MessageCenter.h"
#include "Records/PersonDBInfo.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QImage>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>
#include <new>

namespace {

const char kMatchPicture[] = ":/vistor/match";
const char kGateDeviceProperty[] = "gateDevice";

bool isFaceCapture(int alarmType)
{
    return alarmType == 52 || alarmType == 151 || alarmType == 153;
}

QSplitter *splitter(Qt::Orientation orientation, QWidget *parent)
{
    auto *split = new QSplitter(orientation, parent);
    split->setHandleWidth(1);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: #dce4eb }"));
    split->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return split;
}

} // namespace

VisitorRegisterWidget::VisitorRegisterWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background-color:white;"));
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    // Fills m_layout through the reference. The value decides on the registration below, and 0
    // makes dispatch and receiveSignalSlot return at once.
    settings->sysLayout(m_layout);

    m_list = new VisitorRegisterListWidget(this);
    m_list->resize(232, 300);
    m_capture = new VisitorCaptureWidget(this);
    m_capture->setFixedWidth(430);
    m_capture->setInfo(QString(), QString());
    m_match = new MatchResultWidget(this);
    m_operator = new AccessOperatorWidget(this);
    m_operator->setFixedHeight(150);
    // The operator bar is hidden only for the value 1; if the setting leaves this 0, the bar
    // shows.
    int passTip = 0;
    settings->passTip(passTip);
    m_operator->setVisible(passTip != 1);

    // Three nested splitters: capture beside match, the operator bar below them, and the list to
    // the left of both. Adding a widget to a splitter also makes the splitter its parent.
    QSplitter *panels = splitter(Qt::Horizontal, this);
    panels->addWidget(m_capture);
    panels->addWidget(m_match);
    panels->setStretchFactor(0, 1);
    panels->setStretchFactor(1, 4);
    QSplitter *column = splitter(Qt::Vertical, this);
    column->addWidget(panels);
    column->addWidget(m_operator);
    column->setStretchFactor(0, 5);
    column->setStretchFactor(1, 1);
    QSplitter *page = splitter(Qt::Horizontal, this);
    page->addWidget(m_list);
    page->addWidget(column);
    page->setStretchFactor(0, 1);
    page->setStretchFactor(1, 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(5);
    layout->addWidget(page);

    // The gate registers only in the visitor layout; in any other it never sees a face.
    if (m_layout == 1) {
        MessageCenter::instance()->addDispatcher(this);
        m_registered = true;
    }
    // Connected in every layout, unlike the registration above; receiveSignalSlot does its own
    // layout test.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &VisitorRegisterWidget::receiveSignalSlot);
    connect(m_operator, &AccessOperatorWidget::passSignal, this,
            &VisitorRegisterWidget::passSlot);
}

VisitorRegisterWidget::~VisitorRegisterWidget()
{
    // The engine reads a request's array when it takes the request from its queue, long
    // before the pages go at shutdown.
    delete[] m_request;
    for (float *feature : qAsConst(m_expired))
        delete[] feature;
}

// The capture is shown and listed before any extraction, so the operator sees the face even when
// the extraction fails or another compare is still running.
void VisitorRegisterWidget::dispatch(DEVICENOTICE *notice)
{
    if (m_layout == 0 || !notice || !isFaceCapture(notice->code))
        return;
    const QString time = visitorgate::captureTimeText(lumora::clock().localNow());
    m_capture->setInfo(time, tr("Go out"));

    CCommon *facade = CCommon::instance();
    const int length = facade->FaceCompareReserved();
    // No feature length, no extraction: the engine writes `length` floats into the array.
    std::unique_ptr<float[]> feature(length > 0 ? new (std::nothrow) float[length]() : nullptr);
    // Stays 0 when no extraction runs, and then no request is sent.
    int extracted = 0;
    // Picture bytes in the notice take precedence over its path.
    if (notice->pictureData && notice->pictureSize > 0) {
        m_capture->setPictureData(notice->pictureData, notice->pictureSize);
        m_list->addFromData(time, notice->pictureData, notice->pictureSize);
        // The extraction is handed raw pixels, so they are brought to one known layout of three
        // bytes a pixel. Converting a null image gives a null image again.
        const QImage image = visitorgate::decodeJpeg(notice->pictureData, notice->pictureSize)
                                 .convertToFormat(QImage::Format_RGB888);
        // Bytes that do not decode leave no pixels to hand over: the extraction failed.
        if (feature && !image.isNull()) {
            extracted = facade->CompareFacePicture(
                nullptr, reinterpret_cast<const char *>(image.constBits()), 0, 0,
                image.width(), image.height(), int(image.sizeInBytes()), feature.get());
        }
    } else {
        m_capture->setPicturePath(notice->picturePath);
        m_list->addFromPath(time, notice->picturePath);
        // Loaded here for its width and height only: the call below passes the path and a null
        // pixel pointer.
        QImage image;
        if (feature && image.load(notice->picturePath))
            extracted = facade->CompareFacePicture(notice->picturePath.toUtf8().constData(),
                                                   nullptr, 0, 0, image.width(),
                                                   image.height(), 0, feature.get());
    }

    // Runs before the test of m_request, so a compare that has timed out makes room for this very
    // capture.
    expireCompare();
    // While a compare is outstanding the new feature is dropped, not queued; the unique_ptr frees
    // it on this return.
    if (!feature || extracted != 1 || m_request)
        return;
    // Ownership passes to m_request, because the array must outlive this call. Its address goes
    // out twice, as the data to compare and as the value that identifies the reply.
    m_request = feature.release();
    m_requestSentMs = lumora::clock().monotonicMs();
    facade->IdentifyFace(notice->deviceId.toInt(), m_request, extracted, 0,
                         reinterpret_cast<intptr_t>(m_request));
}

void VisitorRegisterWidget::receiveSignalSlot(void *p)
{
    if (m_layout == 0 || !p)
        return;
    auto *notice = static_cast<DEVICENOTICE *>(p);
    // Holds the notice while it is handled. Each path from here on must reach the Release at the
    // end; the returns above come before the reference is taken.
    notice->AddRef();
    if (notice->type == LOT_FaceLib_Compare && notice->requestValue != 0) {
        // Expiring first means a reply that arrives after the timeout is found among the expired
        // ones and no longer opens the gate, even if no capture came in between.
        expireCompare();
        const intptr_t value = notice->requestValue;
        // An address is a usable key because arrays stay allocated while their replies are
        // awaited, so a newer request cannot get the address of an older one.
        if (m_request && value == reinterpret_cast<intptr_t>(m_request)) {
            handleReply(*notice);
            // Must follow handleReply, which still reads the ids and scores from these arrays.
            freeReplyArrays(*notice);
            delete[] m_request;
            m_request = nullptr;
        } else {
            // A value found neither here nor in m_request belongs to another requester, so its
            // arrays are left alone.
            for (int i = 0; i < m_expired.size(); ++i) {
                if (value != reinterpret_cast<intptr_t>(m_expired.at(i)))
                    continue;
                // Too late to count: only what belongs to the page is freed.
                freeReplyArrays(*notice);
                delete[] m_expired.takeAt(i);
                break;
            }
        }
    }
    notice->Release();
}

void VisitorRegisterWidget::handleReply(const DEVICENOTICE &reply)
{
    const auto *personIds = static_cast<const int32_t *>(reply.data2);
    const auto *scores = static_cast<const int32_t *>(reply.data3);
    // A missing id or score array counts as no candidates, whatever count the reply carries.
    const int count = personIds && scores ? reply.value2 : 0;
    if (count <= 0) {
        showNobody(tr("No pass,please manually release!"));
        return;
    }
    const visitorgate::Candidate best = visitorgate::bestCandidate(count, personIds, scores);
    m_store.openDatabase();
    auto person = std::make_unique<PersonDBInfo>();
    const bool found = m_store.getPersonById(*person, best.personId);
    // An id without a stored person and a candidate that fails the match test end alike: nobody is
    // shown, no visit is written and the gate stays shut.
    if (!found || !visitorgate::isMatch(best)) {
        showNobody(tr("No record was found!"));
        m_store.closeDatabase();
        return;
    }
    m_match->showPerson(*person);
    m_match->setSimilarityText(tr("similarity:%%1").arg(best.score));
    m_match->setPicture(store::fieldText(person->picturePath));
    // Being blacklisted changes the text and keeps the gate shut, but the visit is written either
    // way.
    const bool blacklisted = person->org == visitorgate::kBlacklistOrg;
    m_match->setResultText(blacklisted ? tr("BLACK!") : tr("Audit through, please release!"));
    m_store.addVisitor(visitorgate::visitRecord(*person, lumora::clock().localNow()));
    m_store.closeDatabase();
    // The reply's value1 is only the fallback device; releaseGate prefers a configured gate.
    if (!blacklisted)
        releaseGate(reply.value1);
}

// Clears the previous person first, so an earlier guest's details do not stay beside the new
// message.
void VisitorRegisterWidget::showNobody(const QString &text)
{
    m_match->clearPerson();
    m_match->setPicture(QLatin1String(kMatchPicture));
    m_match->setResultText(text);
}

void VisitorRegisterWidget::passSlot()
{
    // Without a gate device the manual release has nothing to open.
    const int gate = CCommon::instance()->GetGateDeviceId();
    if (gate != 0)
        releaseGate(gate);
}

void VisitorRegisterWidget::releaseGate(int deviceId)
{
    // Without a gate device, the camera that saw the face drives the gate.
    const int gate = CCommon::instance()->GetGateDeviceId();
    const int target = gate != 0 ? gate : deviceId;
    // With neither a gate nor a usable device id nothing is switched and no timer starts.
    if (target <= 0)
        return;
    CCommon::instance()->ControlAlarmOutput(visitorgate::kGateOutput, 1, target);
    auto *timer = new TickTimer(this);
    // The timer carries the device it has to switch off, so a gate setting changed while the gate
    // is open does not send the off command elsewhere.
    timer->setProperty(kGateDeviceProperty, target);
    timer->setSingleShot(true);
    connect(timer, &TickTimer::timeout, this, &VisitorRegisterWidget::TurnOff);
    timer->start(visitorgate::kGateOpenMs);
}

void VisitorRegisterWidget::TurnOff()
{
    // sender() is the timer only when its signal made the call. A direct call gets null here and
    // falls back to the configured gate.
    auto *timer = qobject_cast<TickTimer *>(sender());
    const int target = timer ? timer->property(kGateDeviceProperty).toInt()
                             : CCommon::instance()->GetGateDeviceId();
    // Deleted later, not at once, because the timer is still emitting the signal that runs this
    // slot.
    if (timer)
        timer->deleteLater();
    if (target > 0)
        CCommon::instance()->ControlAlarmOutput(visitorgate::kGateOutput, 0, target);
}

void VisitorRegisterWidget::expireCompare()
{
    // Does nothing without a request or before the limit. The monotonic clock keeps the wait
    // independent of changes to the system time.
    if (!m_request
        || lumora::clock().monotonicMs() - m_requestSentMs < visitorgate::kCompareTimeoutMs)
        return;
    qDebug() << "----VisitorRegisterWidget::expireCompare----"
             << "no compare reply within 10 s; the next capture is compared";
    // The array is parked, not freed; clearing m_request is what lets dispatch send the next
    // compare.
    m_expired.append(m_request);
    m_request = nullptr;
}

// Call once per reply, and only for replies to this page's own requests. A null array is allowed,
// since delete[] ignores it.
void VisitorRegisterWidget::freeReplyArrays(const DEVICENOTICE &reply)
{
    // The engine makes both with new int32_t[]; the notice never frees them.
    delete[] static_cast<int32_t *>(reply.data2);
    delete[] static_cast<int32_t *>(reply.data3);
}
