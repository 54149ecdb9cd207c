#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TickTimer;

// The one modal message box of the program. Callers go through showMessage() only.
class NMessageBox : public QDialog
{
    Q_OBJECT

public:
    // Button and result codes; the first three are QMessageBox's standard buttons.
    enum Code {
        Ok = 0x400,
        Yes = 0x4000,
        No = 0x10000,
        LinkedInfo = 0x10000000, // mask: show the check box; result: it was ticked
    };

    // Runs a box and returns the pressed button's code (Ok when it closed without one), or-ed
    // with LinkedInfo when the check box was ticked. A time-out above 0 closes it by itself.
    static int showMessage(const QString &text, int mask = Ok, const QString &title = QString(),
                           int timeoutMs = 0);

    // For tests: when set, showMessage() hands its arguments to the hook and returns the
    // hook's code without opening a box. Unset in the program.
    using TestHook = std::function<int(const QString &text, int mask, const QString &title,
                                       int timeoutMs)>;
    static void setTestHook(TestHook hook);

    explicit NMessageBox(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onSlotTimeoutToCloseMeFunc();

private:
    void addButton(int code, const QString &text);
    void startTimeout(int timeoutMs);

    int m_result = Ok;
    bool m_pressed = false;
    QPoint m_pressOffset;
    QLabel *m_title;
    QLabel *m_text;
    QCheckBox *m_linkCheckBox;
    QVBoxLayout *m_mainLayout;
    QHBoxLayout *m_buttonLayout;
    TickTimer *m_timer = nullptr;
    int64_t m_deadlineMs = 0;
};
