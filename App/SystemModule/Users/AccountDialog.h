#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The frame both account editors share: a frameless 535 x 412 dialog with a soft shadow, a
// light title band with the caption, a close button that ends it rejected, a grid of labelled
// fields and a row of Save and Cancel. Dragged with the left button.
class AccountDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AccountDialog(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *closeButton() const { return m_closeButton; }

public slots:
    // Re-reads every text; the owning page forwards the main window's language change.
    virtual void translateLanguage() {}

protected:
    // A label right-aligned beside its entry, at the top of its cell.
    QLabel *addLabel(int row, int column = 0);
    static void styleEntry(QLineEdit *entry, int maxLength);
    void setCaption(const QString &text);
    // Puts the Save and Cancel row under the fields, over the given number of columns.
    void addButtonRow(int row, int columns);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    QGridLayout *m_grid;
    QLabel *m_caption;
    QPushButton *m_saveButton;
    QPushButton *m_cancelButton;

private:
    QPixmap m_shadow;
    QPushButton *m_closeButton;
    bool m_dragging = false;
    QPoint m_pressOffset;
};
