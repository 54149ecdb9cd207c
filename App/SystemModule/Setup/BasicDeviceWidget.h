#pragma once

#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The "Basic Config" page: the general settings of the group system of "config.ini" (log
// retention, display aspect, play profile, time format, language, the event store's disk and
// quota, alarm-picture days), the PC's clock with "Synchro Time". Saving writes the keys and
// restarts the program.
class BasicDeviceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BasicDeviceWidget(QWidget *parent = nullptr);
    ~BasicDeviceWidget() override;

    void setDefaults();
    void loadSettings();
    // The roots offered for the event store: the working folder first, then every mounted,
    // ready, writable volume, each ending with "/".
    static QStringList driveRoots();

    QComboBox *logKeepBox() const { return m_logKeep; }
    QComboBox *aspectBox() const { return m_aspect; }
    QComboBox *netBox() const { return m_net; }
    QComboBox *captureBox() const { return m_capture; }
    QComboBox *timeFormatBox() const { return m_timeFormat; }
    QComboBox *languageBox() const { return m_language; }
    QComboBox *driveBox() const { return m_drive; }
    QRadioButton *qualityButton() const { return m_quality; }
    QRadioButton *fluentButton() const { return m_fluent; }
    QLineEdit *keepSizeEdit() const { return m_keepSize; }
    QLineEdit *alarmPicEdit() const { return m_alarmPic; }
    QLineEdit *timeEdit() const { return m_time; }
    QPushButton *synchroButton() const { return m_synchro; }

public slots:
    void translateLanguage();
    void onClickedReback();
    void onClickedSave(bool reboot);
    void onClickedSave();
    void updateTimeNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *addRow(int row, QWidget *control);

    QLabel *m_logKeepLabel;
    QLabel *m_aspectLabel;
    QLabel *m_netLabel;
    QLabel *m_playLabel;
    QLabel *m_captureLabel;
    QLabel *m_timeFormatLabel;
    QLabel *m_timeLabel;
    QLabel *m_languageLabel;
    QLabel *m_driveLabel;
    QLabel *m_keepSizeLabel;
    QLabel *m_alarmPicLabel;
    QComboBox *m_logKeep;
    QComboBox *m_aspect;
    QComboBox *m_net;
    QComboBox *m_capture;
    QComboBox *m_timeFormat;
    QComboBox *m_language;
    QComboBox *m_drive;
    QRadioButton *m_quality;
    QRadioButton *m_fluent;
    QButtonGroup *m_playGroup;
    QLineEdit *m_keepSize;
    QLineEdit *m_alarmPic;
    QLineEdit *m_time;
    QPushButton *m_synchro;
    QPushButton *m_resetButton;
    QPushButton *m_saveButton;
    QTimer *m_clock;
    QGridLayout *m_grid;
};
