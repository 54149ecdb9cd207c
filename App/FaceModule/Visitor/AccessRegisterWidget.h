#pragma once

#include "AccessDialogParts.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// "Manual pass register": why the operator lets a visitor through, and who the visitor is.
// What is entered is not stored; "Ok" releases the gate through the registration page.
class AccessRegisterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AccessRegisterWidget(QWidget *parent = nullptr);

    QComboBox *passReason() const { return m_passReason; }
    QTextEdit *memo() const { return m_memo; }
    QLineEdit *visitor() const { return m_visitor; }
    QLineEdit *employee() const { return m_employee; }
    QComboBox *certificate() const { return m_certificate; }
    QLineEdit *number() const { return m_number; }
    QLineEdit *company() const { return m_company; }
    QTextEdit *visitReason() const { return m_visitReason; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *okButton() const { return m_ok; }
    // The caption of a field, by its text ("Visitor:").
    QLabel *captionOf(const QString &text) const;

signals:
    void passSignal();

public slots:
    void cancelSlot();
    void okSlot();
    // 0 hides every field below the reason, 1 shows the memo, 2 the visitor's data.
    void currentIndexChangedSlot(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *addCaption(const QString &text, int x, int y, Qt::Alignment alignment);
    void place(QWidget *field, int x, int y, int width, int height);
    void showVisitorData(bool show);
    void showMemo(bool show);
    void resetForm();

    QComboBox *m_passReason;
    QTextEdit *m_memo;
    QLineEdit *m_visitor;
    QLineEdit *m_employee;
    QComboBox *m_certificate;
    QLineEdit *m_number;
    QLineEdit *m_company;
    QTextEdit *m_visitReason;
    QLabel *m_memoCaption;
    QList<QLabel *> m_visitorCaptions;
    QList<QWidget *> m_visitorFields;
    QPushButton *m_cancel;
    QPushButton *m_ok;
    accessdialog::Drag m_drag;
};
