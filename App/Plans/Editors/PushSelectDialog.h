#pragma once

#include "Widgets/ShadowPop.h"

class QComboBox;
class QLayout;
class QPushButton;

// Base of the two push dialogs of one linked channel: a combo of registered targets, "Add",
// "Save" and "Cancel" (which asks first), application-modal, deleted when closed.
class PushSelectDialog : public ShadowPop
{
    Q_OBJECT

public:
    int channelKey() const { return m_key; }
    QComboBox *targetCombo() const { return m_combo; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *titleCloseButton() const { return m_closeButton; }

protected:
    PushSelectDialog(const QSize &size, const QString &title);

    // Below the title band: the choosing row, the list, then "Save" and "Cancel" centred.
    void layOut(QLayout *chooseRow, QWidget *list, Qt::Alignment listAlignment);

    // Called by the buttons: "Add" only with a target in the combo; "Save" writes the rows
    // to the working copy and closes the dialog.
    virtual void addCurrentTarget() = 0;
    virtual void saveTargets() = 0;

    int m_key = 0;
    QComboBox *m_combo;
    QPushButton *m_add;
    QPushButton *m_save;
    QPushButton *m_cancel;

private:
    void onCancelClicked();
};
