/*
 * Declares a form dialog that is kept and reused: its owner gives it a device class, then calls
 * prepare() and show() whenever the user adds or modifies a device. Captions, marks and editors
 * are held in maps under Row numbers, so a row number is enough to find the parts of one form
 * line. A single field holds the pending request, and the notice slot and the time-out slot are
 * the two ways in for its outcome. The old and the working DeviceInfo are separate members, so the
 * form can be worked on without touching the record it started from.
 */
#pragma once

#include "Records/DeviceInfo.h"
#include "Widgets/ShadowPop.h"

class BusyWidget;
class DEVICENOTICE;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog that registers an encoder or a decoder, asks a device for its counts ("Get Device
// Info") and edits a registered device; it waits behind the busy indicator for the login
// notice or the time-out before it closes.
class AddDevicePage : public ShadowPop
{
    Q_OBJECT

public:
    static constexpr int kProbeId = 9999;
    // NoRequest is what the pending field starts with, so pendingRequest() gives 0 on a new
    // dialog.
    enum Request { NoRequest = 0, Probe = 1, Save = 2, SaveAndContinue = 3 };
    // Values count up from 0, so RowCount is the number of rows before it, here 16. A new row must
    // stand before RowCount, and one put in the middle shifts the numbers after it.
    enum Row { NameRow, StyleRow, AddressRow, PortRow, UserRow, PasswordRow, VendorRow,
               ProbeRow, DeviceStyleRow, SerialRow, VideoInRow, AlarmInRow, AlarmOutRow,
               IntelligentRow, OptionsRow, ButtonsRow, RowCount };

    // Takes no parent, so no Qt parent deletes the dialog; whoever creates it must.
    AddDevicePage();

    void setDeviceClass(int deviceClass);
    int deviceClass() const { return m_deviceClass; }
    // Call before show(). The device list passes mode 1 with id 0 to add a device, and mode 2 with
    // the id of the chosen row to modify one.
    void prepare(int mode, int deviceId);
    void resetForm();
    void collectDeviceInfo();
    void setFormEnabled(bool flag);
    bool validate();
    void submit(int kind);
    void handleLoginReply(const DEVICENOTICE *notice);
    void setResultText(const QString &text);

    int mode() const { return m_mode; }
    int pendingRequest() const { return m_pending; }
    // A reference to the dialog's own member, whose content can change with later use; copy it to
    // keep a snapshot.
    const DeviceInfo &workingRecord() const { return m_working; }

    // The form's parts, for the owning list and the tests.
    QLabel *caption(int row) const { return m_captions.value(row); }
    // QMap::value gives a null pointer for a row that has no entry, so test the result before
    // using it.
    QLabel *mark(int row) const { return m_marks.value(row); }
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *styleBox() const { return m_style; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QComboBox *vendorBox() const { return m_vendor; }
    QComboBox *deviceStyleBox() const { return m_deviceStyle; }
    QLineEdit *serialEdit() const { return m_serial; }
    QLineEdit *videoInEdit() const { return m_videoIn; }
    QLineEdit *alarmInEdit() const { return m_alarmIn; }
    QLineEdit *alarmOutEdit() const { return m_alarmOut; }
    QLineEdit *intelligentEdit() const { return m_intelligent; }
    QCheckBox *groupBox() const { return m_groupByDevice; }
    QCheckBox *saveVideoBox() const { return m_saveAlarmVideo; }
    QPushButton *probeButton() const { return m_probe; }
    QPushButton *continueButton() const { return m_saveContinue; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *resultLine() const { return m_result; }
    BusyWidget *busy() const { return m_busy; }

public slots:
    // The untyped pointer gets no check from the compiler, so the sender and this slot must agree
    // on what it points to.
    void slotReceiveDeviceNotice(void *notice);
    void slotCancel();
    void slotSave();
    void slotSaveAndAddContinue();
    void slotGetDeviceInfo();
    void slotConnectTimeOut();
    void slotAddStyleChanged(int index);
    void slotManufactoryChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    QLabel *addCaption(int row, const QString &text);
    QLabel *addMark(int row, bool required);
    QLineEdit *addEdit(int row, bool enabled = true);
    void placeRow(QGridLayout *grid, int gridRow, int row);
    void selectFirstVendor();
    void endRequest();

    int m_deviceClass = 0;
    // Starts as the add mode, the same 1 that the device list passes to prepare().
    int m_mode = 1;
    int m_pending = NoRequest;
    DeviceInfo m_old;
    DeviceInfo m_working;

    // The three maps hold plain pointers: removing an entry deletes no widget.
    QMap<int, QLabel *> m_captions;
    QMap<int, QLabel *> m_marks;
    QMap<int, QWidget *> m_editors;
    // These pointers are null until assigned, and the accessors above return them without a check.
    QLineEdit *m_name = nullptr;
    QComboBox *m_style = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_vendor = nullptr;
    QPushButton *m_probe = nullptr;
    QComboBox *m_deviceStyle = nullptr;
    QLineEdit *m_serial = nullptr;
    QLineEdit *m_videoIn = nullptr;
    QLineEdit *m_alarmIn = nullptr;
    QLineEdit *m_alarmOut = nullptr;
    QLineEdit *m_intelligent = nullptr;
    QCheckBox *m_groupByDevice = nullptr;
    QCheckBox *m_saveAlarmVideo = nullptr;
    QPushButton *m_saveContinue = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_optionsRow = nullptr;
    QWidget *m_buttonsRow = nullptr;
    BusyWidget *m_busy = nullptr;
    QLabel *m_result = nullptr;

    // Press, move and release arrive as separate events, so what a drag needs must be kept here
    // between them.
    bool m_dragging = false;
    QPoint m_pressPosition;
    QPoint m_pressCursor;
};
