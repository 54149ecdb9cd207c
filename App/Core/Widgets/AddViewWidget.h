#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog that asks for the name of a new plan view. It only collects the name; the
// receiver of addNewPlanViewSignal() checks and saves it.
class AddViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AddViewWidget(QWidget *parent = nullptr);

    void setViewName(const QString &text);
    // The grid's window count; puts the keyboard focus into the name field.
    void setWindowCount(int count);
    int windowCount() const { return m_windowCount; }

signals:
    void addNewPlanViewSignal(QString name);

public slots:
    void saveViewSlot();
    void cancelSlot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_nameEdit;
    QPushButton *m_save;
    QPushButton *m_cancel;
    int m_windowCount = 4;
    bool m_dragging = false;
    QPoint m_windowPos;
    QPoint m_pressGlobal;
};
