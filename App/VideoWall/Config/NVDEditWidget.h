#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

// An editable cell of the managed node table: a label that turns into a line edit while its
// row is edited. A masked cell (the password) shows one bullet per character, edits with
// password echo and never carries its text in a tool tip; text() still gives the real text.
class NVDEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NVDEditWidget(QWidget *parent = nullptr);

    void setMasked(bool masked);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    QLabel *label() const { return m_label; }
    QLineEdit *edit() const { return m_edit; }

public slots:
    void onSlotChangedEdit(const QString &text);

private:
    void showText();

    QHBoxLayout *m_layout;
    QLabel *m_label;
    QLineEdit *m_edit;
    bool m_editing = false;
    bool m_masked = false;
    QString m_text;
};
