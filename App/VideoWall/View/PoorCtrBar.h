/*
 * Declares a bar that offers walls, window splits and scene actions and reports the user's choice
 * through signals. An owner connects to these, reads the starting wall with currentTvWallId() and
 * pushes changes back through switchToTvwall() and setPollingState().
 */
#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class WindowBindSwitch;

// The strip of controls under the wall's screens: the wall list, the split buttons, the
// scene actions, polling and the bind-details tab. It only signals; the page does the work.
class PoorCtrBar : public QWidget
{
    Q_OBJECT

public:
    explicit PoorCtrBar(QWidget *parent = nullptr);

    void reloadTvWalls();
    // The id may belong to a wall or a sub-station; 0 means that no entry with an id is selected.
    int currentTvWallId() const;
    int tvWallIdAt(int index) const;
    // Changes the button alone and emits nothing; a click on it does both.
    void setPollingState(bool on);
    bool pollingState() const { return m_polling; }

    // What the page's tests and the gallery reach.
    QComboBox *wallCombo() const { return m_wallCombo; }
    // The index runs from 0 to 6 and is not checked. It follows the order of the split sides, so 6
    // is the 8 by 8 split.
    QPushButton *splitButton(int index) const { return m_splitButtons[index]; }
    QPushButton *customSplitButton() const { return m_customSplit; }
    WindowBindSwitch *bindSwitch() const { return m_bindSwitch; }
    QPushButton *freeButton() const { return m_free; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *pollingButton() const { return m_pollingButton; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *clearScenesButton() const { return m_clearScenes; }
    QPushButton *clearSceneButton() const { return m_clearScene; }

signals:
    void signalSplitNum(int row, int col);
    void signalSplitCustom();
    void signalOpen();
    void signalSync();
    void signalSave();
    void signalClear();
    void signalBack();
    void signalStop();
    // Also sent with 0 while the list is being rebuilt.
    void signalChangeTvwall(int id);
    void signalPolling(bool on);
    void signalSwitchDetail(bool show);

public slots:
    void onSlotSwitchTvwallFunc(int index);
    // Goes through the combo, so a real change comes back as signalChangeTvwall.
    void switchToTvwall(int tvSN);

private slots:
    void onSlotClickedPollingPlanViewFunc();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Must equal the length of the two split tables in the source file, which are indexed up to
    // this number.
    static constexpr int kSplitButtons = 7;

    void onBackClicked();

    QHBoxLayout *m_layout;
    QComboBox *m_wallCombo;
    QPushButton *m_splitButtons[kSplitButtons];
    QPushButton *m_customSplit;
    WindowBindSwitch *m_bindSwitch;
    QPushButton *m_free;
    QPushButton *m_sync;
    QPushButton *m_save;
    QPushButton *m_pollingButton;
    QPushButton *m_back;
    QPushButton *m_clearScenes;
    QPushButton *m_clearScene;
    bool m_polling = false;
};
