/*
 * Collects a person's details and a face picture in a frameless modal form and stores them as a
 * new record. The text fields, the organisation picked from a nested menu and the feature values
 * found through a device notice meet in m_person, which save() completes and writes. The form is
 * registered for notices from its constructor until leaveDispatch, but acts on them only while
 * takePicture has a wait open. setBlack overwrites the chosen organisation, so it belongs before
 * the user's input.
 */
#include "GuestEditWindow.h"

#include "NMenu.h"
#include "OrgKey.h"
#include "ProfileStyle.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/MessageCenter.h"
#include "Records/PersonDBInfo.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/Label.h"
#include "Widgets/NMessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

const char *const GuestEditWindow::kFaceFolder = "facedb";

namespace {

const char kPictureBoxStyle[] = "QLabel{border:2px dashed rgb(200,201,204);}";

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // At least the form's 40 px, wider where the text needs it.
    label->setMinimumWidth(40);
    return label;
}

} // namespace

GuestEditWindow::GuestEditWindow()
    : QWidget(nullptr)
    , m_shadow(QStringLiteral(":/background/shadow"))
    , m_person(std::make_unique<PersonDBInfo>())
{
    kind = 0;
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    // close() also deletes the form, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    // The root menu has to exist before loadOrgs fills it and buildWidgets attaches it to the
    // button.
    m_orgMenu = new NMenu(this);
    loadOrgs();
    buildWidgets();
    MessageCenter::instance()->addDispatcher(this);
    m_registered = true;
}

GuestEditWindow::~GuestEditWindow()
{
    leaveDispatch();
}

void GuestEditWindow::leaveDispatch()
{
    if (!m_registered)
        return;
    // With the flag down, the destructor's call after closeForm or a finished save returns at
    // once. existing() is tested for null because the center may not be there when the form goes.
    m_registered = false;
    if (MessageCenter *center = MessageCenter::existing())
        center->removeDispatcher(this);
}

void GuestEditWindow::loadOrgs()
{
    m_orgs.clear();
    SqlVisitorDatabase::instance()->getOrgs(m_orgs);
    for (const OrgInfo &org : qAsConst(m_orgs)) {
        if (org.parentId != OrgKey::kTopLevelParent)
            continue;
        auto *menu = new NMenu(org.name, m_orgMenu);
        // The object name carries the organisation's key, from which addChildMenus and
        // onOrgPressed read the id back.
        menu->setObjectName(OrgKey::make(OrgKey::kTopLevelParent, org.orgId));
        m_orgMenu->addMenu(menu);
        watchPresses(menu);
        connect(menu, &NMenu::signalPressed, m_orgMenu, &NMenu::signalPressed);
        QList<int> path{org.orgId};
        addChildMenus(menu, path);
    }
    // Submenus forward their presses upward, so the one connection below hears every depth.
    // watchPresses comes first so that m_pressedMenu is set before onOrgPressed runs.
    watchPresses(m_orgMenu);
    connect(m_orgMenu, &NMenu::signalPressed, this, &GuestEditWindow::onOrgPressed);
}

void GuestEditWindow::watchPresses(NMenu *menu)
{
    // Connected before the forward to the parent, so the first to run is the menu pressed
    // in; its parents, reached through the forwards, keep it.
    connect(menu, &NMenu::signalPressed, this, [this, menu] {
        if (!m_pressedMenu)
            m_pressedMenu = menu;
    });
}

void GuestEditWindow::addChildMenus(NMenu *menu, QList<int> &path)
{
    const int id = OrgKey::orgIdOf(menu->objectName());
    for (const OrgInfo &org : qAsConst(m_orgs)) {
        // A stored loop would otherwise nest without end.
        if (org.parentId != id || path.contains(org.orgId))
            continue;
        auto *child = new NMenu(org.name, menu);
        child->setObjectName(OrgKey::make(org.parentId, org.orgId));
        menu->addMenu(child);
        watchPresses(child);
        connect(child, &NMenu::signalPressed, menu, &NMenu::signalPressed);
        // path holds the ids from the top level down to the menu being filled. Under 1 > 2 > 3 it
        // is [1, 2, 3], so a row naming 1 as a child of 3 is skipped. The id comes off again
        // afterwards, which leaves sibling branches unaffected.
        path.append(org.orgId);
        addChildMenus(child, path);
        path.removeLast();
    }
}

