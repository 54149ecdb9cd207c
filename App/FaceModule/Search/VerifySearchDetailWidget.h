#pragma once

#include "FaceServerRecords.h"

#include <QWidget>

class QLabel;
class QPushButton;
class VerifyDetailListWidget;

// The "Compare detail" window of one compare-history record: the captured face beside the
// library face of one hit, its similarity, name and address, and the strip of hits.
class VerifySearchDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VerifySearchDetailWidget(QWidget *parent = nullptr);

    QString capturedPath() const { return m_capturedPath; }
    QString targetId() const { return m_targetId; }
    QString targetName() const { return m_name; }
    QString targetAddress() const { return m_address; }
    QString libraryPath() const { return m_libraryPath; }
    QLabel *capturedLabel() const { return m_capturedPicture; }
    QLabel *libraryLabel() const { return m_libraryPicture; }
    QLabel *similarityLabel() const { return m_similarity; }
    QLabel *nameLabel() const { return m_nameValue; }
    QLabel *addressLabel() const { return m_addressValue; }
    QPushButton *leftArrow() const { return m_left; }
    QPushButton *rightArrow() const { return m_right; }
    QPushButton *closeButton() const { return m_close; }
    VerifyDetailListWidget *strip() const { return m_strip; }

public slots:
    void onSlotLeftPicture();
    void onSlotRightPicture();
    // `serverHandle`: the login of the face server that delivered the record; the strip
    // fetches incomplete hits under it.
    void setData(QueryAlamrResult info, int serverHandle = 0);
    void onSlotShowPicture(FaceTargetInfo info);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    bool paintPicture(QLabel *label, const QString &path);

    QString m_capturedPath;
    QString m_targetId;
    QString m_name;
    QString m_address;
    QString m_libraryPath;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    QLabel *m_title;
    QPushButton *m_close;
    QPushButton *m_left;
    QPushButton *m_right;
    QLabel *m_panel;
    QLabel *m_capturedPicture;
    QLabel *m_libraryPicture;
    QLabel *m_similarity;
    QLabel *m_nameValue;
    QLabel *m_addressValue;
    VerifyDetailListWidget *m_strip;
};
