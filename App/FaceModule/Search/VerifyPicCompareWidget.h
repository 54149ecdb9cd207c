#pragma once

#include <QByteArray>
#include <QVector>
#include <QWidget>

#include <deque>
#include <memory>

class FaceSearchWaitDialog;
class MyPushButton;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class ShortListLabel;
class VerifyResultItemDelegate;
struct FaceTargetInfo;

// The "picture" tab of the face search window: up to eight face pictures, one of them asked
// of a face server (request 906), the hits at or above the threshold as cards four a row.
class VerifyPicCompareWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlotCount = 8;

    explicit VerifyPicCompareWidget(QWidget *parent = nullptr);
    ~VerifyPicCompareWidget() override;

    ShortListLabel *slotAt(int index) const { return m_slots.at(index); }
    ShortListLabel *selectedSlot() const { return m_selected; }
    QPushButton *uploadButton() const { return m_uploadButton; }
    QComboBox *serverCombo() const { return m_serverCombo; }
    QSpinBox *thresholdBox() const { return m_thresholdBox; }
    MyPushButton *searchButton() const { return m_searchButton; }
    QListWidget *resultList() const { return m_resultList; }
    FaceSearchWaitDialog *waitDialog() const { return m_waitDialog; }
    // The bytes of the picture last read for a search; empty when none is held.
    QByteArray pictureBytes() const;
    // Pictures posted whose reply has not come yet (the engine still reads them).
    int picturesInFlight() const { return int(m_inFlight.size()); }

signals:
    void signalToCloseWait();

public slots:
    void onSlotPictureSearchFunc();
    void onSlotUploadFunc();
    void onSlotChangeFunc();
    void onSlotUnSelectedFunc();
    void onSlotTimeoutWait();

private slots:
    void onSlotReceiveMessage(void *p);
    void onSlotRefeshCompareServerList();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using Picture = std::shared_ptr<QByteArray>;

    void buildLayout();
    void fillResultList(const QVector<FaceTargetInfo> &hits);
    void applyItemSizes();
    // Reads the selected slot's file into a new buffer; keeps the old one when it does not open.
    void readSelectedPicture();

    QVector<ShortListLabel *> m_slots;
    ShortListLabel *m_selected = nullptr;
    Picture m_picture;
    int m_pictureSize = 0;
    // Kept alive until their replies come, in posting order.
    std::deque<Picture> m_inFlight;
    QPushButton *m_uploadButton;
    QComboBox *m_serverCombo;
    QSpinBox *m_thresholdBox;
    MyPushButton *m_searchButton;
    QListWidget *m_resultList;
    VerifyResultItemDelegate *m_delegate;
    FaceSearchWaitDialog *m_waitDialog;
};
