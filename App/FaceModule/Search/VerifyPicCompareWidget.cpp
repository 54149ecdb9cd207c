/*
 * Searches a face server by picture: the user fills a strip of slots, clicks one, and the hits
 * come back as cards. onSlotUnSelectedFunc records the clicked slot, onSlotPictureSearchFunc reads
 * its file and posts the bytes through CCommon, and the reply arrives later as a device notice in
 * onSlotReceiveMessage, which hands the hits to fillResultList. The engine is given a bare pointer
 * to the bytes, so every posted buffer is also held in m_inFlight and released one per reply,
 * oldest first. Each card carries its person record under Qt::UserRole, where the item delegate
 * picks it up.
 */
#include "VerifyPicCompareWidget.h"

#include "FaceFileDialogs.h"
#include "FaceMatchIntake.h"
#include "FaceSearchRules.h"
#include "FaceSearchWaitDialog.h"
#include "ShortListLabel.h"
#include "VerifyResultItemDelegate.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "FaceServerRecords.h"
#include "Managers/FaceCompareDataManager.h"
#include "Records/VerifyAlarmInfo.h"
#include "Records/VerifyServerInfo.h"
#include "Widgets/MyPushButton.h"
#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace {

const char kImageFilter[] = "Image Files(*.bmp *.jpg *.png)";

// Takes a reference for the handler's whole run.
struct NoticeRef
{
    // The pointer must not be null. Keep this a plain local: a copy would call Release a second
    // time without an AddRef of its own.
    explicit NoticeRef(DEVICENOTICE *notice) : notice(notice) { notice->AddRef(); }
    ~NoticeRef() { notice->Release(); }
    DEVICENOTICE *notice;
};

} // namespace

// The slots are created first, since buildLayout and the connect loop both walk m_slots.
VerifyPicCompareWidget::VerifyPicCompareWidget(QWidget *parent)
    : QWidget(parent)
    , m_uploadButton(new QPushButton(this))
    , m_serverCombo(new QComboBox(this))
    , m_thresholdBox(new QSpinBox(this))
    , m_searchButton(new MyPushButton(this))
    , m_resultList(new QListWidget(this))
    , m_delegate(new VerifyResultItemDelegate)
    , m_waitDialog(new FaceSearchWaitDialog(this))
{
    for (int i = 0; i < kSlotCount; ++i)
        m_slots.append(new ShortListLabel(this));
    m_uploadButton->setFixedSize(20, 40);
    m_uploadButton->setToolTip(tr("upload"));
    m_uploadButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/common/upload);}"
        "QPushButton:hover{border-image:url(:/common/upload_hover);}"));
    m_serverCombo->setFixedSize(100, 24);
    m_thresholdBox->setFixedSize(100, 24);
    // A single spin box step short of 100, so a perfect match can always pass the threshold.
    m_thresholdBox->setRange(0, 99);
    m_thresholdBox->setValue(85);
    m_searchButton->setFixedSize(120, 48);
    m_searchButton->setText(tr("search"));
    m_searchButton->setIconName(QStringLiteral(":/common/search"));
    m_resultList->setViewMode(QListView::IconMode);
    m_resultList->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag the cards around; Static pins them, and Adjust
    // lays them out again when the list changes size.
    m_resultList->setMovement(QListView::Static);
    m_resultList->setSpacing(0);
    m_resultList->setItemDelegate(m_delegate);
    m_resultList->setMouseTracking(true);
    // Four cards of a quarter width less 4 fit beside a scroll bar of 8 px.
    m_resultList->setFrameShape(QFrame::NoFrame);
    m_resultList->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:8px;background:#f2f7fc;margin:0;}"
        "QScrollBar::handle:vertical{background:#c8d2dc;min-height:20px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    buildLayout();

    connect(m_uploadButton, &QPushButton::clicked, this, &VerifyPicCompareWidget::onSlotUploadFunc);
    for (ShortListLabel *slot : qAsConst(m_slots)) {
        connect(slot, &ShortListLabel::clicked, this,
                &VerifyPicCompareWidget::onSlotUnSelectedFunc);
        connect(slot, &ShortListLabel::signalChangePicture, this,
                &VerifyPicCompareWidget::onSlotChangeFunc);
    }
    connect(m_searchButton, &MyPushButton::clicked, this,
            &VerifyPicCompareWidget::onSlotPictureSearchFunc);
    // The reply handler and onSlotTimeoutWait both close the wait dialog through this signal.
    connect(this, &VerifyPicCompareWidget::signalToCloseWait, m_waitDialog, &QDialog::close);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &VerifyPicCompareWidget::onSlotReceiveMessage);
    connect(CCommon::instance(), &CCommon::signalRefreshVerifyServer, this,
            &VerifyPicCompareWidget::onSlotRefeshCompareServerList);
    connect(FaceCompareDataManager::instance(), &FaceCompareDataManager::signalLibraryOk, this,
            &VerifyPicCompareWidget::onSlotRefeshCompareServerList);
    // Fills the combo once by hand; after that the two refresh signals above keep it current.
    onSlotRefeshCompareServerList();
}