void GuestEditWindow::buildWidgets()
{
    setStyleSheet(ProfileStyle::fieldStyleSheet());
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setFixedWidth(100);
    m_genderBox = new QComboBox(this);
    m_genderBox->addItems({tr("Male"), tr("Female")});
    // 50 px, or what "Female" needs in the current font.
    m_genderBox->setFixedWidth(std::max(50, m_genderBox->sizeHint().width()));
    m_orgButton = new QPushButton(tr("Please Select"), this);
    m_orgButton->setFixedWidth(100);
    m_orgButton->setMenu(m_orgMenu);
    m_credentialBox = new QComboBox(this);
    m_credentialBox->addItems({tr("ID Card"), tr("Passport"), tr("Driver's license")});
    m_credentialBox->setFixedWidth(100);
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setFixedWidth(155);
    m_unitEdit = new QLineEdit(this);

    auto *fields = new QGridLayout;
    fields->setContentsMargins(70, 50, 67, 0);
    fields->setVerticalSpacing(10);
    fields->setHorizontalSpacing(0);
    fields->addWidget(caption(tr("Name:"), this), 0, 0);
    fields->addWidget(m_nameEdit, 0, 1);
    fields->addWidget(caption(tr("Gender:"), this), 0, 2);
    fields->addWidget(m_genderBox, 0, 3);
    fields->addWidget(caption(tr("Organization:"), this), 1, 0);
    fields->addWidget(m_orgButton, 1, 1);
    fields->addWidget(caption(tr("Cred:"), this), 2, 0);
    fields->addWidget(m_credentialBox, 2, 1);
    fields->addWidget(caption(tr("Number:"), this), 2, 2);
    fields->addWidget(m_numberEdit, 2, 3);
    fields->addWidget(caption(tr("Unit:"), this), 3, 0);
    fields->addWidget(m_unitEdit, 3, 1, 1, 3);

    m_idCard = new QLabel(this);
    m_idCard->setFixedSize(271, 198);
    m_idCard->setStyleSheet(QLatin1String(kPictureBoxStyle));
    m_idCard->setPixmap(QPixmap(QStringLiteral(":/vistor/idcard"))
                            .scaled(271, 198, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_faceBox = new QLabel(this);
    m_faceBox->setFixedSize(160, 200);
    m_faceBox->setStyleSheet(QLatin1String(kPictureBoxStyle));
    m_takePic = new QPushButton(tr("Take Pic"), this);
    m_takePic->setFixedWidth(54);
    auto *takePicRow = new QHBoxLayout;
    takePicRow->setContentsMargins(0, 10, 0, 10);
    takePicRow->addWidget(m_takePic, 0, Qt::AlignHCenter);

    auto *pictures = new QGridLayout;
    pictures->setContentsMargins(0, 0, 0, 50);
    pictures->setSpacing(0);
    pictures->addWidget(new QLabel(tr("Picinfo:"), this), 0, 1);
    pictures->addWidget(m_idCard, 1, 0);
    pictures->addWidget(m_faceBox, 1, 1);
    pictures->addLayout(takePicRow, 2, 1);

    m_saveAndContinue = new QPushButton(tr("Save and Continue"), this);
    m_saveAndContinue->setFixedSize(128, 24);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setFixedSize(128, 24);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 20);
    buttons->addStretch();
    buttons->addWidget(m_saveAndContinue);
    buttons->addWidget(m_save);
    buttons->addStretch();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(5, 3, 5, 7);
    main->addLayout(fields);
    main->addStretch();
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addStretch();
    pictureRow->addLayout(pictures);
    pictureRow->addStretch();
    main->addLayout(pictureRow);
    main->addLayout(buttons);

    m_title = new Label(tr("Add Guest"), this);
    m_title->move(27, 15);
    m_close = new QPushButton(this);
    ProfileStyle::makeCloseCross(m_close);
    m_close->move(521, 10);

    connect(m_takePic, &QPushButton::clicked, this, &GuestEditWindow::takePicture);
    // The lambda fixes keepOpen to false; connected directly, clicked would pass its checked state
    // as that argument.
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_saveAndContinue, &QPushButton::clicked, this, &GuestEditWindow::saveAndContinue);
    connect(m_close, &QPushButton::clicked, this, &GuestEditWindow::closeForm);
}

