#pragma once

#include <QLabel>

class QPushButton;

// One picture slot of the search-by-picture strip: the picture file, scaled to the whole
// slot, a green frame while selected and a delete button under the mouse.
class ShortListLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ShortListLabel(QWidget *parent = nullptr);

    // A path that does not decode shows the placeholder person.
    void setPicturePath(const QString &path);
    QString picturePath() const { return m_path; }
    bool isSelected() const { return m_selected; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    void select();
    void deselect();

signals:
    void clicked();
    // An empty slot was clicked: its picture is to be chosen.
    void signalChangePicture();

public slots:
    void onSlotDeletePicture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_path;
    bool m_selected = false;
    QPushButton *m_deleteButton;
};
