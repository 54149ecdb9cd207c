#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <cstdint>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The lock of the workstation: a padlock that can be dragged anywhere and unfolds on a click
// into a small form; it closes only for the logged-in user's name and password. Application
// modal, so every other window waits behind it.
class lockscreen : public QWidget
{
    Q_OBJECT

public:
    // A release sooner than this after the press is a click.
    static constexpr int64_t kClickMs = 200;

    explicit lockscreen(QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    QLineEdit *userEdit() const { return m_userEdit; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QPushButton *unlockButton() const { return m_unlockButton; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setFormVisible(bool visible);
    bool unlockAccepted() const;

    bool m_expanded = false;
    bool m_pressed = false;
    QPoint m_pressOffset;
    int64_t m_pressMs = 0;
    QPixmap m_shadow;
    QPixmap m_lock;
    QLabel *m_userLabel;
    QLabel *m_passwordLabel;
    QLineEdit *m_userEdit;
    QLineEdit *m_passwordEdit;
    QLabel *m_message;
    QPushButton *m_unlockButton;
    QGridLayout *m_layout;
};