void GuestEditWindow::setOrgText(const QString &text)
{
    // 100 px, or what the organisation's name needs beside the menu arrow.
    m_orgButton->setText(text);
    m_orgButton->setFixedWidth(std::max(100, m_orgButton->sizeHint().width()));
}

void GuestEditWindow::setBlack(bool black)
{
    // Remembered because saveAndContinue clears the record and then has to know whether to put the
    // blacklist id back.
    m_black = black;
    if (black) {
        setOrgText(tr("Black Person"));
        m_orgButton->setEnabled(false);
        m_person->org = OrgKey::kBlacklist;
    } else {
        setOrgText(tr("Please Select"));
        m_orgButton->setEnabled(true);
        // save() refuses the record while this value stands, so the user has to pick an
        // organisation.
        m_person->org = OrgKey::kNoneChosen;
    }
}

void GuestEditWindow::onOrgPressed(const QString &title, const QString &key)
{
    // A press on an organisation's own entry chooses it: an organisation without children
    // has an empty menu, which cannot be pressed inside.
    QString chosenTitle = title;
    QString chosenKey = key;
    // m_pressedMenu was filled by the lambda in watchPresses before this slot ran. If its active
    // entry opens an organisation's submenu, that submenu's title and key replace the signal's
    // arguments; otherwise the arguments stand.
    QAction *entry = m_pressedMenu ? m_pressedMenu->activeAction() : nullptr;
    if (entry && entry->menu() && OrgKey::isOrgKey(entry->menu()->objectName())) {
        chosenTitle = entry->menu()->title();
        chosenKey = entry->menu()->objectName();
    }
    // Emptied for the next press, since watchPresses fills it only when it is null.
    m_pressedMenu = nullptr;
    m_orgMenu->close();
    // The root menu's own press carries no key and chooses nothing.
    if (!OrgKey::isOrgKey(chosenKey))
        return;
    setOrgText(chosenTitle);
    m_person->org = OrgKey::orgIdOf(chosenKey);
}

void GuestEditWindow::takePicture()
{
    m_waiting = !m_waiting;
    if (!m_waiting)
        return;
    // An earlier feature stops counting as soon as a new wait opens, so save() refuses until
    // dispatch() finds another. The button stays disabled for that time.
    m_haveFeature = false;
    m_takePic->setText(tr("recing"));
    m_takePic->setEnabled(false);
}

void GuestEditWindow::showLater(const QString &text)
{
    // The zero timer opens the box from the event loop, after dispatch() has returned to its
    // caller. With the form as context, the box is dropped if the form is deleted first.
    QTimer::singleShot(0, this, [text] { NMessageBox::showMessage(text, NMessageBox::Ok); });
}

