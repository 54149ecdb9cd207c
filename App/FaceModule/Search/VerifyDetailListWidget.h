#pragma once

#include "FaceServerRecords.h"

#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;
class TickTimer;

// The hit strip of the compare detail: up to five thumbnails of one record's library faces,
// the current one larger. Before the first hit is shown it fetches every incomplete hit from
// the face server.
class VerifyDetailListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kThumbCount = 5;

    explicit VerifyDetailListWidget(QWidget *parent = nullptr);
    ~VerifyDetailListWidget() override;

    // Copies the record and completes it 100 ms later; `serverHandle` is the login of the
    // face server that delivered it.
    void setRecord(const QueryAlamrResult &record, int serverHandle);
    void selectTarget(int index);
    int currentIndex() const { return m_current; }
    const QueryAlamrResult &record() const { return *m_record; }
    QLabel *thumbnail(int index) const { return m_thumbs.at(index); }
    TickTimer *refreshTimer() const { return m_refreshTimer; }

signals:
    void signalPicChanged(FaceTargetInfo info);

private slots:
    void onSlotRefreshAlarmPicture();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QueryAlamrResult> m_record;
    int m_serverHandle = 0;
    int m_current = 0;
    QVector<QLabel *> m_thumbs;
    TickTimer *m_refreshTimer;
};
