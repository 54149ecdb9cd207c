#pragma once

#include "Managers/MessageDispatcher.h"
#include "Records/OrgInfo.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <memory>

class Label;
class NMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct PersonDBInfo;

// The form that enrols one guest, or one blacklisted person: the person's texts, the
// organisation from a menu of the store's organisations, and a face taken from the next face
// alarm (151) after "Take Pic", with its feature. Saving copies the face into "facedb",
// stores the person and hands the feature to the logic library (903). A frameless,
// application-modal window that deletes itself when closed; a kind-0 subscriber of the alarm
// dispatch from construction until it closes.
class GuestEditWindow : public QWidget, public MessageDispatcher
{
    Q_OBJECT

public:
    static constexpr int kWidth = 543;
    static constexpr int kHeight = 544;
    static constexpr int kFaceAlarm = 151;
    static const char *const kFaceFolder;

    GuestEditWindow();
    ~GuestEditWindow() override;

    void setBlack(bool black);
    bool isBlack() const { return m_black; }
    void dispatch(DEVICENOTICE *notice) override;
    // -1 when a check or the store refused it (the form keeps its contents), else 0.
    int save(bool keepOpen);

    bool isWaiting() const { return m_waiting; }
    bool hasFeature() const { return m_haveFeature; }
    int featureLength() const { return m_featureLength; }
    QString picturePath() const { return m_picturePath; }
    const PersonDBInfo &person() const { return *m_person; }
    bool isRegistered() const { return m_registered; }

    NMenu *orgMenu() const { return m_orgMenu; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QComboBox *genderBox() const { return m_genderBox; }
    QPushButton *orgButton() const { return m_orgButton; }
    QComboBox *credentialBox() const { return m_credentialBox; }
    QLineEdit *numberEdit() const { return m_numberEdit; }
    QLineEdit *unitEdit() const { return m_unitEdit; }
    QLabel *idCardLabel() const { return m_idCard; }
    QLabel *faceBox() const { return m_faceBox; }
    QPushButton *takePicButton() const { return m_takePic; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveAndContinueButton() const { return m_saveAndContinue; }
    QPushButton *closeButton() const { return m_close; }

public slots:
    void takePicture();
    void saveAndContinue();
    void closeForm();
    void onOrgPressed(const QString &title, const QString &key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildWidgets();
    void setOrgText(const QString &text);
    void loadOrgs();
    void addChildMenus(NMenu *menu, QList<int> &path);
    void watchPresses(NMenu *menu);
    // A message shown once the current call has returned: the dispatch runs inside the
    // alarm centre's batch, which a modal box would hold.
    void showLater(const QString &text);
    // Writes the held face as "facedb/<personId>.jpg"; its absolute path, empty on failure.
    QString writeFacePicture(int personId);
    void leaveDispatch();

    bool m_dragging = false;
    bool m_waiting = false;
    bool m_haveFeature = false;
    bool m_black = false;
    bool m_registered = false;
    QList<OrgInfo> m_orgs;
    int m_featureLength = -1; // not asked yet
    QString m_picturePath;
    QPixmap m_shadow;
    QPoint m_dragOffset;
    NMenu *m_orgMenu = nullptr;
    NMenu *m_pressedMenu = nullptr; // the menu of the press being reported
    std::unique_ptr<PersonDBInfo> m_person;

    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_genderBox = nullptr;
    QPushButton *m_orgButton = nullptr;
    QComboBox *m_credentialBox = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QLineEdit *m_unitEdit = nullptr;
    QLabel *m_idCard = nullptr;
    QLabel *m_faceBox = nullptr;
    QPushButton *m_takePic = nullptr;
    QPushButton *m_saveAndContinue = nullptr;
    QPushButton *m_save = nullptr;
    Label *m_title = nullptr;
    QPushButton *m_close = nullptr;
};
