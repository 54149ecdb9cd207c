#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A table cell with a small picture button and a label: in delete mode a click asks to delete
// its bind id, otherwise to add a row.
class DeleteButton : public QWidget
{
    Q_OBJECT

public:
    explicit DeleteButton(QWidget *parent = nullptr);

    void setBindId(int bindId) { m_bindId = bindId; }
    int bindId() const { return m_bindId; }
    void setDeleteMode(bool deleteMode) { m_deleteMode = deleteMode; }
    bool deleteMode() const { return m_deleteMode; }
    void setIconPath(const QString &path);
    // An empty text hides the label for good.
    void setText(const QString &text);
    QString text() const;
    QPushButton *button() const { return m_button; }
    QLabel *label() const { return m_label; }

signals:
    void delBindData(int bindId);
    void addClicked();

public slots:
    void del_buttonClicked();

private:
    bool m_deleteMode = true;
    int m_bindId = 0;
    QPushButton *m_button;
    QLabel *m_label;
};
