#pragma once

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class TvWallNavigationWidget;

// The two-step wizard that creates or changes a video wall: name, note and Active above the
// navigator. At Finish it checks the texts, writes the wall's virtual matrix into its master
// decoder (scene decoders only) and stores the wall. The wall itself is the store's current
// wall; the card that opens the wizard sets the editor mode first.
class TvWallWizard : public QWidget
{
    Q_OBJECT

public:
    // A wall's matrix has room for this many virtual screens.
    static int maxVirtualScreens();

    explicit TvWallWizard(QWidget *parent = nullptr);
    ~TvWallWizard() override;

    // Builds and sends the matrix; the finish handler's step.
    void synchVirtualScreenToNvd();

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *noteEdit() const { return m_noteEdit; }
    QCheckBox *activeBox() const { return m_activeBox; }
    TvWallNavigationWidget *navigator() const { return m_navigator; }
    intptr_t requestValue() const { return m_requestValue; }

signals:
    void signalCancel();
    void signalFinish();
    void signalRefreshTvWallList();

public slots:
    void onSlotReceiveNoticeFunc(void *notice);

private:
    void onFinish();
    // The refusals that must come before the editor writes its grid.
    bool checkBeforeSave();
    // The virtual screens the editor's save will make: its shown, bound cells.
    int pendingScreenCount() const;

    QLineEdit *m_nameEdit;
    QLineEdit *m_noteEdit;
    QCheckBox *m_activeBox;
    TvWallNavigationWidget *m_navigator;
    intptr_t m_requestValue;
};