// The delegate was made without a parent and a view does not take ownership of the delegate set on
// it, so it is deleted here.
VerifyPicCompareWidget::~VerifyPicCompareWidget()
{
    delete m_delegate;
}

void VerifyPicCompareWidget::buildLayout()
{
    setStyleSheet(QStringLiteral("QWidget{font-size:12px;color:#434343;}"));
    auto *caption = new QLabel(tr("picture:"), this);
    caption->setFixedSize(67, 20);
    caption->setStyleSheet(
        QStringLiteral("QLabel{background:#c0e7ff;border-left:2px solid #0782ed;}"));

    auto *strip = new QWidget(this);
    // The id selector confines the grey to the strip itself; a bare QWidget rule would also reach
    // the button and the slots inside it.
    strip->setObjectName(QStringLiteral("pictureStrip"));
    strip->setFixedHeight(130);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("QWidget#pictureStrip{background:#d8dfe6;}"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->addSpacing(20);
    stripLayout->addWidget(m_uploadButton);
    for (ShortListLabel *slot : qAsConst(m_slots)) {
        slot->setFixedSize(95, 110);
        slot->setAlignment(Qt::AlignCenter);
        slot->setStyleSheet(QStringLiteral("QLabel{border:1px solid #dce4eb;}"));
        stripLayout->addWidget(slot);
    }

    auto *conditions = new QVBoxLayout;
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(tr("server:"), this));
    serverRow->addWidget(m_serverCombo);
    auto *thresholdRow = new QHBoxLayout;
    thresholdRow->addWidget(new QLabel(tr("threshold:"), this));
    thresholdRow->addWidget(m_thresholdBox);
    conditions->addLayout(serverRow);
    conditions->addLayout(thresholdRow);
    conditions->addWidget(m_searchButton, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->addWidget(strip, 1);
    row->addSpacing(40);
    row->addLayout(conditions);
    row->addSpacing(40);

    auto *header = new QLabel(tr("compare result"), this);
    header->setFixedHeight(37);
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("QLabel{background:#ecf5f6;}"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(caption);
    layout->addLayout(row);
    layout->addWidget(header);
    layout->setSpacing(0);
    // Index 2 is the header at this point (caption 0, row 1), so the 10 pixels land between the
    // picture row and the header.
    layout->insertSpacing(2, 10);
    layout->addWidget(m_resultList, 1);
}

// Both tests are needed: choosing another slot sets m_pictureSize to 0 but leaves the old buffer
// in m_picture.
QByteArray VerifyPicCompareWidget::pictureBytes() const
{
    if (!m_picture || m_pictureSize <= 0)
        return QByteArray();
    return *m_picture;
}

void VerifyPicCompareWidget::onSlotRefeshCompareServerList()
{
    facesearch::fillServerCombo(m_serverCombo);
}

// A cancelled dialog leaves the strip as it was. Otherwise every slot is emptied first, so three
// files leave slots four to eight blank, and files past the eighth are ignored.
void VerifyPicCompareWidget::onSlotUploadFunc()
{
    const QStringList files = facefiles::chooseFiles(QLatin1String(kImageFilter));
    if (files.isEmpty())
        return;
    for (ShortListLabel *slot : qAsConst(m_slots))
        slot->setPicturePath(QString());
    for (int i = 0; i < files.size() && i < kSlotCount; ++i)
        m_slots[i]->setPicturePath(files.at(i));
    m_slots.first()->select();
}

void VerifyPicCompareWidget::onSlotChangeFunc()
{
    // The signal's sender tells which slot is meant; a direct call has no sender and does nothing.
    auto *slot = qobject_cast<ShortListLabel *>(sender());
    if (!slot)
        return;
    const QString file = facefiles::chooseFile(QLatin1String(kImageFilter));
    if (!file.isEmpty())
        slot->setPicturePath(file);
}

// Makes the clicked slot the selected one and deselects the others. The cards on show belong to
// the previous picture, so they go, and the zero size marks the held bytes as not belonging to
// this slot until the next search reads its file.
void VerifyPicCompareWidget::onSlotUnSelectedFunc()
{
    auto *slot = qobject_cast<ShortListLabel *>(sender());
    if (!slot)
        return;
    m_resultList->clear();
    m_selected = slot;
    m_pictureSize = 0;
    for (ShortListLabel *other : qAsConst(m_slots)) {
        if (other != slot)
            other->deselect();
    }
}

// Gives up waiting but leaves the picture in m_inFlight, because the engine may still be reading
// it. A new search can then be posted, which is how the queue comes to hold more than one.
void VerifyPicCompareWidget::onSlotTimeoutWait()
{
    if (m_waitDialog->isVisible())
        emit signalToCloseWait();
}

// Needs m_selected to be set. When the file does not open, a newly clicked slot still has size 0
// and the search stops, while a repeated search of the same slot goes on with the bytes read
// before.
void VerifyPicCompareWidget::readSelectedPicture()
{
    QFile file(m_selected->picturePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A picture still in flight lives on in m_inFlight.
    m_picture.reset();
    // The compare call takes the length as an int, hence the cap. After the read the size is set
    // again from what was really read, which may be less than the file size.
    m_pictureSize = int(qMin<qint64>(file.size(), INT_MAX));
    if (m_pictureSize > 0) {
        m_picture = std::make_shared<QByteArray>(file.read(m_pictureSize));
        m_pictureSize = m_picture->size();
    }
    file.close();
}

void VerifyPicCompareWidget::onSlotPictureSearchFunc()
{
    // Entry 0 does not count as a server, and an empty combo gives -1.
    if (m_serverCombo->currentIndex() <= 0) {
        NMessageBox::showMessage(tr("select a server,please!"), NMessageBox::Ok);
        return;
    }
    m_resultList->clear();
    // A visible wait dialog means a query is outstanding, so no second one is posted.
    if (m_waitDialog->isVisible())
        return;
    if (!m_selected) {
        NMessageBox::showMessage(tr("select a picture,please!"), NMessageBox::Ok);
        return;
    }
    readSelectedPicture();
    if (!m_picture || m_pictureSize <= 0) {
        NMessageBox::showMessage(tr("select a picture,please!"), NMessageBox::Ok);
        return;
    }
    const auto server = m_serverCombo->currentData().value<VerifyServerInfo>();
    int handle = 0;
    // Only Ready leads on to the post; Unaddressed ends the search without a message. The handle
    // filled in here names the server in the request.
    switch (facesearch::checkServer(server, &handle)) {
    case facesearch::ServerCheck::Unaddressed:
        return;
    case facesearch::ServerCheck::Offline:
        NMessageBox::showMessage(tr(facesearch::kOfflineText), NMessageBox::Ok);
        return;
    case facesearch::ServerCheck::Ready:
        break;
    }
    const int threshold = m_thresholdBox->text().toInt();
    // Queued before the call, so the buffer has its second owner by the time the engine sees the
    // pointer; a later search resets m_picture.
    m_inFlight.push_back(m_picture);
    const int posted = CCommon::instance()->ManuIntelCompare(
        threshold, m_picture->data(), m_pictureSize, QString::number(handle), 0, 0);
    if (posted < 0) {
        // Refused before it was posted: no reply will come for it.
        m_inFlight.pop_back();
        return;
    }
    m_waitDialog->showWaiting();
}

// The null test must come before NoticeRef, which dereferences the notice. Notices of other types
// are dropped, and the reference is released on that path too.
void VerifyPicCompareWidget::onSlotReceiveMessage(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    NoticeRef ref(notice);
    if (notice->type != LOT_FServer_IdentifyFace)
        return;
    emit signalToCloseWait();
    // The engine is done with the oldest posted picture.
    if (!m_inFlight.empty())
        m_inFlight.pop_front();
    // The count comes with the notice, so it is held between 0 and kMaxHits, and a notice without
    // items counts as 0 whatever it says.
    const int count = notice->targetItems ? qBound(0, notice->count, facesearch::kMaxHits) : 0;
    qDebug() << "----VerifyPicCompareWidget::onSlotReceiveMessage----" << count;
    QVector<FaceTargetInfo> hits;
    for (int i = 0; i < count; ++i) {
        FaceTargetInfo hit;
        // The items are one block of bytes, hit i starting at i times the record size; copying
        // each one out makes no demand on the block's alignment.
        std::memcpy(&hit, notice->targetItems + size_t(i) * sizeof(FaceTargetInfo), sizeof hit);
        hits.append(facesearch::boundedHit(hit));
    }
    fillResultList(hits);
    if (hits.isEmpty())
        NMessageBox::showMessage(tr("no result found!"), NMessageBox::Ok);
}

// Filters by the threshold now in the box, which may have changed since the post. At 85 a hit
// rated 85 gets a card and one rated 84 does not.
void VerifyPicCompareWidget::fillResultList(const QVector<FaceTargetInfo> &hits)
{
    m_resultList->clear();
    const int threshold = m_thresholdBox->text().toInt();
    for (const FaceTargetInfo &hit : hits) {
        if (hit.nRate < threshold)
            continue;
        // Passing the list as parent already appends the item.
        auto *item = new QListWidgetItem(m_resultList);
        item->setData(Qt::UserRole, QVariant::fromValue(facematch::personOf(hit)));
    }
    applyItemSizes();
}

void VerifyPicCompareWidget::applyItemSizes()
{
    // A list 800 wide gives cards of 196, so four take 784 and leave 16 for the scroll bar. The
    // height of 150 has to hold what the delegate draws, whose similarity band ends at 144.
    const QSize hint(m_resultList->width() / 4 - 4, 150);
    for (int i = 0; i < m_resultList->count(); ++i)
        m_resultList->item(i)->setSizeHint(hint);
}

void VerifyPicCompareWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyItemSizes();
}
