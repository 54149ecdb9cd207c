/*
 * Declares the refusal dialog, whose two slots both close it, while okSlot() alone also emits
 * refuseSignal().
 */
#pragma once

#include "AccessDialogParts.h"

#include <QWidget>

class QPushButton;
class QTextEdit;

// "Refuse Pass": the operator types why a visitor is turned away. Nothing is stored.
class RefuseAccessWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RefuseAccessWidget(QWidget *parent = nullptr);

    QTextEdit *reason() const { return m_reason; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *okButton() const { return m_ok; }

signals:
    // Carries no text: a receiver reads it through reason() while the signal is being delivered.
    // Over a queued connection it would find the box already emptied.
    void refuseSignal();

public slots:
    void cancelSlot();
    void okSlot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTextEdit *m_reason;
    QPushButton *m_cancel;
    QPushButton *m_ok;
    accessdialog::Drag m_drag;
};
