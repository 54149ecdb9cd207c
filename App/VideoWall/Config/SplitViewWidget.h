#pragma once

#include <QWidget>

class PlanViewIconWidget;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One card of the wall card list: a wall's name, thumbnail, enable box and its modify and
// delete buttons, or (kind -1) the new-wall card, which shows only its thumbnail.
class SplitViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SplitViewWidget(QWidget *parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    int wallId() const { return m_wallId; }
    void setWallId(int id) { m_wallId = id; }
    // Hides the name, the box and the buttons: the card shows only its thumbnail.
    void showThumbnailOnly();

    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *modifyButton() const { return m_modifyButton; }
    QCheckBox *enableBox() const { return m_enableBox; }
    QLabel *nameLabel() const { return m_nameLabel; }
    PlanViewIconWidget *thumbnail() const { return m_thumbnail; }
    QVBoxLayout *columnLayout() const { return m_column; }

signals:
    void signalclicked();
    void signalModify(int id);
    void signalTvWallEnable();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onEnableClicked(bool checked);
    void onModifyClicked();
    void onDeleteClicked();

    int m_kind = -1;
    bool m_pressed = false;
    int m_wallId = 0;
    QPushButton *m_deleteButton;
    QPushButton *m_modifyButton;
    QCheckBox *m_enableBox;
    QLabel *m_nameLabel;
    PlanViewIconWidget *m_thumbnail;
    QVBoxLayout *m_column;
    QHBoxLayout *m_topRow;
    QHBoxLayout *m_bottomRow;
};