void GuestEditWindow::dispatch(DEVICENOTICE *notice)
{
    // The wait is tested first, so a form that is not waiting ignores every notice, a null one
    // included.
    if (!m_waiting || !notice || notice->type != 804 || notice->code != kFaceAlarm)
        return;
    QImage image;
    if (notice->pictureData && notice->pictureSize > 0)
        image.loadFromData(reinterpret_cast<const uchar *>(notice->pictureData),
                           notice->pictureSize);
    else
        image.load(notice->picturePath);
    // m_waiting stays set after a failed load, so a later notice can still complete the capture.
    if (image.isNull()) {
        showLater(tr("picture load fail!"));
        return;
    }
    // Rows of this format are padded to 4 bytes, which the size passed below includes: a width of
    // 5 px takes 15 bytes of pixels but 16 bytes a row.
    image = image.convertToFormat(QImage::Format_RGB888);
    m_featureLength = CCommon::instance()->FaceCompareReserved();
    // No feature on offer, or more than the record holds: keep waiting.
    if (m_featureLength <= 0 || m_featureLength > PersonDBInfo::kMaxFeatureValues)
        return;
    // A buffer of its own keeps the feature in m_person untouched when the comparison fails.
    std::vector<float> feature(size_t(m_featureLength), 0.0f);
    const QByteArray path = notice->picturePath.toUtf8();
    const int result = CCommon::instance()->CompareFacePicture(
        path.constData(), nullptr, 0, 0, image.width(), image.height(),
        int(image.sizeInBytes()), feature.data());
    // Any result but 1 leaves the wait open for the next notice.
    if (result != 1)
        return;
    m_haveFeature = true;
    m_picturePath = notice->picturePath;
    m_faceBox->setPixmap(QPixmap::fromImage(image).scaled(160, 200, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
    m_waiting = false;
    m_takePic->setText(tr("Take Pic"));
    m_takePic->setEnabled(true);
    // The length was checked against kMaxFeatureValues above, which bounds this copy. It counts
    // values, hence the factor: 128 floats are 512 bytes.
    std::memcpy(m_person->feature, feature.data(), feature.size() * sizeof(float));
    showLater(tr("Recognition Successfull!"));
}

// Returns the absolute path of the written file, or an empty string when any step fails. The id
// names the file, so person 7 gets facedb/7.jpg under the current directory.
QString GuestEditWindow::writeFacePicture(int personId)
{
    QDir here;
    if (!here.mkpath(QLatin1String(kFaceFolder)))
        return QString();
    const QString path = here.absoluteFilePath(QStringLiteral("%1/%2.jpg")
                                                   .arg(QLatin1String(kFaceFolder))
                                                   .arg(personId));
    // The row names the file by a path the record's field must hold whole.
    if (path.toUtf8().size() >= int(sizeof m_person->picturePath))
        return QString();
    // Read again from the notice's path, not taken from the box, whose pixmap is scaled to 160 x
    // 200. The source must therefore still be readable when the user saves.
    const QImage face(m_picturePath);
    if (face.isNull() || !face.save(path))
        return QString();
    return path;
}

// Works in a fixed order: checks, picture file, database row, then the logic library. Returns 0
// once the row is stored and -1 at the first failure, leaving the form open with its entries. On
// success the form closes unless keepOpen is set.
int GuestEditWindow::save(bool keepOpen)
{
    const struct {
        bool missing;
        const char *message;
    } checks[] = {
        {m_nameEdit->text().isEmpty(), QT_TR_NOOP("Name is empty!")},
        {m_numberEdit->text().isEmpty(), QT_TR_NOOP("Number is empty!")},
        {m_unitEdit->text().isEmpty(), QT_TR_NOOP("Unit is empty!")},
        {m_person->org == OrgKey::kNoneChosen, QT_TR_NOOP("Organization is empty!")},
        {!m_haveFeature || m_featureLength <= 0
             || m_featureLength > PersonDBInfo::kMaxFeatureValues,
         QT_TR_NOOP("Feature is empty!")},
    };
    // Only the first missing entry is reported: with name and unit both empty, the user sees just
    // the message about the name. QT_TR_NOOP merely marks the texts, so tr() translates them here.
    for (const auto &check : checks) {
        if (check.missing) {
            NMessageBox::showMessage(tr(check.message), NMessageBox::Ok);
            return -1;
        }
    }

    SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
    PersonDBInfo &person = *m_person;
    store::setFieldText(person.name, m_nameEdit->text());
    person.sex = m_genderBox->currentIndex();
    // Combo rows count from 0 but stored types from 1: ID Card is 1, Passport 2, Driver's license
    // 3. The gender above is stored as the bare row, 0 for Male.
    person.type = m_credentialBox->currentIndex() + 1;
    store::setFieldText(person.certificate, m_numberEdit->text());
    store::setFieldText(person.company, m_unitEdit->text());
    // The id is needed before the picture is written, because the file is named after it.
    person.personId = store->getNextPersonId();

    // A row is stored only with its picture, and a picture only with its row.
    const QString file = writeFacePicture(person.personId);
    if (file.isEmpty()) {
        NMessageBox::showMessage(tr("picture save fail!"), NMessageBox::Ok);
        return -1;
    }
    // After a failed attempt the record still holds that path; zeroing the field leaves no bytes
    // of it behind a shorter one.
    std::memset(person.picturePath, 0, sizeof person.picturePath);
    store::setFieldText(person.picturePath, file);
    if (store->addPerson(person, m_featureLength) != 0) {
        // The file was written before the row, so a refused row has to take it away again.
        QFile::remove(file);
        NMessageBox::showMessage(tr("Add failed!"), NMessageBox::Ok);
        return -1;
    }

    // The logic library keeps the array until its reply, on which the guest page frees it.
    const size_t bytes = size_t(m_featureLength) * sizeof(float);
    // The library cannot be given m_person's own array, because the record is cleared or destroyed
    // soon after this call.
    char *array = new char[bytes];
    std::memcpy(array, person.feature, bytes);
    CCommon::instance()->AddFacePerson(person.personId, array);
    NMessageBox::showMessage(tr("Add Successfull!"), NMessageBox::Ok);
    if (!keepOpen) {
        // Deletion on close waits for the event loop, so the form leaves the dispatcher list first
        // and gets no notice in between.
        leaveDispatch();
        close();
    }
    return 0;
}

void GuestEditWindow::saveAndContinue()
{
    // A refused save leaves all entries in place for the user to correct.
    if (save(true) == -1)
        return;
    m_picturePath.clear();
    // The next person needs a picture of their own: with the flag down, save() stops at the
    // feature check.
    m_haveFeature = false;
    m_person->clear();
    m_nameEdit->clear();
    m_numberEdit->clear();
    m_unitEdit->clear();
    m_genderBox->setCurrentIndex(0);
    if (m_black) {
        // Set after m_person->clear(), which would otherwise undo it. The button needs no change,
        // as it still reads "Black Person" and stays disabled.
        m_person->org = OrgKey::kBlacklist;
    } else {
        setOrgText(tr("Please Select"));
    }
}

void GuestEditWindow::closeForm()
{
    leaveDispatch();
    close();
}

void GuestEditWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Distance from the window's corner to the cursor. A cursor at (300, 200) over a window at
        // (250, 180) gives (50, 20), which mouseMoveEvent subtracts from each new cursor position.
        m_dragOffset = event->globalPos() - pos();
    }
    QWidget::mousePressEvent(event);
}

void GuestEditWindow::mouseMoveEvent(QMouseEvent *event)
{
    // The flag shows that the press reached the form itself; the button state ends the drag even
    // if the release went elsewhere.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void GuestEditWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void GuestEditWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The window background is translucent, so the form's body is only what is painted here. The
    // shadow goes first and stays visible around it: 5 px at the sides and bottom, 3 px at the
    // top. At a height of 400 the white area starts at 6 and is 389 px high, ending at 395.
    drawShadowSlices(painter, m_shadow, size());
    painter.fillRect(QRect(5, 3, width() - 10, 3), ProfileStyle::titleBlue());
    painter.fillRect(QRect(5, 6, width() - 10, height() - 11), Qt::white);
}
