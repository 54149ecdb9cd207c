#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The "File Config" page: the wave file of each of eight alarm kinds and the four storage
// folders of "config.ini", each with a Browser button, the sounds with an audition button.
// Saving writes all twelve keys and restarts the program.
class FileConfigWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowCount = 12;
    static constexpr int kSoundRows = 8;

    explicit FileConfigWidget(QWidget *parent = nullptr);

    void loadSettings();
    QLineEdit *field(int row) const { return m_fields[row]; }
    QPushButton *browserButton(int row) const { return m_browserButtons[row]; }
    QPushButton *auditionButton(int row) const { return m_auditionButtons[row]; }

    // For tests: the answer of the file or folder dialog (its caption) instead of a dialog.
    using FileHook = std::function<QString(const QString &caption)>;
    static void setFileHook(FileHook hook);

public slots:
    void onClickedFileDialog();
    void onClickedPlaySound();
    void onClickedReback();
    void onClickedSave(bool reboot);
    void onClickedSave();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void translateLanguage();
    int rowOf(QObject *button, QPushButton *const *buttons, int count) const;

    QLineEdit *m_fields[kRowCount];
    QPushButton *m_browserButtons[kRowCount];
    QPushButton *m_auditionButtons[kSoundRows];
    QLabel *m_labels[kRowCount];
    QLabel *m_soundHeading;
    QLabel *m_folderHeading;
    QPushButton *m_resetButton;
    QPushButton *m_saveButton;
};
