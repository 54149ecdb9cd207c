/*
 * Asks for a user name and password, checks them against the user table and records a successful
 * login. autoLogin() restores the last choice from the configuration line and may go straight on
 * to loginRightNow(), which the button and the Return key also use. In the remembered state the
 * password field holds only a filler, and a stored token is checked instead of a password; editing
 * either field ends that state. A failed check also ends it and drops the token. Success writes
 * the choice back for the next start, sets the current user, adds a log entry and closes the
 * window.
 */
#include "LoginWindow.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "RememberedLogin.h"
#include "Theme.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

const int kLoginLogType = 1001;
// Milliseconds for which the button shows that a login is running before the store is asked.
const int kCheckLoopMs = 200;
// What the password field shows in the remembered state; never the password.
const QString kRememberedFiller = QStringLiteral("remembered");

const char *const kFieldStyle = "QLineEdit:hover{border: 1px solid blue;}";
const char *const kCheckBoxStyle =
    "QCheckBox{color:gray;font-size:12px;}"
    "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}";

QString systemButtonStyle(const QString &name)
{
    // The one argument fills all three places: "close" gives the images close, close_hover and
    // close_pressed.
    return QStringLiteral("QPushButton{background-image:url(:/sysButton/%1);border:none;}"
                          "QPushButton:hover{background-image:url(:/sysButton/%1_hover);}"
                          "QPushButton:pressed{background-image:url(:/sysButton/%1_pressed);}")
        .arg(name);
}

// The first user of that name decides, as the table orders them.
const UserInfo *firstUserNamed(const UserInfo *users, int count, const QString &name)
{
    // The result points into the caller's array, so it is valid only until that array is freed.
    for (int i = 0; i < count; ++i) {
        if (store::fieldText(users[i].name) == name)
            return &users[i];
    }
    return nullptr;
}

} // namespace

LoginWindow::LoginWindow(QWidget *parent)
    : QDialog(parent)
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_userLabel(new QLabel(tr("UserName: "), this))
    , m_passwordLabel(new QLabel(tr("PassWord: "), this))
    , m_keepPassword(new QCheckBox(tr("Keep Password"), this))
    , m_autoLogin(new QCheckBox(tr("Auto Login"), this))
    , m_loginButton(new QPushButton(tr("Login"), this))
    , m_closeButton(new QPushButton(this))
    , m_minButton(new QPushButton(this))
{
    // Closing deletes the window, so it must be created with new; closeLoginWnd() only hides it
    // and does not delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setFixedSize(630, 355);
    // Without tracking, the dialog would get mouse moves only while a button is held, and
    // eventFilter() could not change the cursor on hovering.
    setMouseTracking(true);
    setObjectName(QStringLiteral("LoginWindow"));

    for (const auto role : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        m_grayPalette.setColor(role, QPalette::Text, Qt::gray);

    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(590, 0, 40, 30);
    m_closeButton->setStyleSheet(systemButtonStyle(QStringLiteral("close")));
    m_minButton->setObjectName(QStringLiteral("minButton"));
    m_minButton->setGeometry(550, 0, 40, 30);
    m_minButton->setStyleSheet(systemButtonStyle(QStringLiteral("min")));

    const QFont themeFont = Theme::instance()->subTitleFont();
    QFont labelFont = themeFont;
    labelFont.setPixelSize(16);
    for (QLabel *label : {m_userLabel, m_passwordLabel}) {
        label->setFont(labelFont);
        // The program's style sheet sets every widget's size; the label's own rule wins.
        label->setStyleSheet(QStringLiteral("color:gray;font-size:16px;"));
    }
    m_userLabel->setGeometry(110, 108, 100, 50);
    m_passwordLabel->setGeometry(110, 167, 100, 50);

    m_userName->setObjectName(QStringLiteral("userName"));
    m_userName->setGeometry(230, 113, 240, 45);
    m_userName->setPlaceholderText(tr("ACCOUNT"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setGeometry(230, 172, 240, 45);
    m_password->setPlaceholderText(tr("PASSWORD"));
    m_password->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : {m_userName, m_password}) {
        field->setStyleSheet(QLatin1String(kFieldStyle));
        field->setPalette(m_grayPalette);
        // The filter sees Return and Escape before the field or the dialog does.
        field->installEventFilter(this);
    }

    QFont boxFont = themeFont;
    boxFont.setPixelSize(12);
    m_keepPassword->setObjectName(QStringLiteral("keepPassword"));
    m_autoLogin->setObjectName(QStringLiteral("autoLogin"));
    for (QCheckBox *box : {m_keepPassword, m_autoLogin}) {
        box->setFont(boxFont);
        box->setStyleSheet(QLatin1String(kCheckBoxStyle));
        // The width must be settled after the font and style are set, because the position of the
        // second box is computed from the first one's width.
        box->adjustSize();
    }
    m_autoLogin->setPalette(m_grayPalette);
    m_keepPassword->move(230, 232);
    m_autoLogin->move(m_keepPassword->x() + m_keepPassword->width() + 30, 232);

    const QColor colour = Theme::instance()->color();
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setGeometry(210, 275, 270, 50);
    m_loginButton->setStyleSheet(
        QStringLiteral("background-color:rgb(%1,%2,%3);color:white;font:bold 18px;"
                       "border-radius:8")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    // A click on the button leaves the focus in the field being edited.
    m_loginButton->setFocusPolicy(Qt::NoFocus);

    connect(m_userName, &QLineEdit::textChanged, this, &LoginWindow::usernameTextChanged);
    connect(m_userName, &QLineEdit::cursorPositionChanged, this, &LoginWindow::posChanged);
    connect(m_password, &QLineEdit::cursorPositionChanged, this, &LoginWindow::posChanged);
    // textEdited comes from the user's typing only, so filling the field with setText() does not
    // end the remembered state.
    connect(m_password, &QLineEdit::textEdited, this, &LoginWindow::onPasswordEdited);
    connect(m_closeButton, &QPushButton::clicked, this, &LoginWindow::closeWindow);
    connect(m_minButton, &QPushButton::clicked, this, &LoginWindow::minWindow);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginWindow::loginRightNow);
    connect(m_autoLogin, &QCheckBox::stateChanged, this, &LoginWindow::stateChangedSlot);
    connect(m_keepPassword, &QCheckBox::stateChanged, this, &LoginWindow::rememberChangedSlot);

    installEventFilter(this);
    m_closeButton->installEventFilter(this);
    m_userLabel->installEventFilter(this);
    m_passwordLabel->installEventFilter(this);
    m_userName->setFocus();
}

// Splits the configuration line into two flag characters and the name: "11anna" gives "11" and
// "anna". Returns 1 only if a login succeeded here, and 0 when the operator still has to act.
// Flags other than the three known pairs leave both boxes as they are.
int LoginWindow::autoLogin()
{
    if (!QFile::exists(QLatin1String(RememberedLogin::kConfigFile)))
        RememberedLogin::writeConfigLine(QString());
    const QString line = RememberedLogin::readConfigLine();
    const QString flags = line.left(2);
    const QString name = line.mid(2);
    if (flags == QLatin1String("09")) {
        m_keepPassword->setChecked(false);
        m_autoLogin->setChecked(false);
    } else if (flags == QLatin1String("10")) {
        m_keepPassword->setChecked(true);
        m_autoLogin->setChecked(false);
    } else if (flags == QLatin1String("11")) {
        m_keepPassword->setChecked(true);
        m_autoLogin->setChecked(true);
        m_loginButton->setText(tr("Auto Login"));
    }

    if (m_keepPassword->isChecked()) {
        UserInfo *users = nullptr;
        int count = 0;
        SqlLogDatabase *store = SqlLogDatabase::instance();
        store->getUsers(UserInfo(), &users, &count);
        // A name that is no longer in the user table is not filled in. A known name whose token
        // does not check is filled in, but its token is dropped and the password field stays
        // empty.
        if (firstUserNamed(users, count, name)) {
            m_userName->setText(name);
            if (RememberedLogin::isRemembered(name))
                setRemembered(name);
            else
                RememberedLogin::forget(name);
        }
        SqlLogDatabase::freeUsers(users, count);
    } else {
        m_userName->setText(name);
    }

    // Without a token that checks, the operator types the password.
    if (m_autoLogin->isChecked() && m_remembered && !m_userName->text().isEmpty())
        return loginRightNow() ? 1 : 0;
    return 0;
}

// Returns true only after the window was accepted and closed. An empty name is turned away before
// anything changes; a wrong name or password goes through failLogin(), which makes the button
// usable again.
bool LoginWindow::loginRightNow()
{
    // Return during the check's own event loop must not start a second one.
    if (m_checking)
        return false;
    // The name is taken once, before the event loop below, so the check, the configuration and the
    // log all use the same one even if the field is edited meanwhile.
    const QString name = m_userName->text();
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("User name can not be empty!"), NMessageBox::Ok);
        return false;
    }
    // Both ways out below must clear this flag, or no further login could start.
    m_checking = true;
    m_loginButton->setText(tr("LOGGING"));
    m_loginButton->setEnabled(false);
    {
        // The store calls further down block the GUI thread; this short loop lets the window paint
        // the new button text first.
        QEventLoop loop;
        QTimer::singleShot(kCheckLoopMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    SqlLogDatabase *store = SqlLogDatabase::instance();
    UserInfo *users = nullptr;
    int count = 0;
    store->getUsers(UserInfo(), &users, &count);
    const UserInfo *user = firstUserNamed(users, count, name);
    bool right = false;
    if (user) {
        // The token counts only for the name it was remembered for, and it is checked again here.
        // While the state is remembered the password check is skipped, so the filler is never
        // tried as a password.
        const bool byToken = m_remembered && name == m_rememberedName
            && RememberedLogin::isRemembered(name);
        right = byToken || (!m_remembered && store->checkUserPassword(name, m_password->text()));
    }
    if (!right) {
        SqlLogDatabase::freeUsers(users, count);
        m_checking = false;
        failLogin(name, user != nullptr);
        return false;
    }
    // Copied out now because user points into the array that the next line frees.
    const int rights = user->right;
    SqlLogDatabase::freeUsers(users, count);

    // The same codes that autoLogin() reads. The automatic login is asked first because it implies
    // a kept password: both boxes checked give "11", keeping alone "10", neither "09".
    const QString code = m_autoLogin->isChecked()
        ? QStringLiteral("11")
        : (m_keepPassword->isChecked() ? QStringLiteral("10") : QStringLiteral("09"));
    RememberedLogin::writeConfigLine(code + name);
    if (m_keepPassword->isChecked())
        RememberedLogin::remember(name);
    else
        RememberedLogin::forget(name);

    CCommon::instance()->SetCurrentUser(name, QByteArray(), rights);

    LogDBInfo log;
    log.type = kLoginLogType;
    // Without an AM/PM mark, hh counts from 00 to 23, so the stored times sort as text.
    store::setFieldText(log.alarmtime,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    store::setFieldText(log.user, name);
    store::setFieldText(log.log, tr("user %1 succeed to login system!").arg(name));
    store->addLog(log);

    m_checking = false;
    // accept() hides the window and sets the result; close() then deletes it. Closing while it is
    // still visible would reject it instead.
    accept();
    close();
    return true;
}

void LoginWindow::failLogin(const QString &name, bool userExists)
{
    // Any failed check ends the remembered login; the next one needs the password.
    RememberedLogin::forget(m_remembered ? m_rememberedName : name);
    // Has to follow the call above, which still needs m_rememberedName. It also takes the filler
    // out of the password field.
    leaveRemembered();
    m_loginButton->setText(tr("Login"));
    m_loginButton->setEnabled(true);
    if (userExists) {
        // With a known user only the password is cleared, so the name need not be typed again.
        m_password->clear();
        NMessageBox::showMessage(tr("PassWord is invalid!"), NMessageBox::Ok);
    } else {
        m_userName->clear();
        m_password->clear();
        NMessageBox::showMessage(tr("UserName is invalid!"), NMessageBox::Ok);
    }
}

// Call this after the token was checked. The filler makes the field look filled, and setText()
// does not trigger onPasswordEdited().
void LoginWindow::setRemembered(const QString &name)
{
    m_remembered = true;
    m_rememberedName = name;
    m_password->setText(kRememberedFiller);
}

void LoginWindow::leaveRemembered()
{
    // Outside the remembered state nothing is cleared, so a password already typed survives a
    // change of the name.
    if (!m_remembered)
        return;
    m_remembered = false;
    m_rememberedName.clear();
    m_password->clear();
}

void LoginWindow::onPasswordEdited(const QString &text)
{
    if (!m_remembered)
        return;
    // The first typed character starts a password of its own; the filler goes.
    const QString typed = text.startsWith(kRememberedFiller) ? text.mid(kRememberedFiller.size())
                                                              : QString();
    // This clears the field, so the typed part is taken before it and put back after it. Typing x
    // after the filler leaves "x"; deleting a character of the filler, or typing inside it, leaves
    // an empty field.
    leaveRemembered();
    m_password->setText(typed);
}

void LoginWindow::usernameTextChanged(const QString &text)
{
    m_userName->setPalette(m_grayPalette);
    // Typing the remembered name again does not bring the state back; the password is then needed.
    if (m_remembered && text != m_rememberedName)
        leaveRemembered();
}

void LoginWindow::passwdTextChanged(const QString &text)
{
    const QString word = tr("PASSWORD");
    if (text.isEmpty()) {
        m_password->setEchoMode(QLineEdit::Normal);
        m_password->setText(word);
        m_password->setCursorPosition(0);
        return;
    }
    if (text.size() > word.size() && text.endsWith(word)) {
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setText(text.left(1));
        return;
    }
    if (text.size() >= 64)
        m_password->setText(text.left(63));
}

void LoginWindow::posChanged(int, int)
{
    // Moving the cursor to 0 calls this slot once more, which ends there because the cursor no
    // longer changes.
    const QString user = m_userName->text();
    if (user == tr("ACCOUNT") || user == tr("Username"))
        m_userName->setCursorPosition(0);
    const QString password = m_password->text();
    if (password == tr("PASSWORD") || password == tr("Password"))
        m_password->setCursorPosition(0);
}

void LoginWindow::closeWindow()
{
    // The rejected result is set first, then close() lets the window delete itself.
    reject();
    close();
}

void LoginWindow::minWindow()
{
    showMinimized();
    emit minimizedWnd();
}

void LoginWindow::closeLoginWnd()
{
    hide();
    m_loginButton->setEnabled(true);
}

void LoginWindow::stateChangedSlot(int state)
{
    // Together with rememberChangedSlot() this keeps one rule: automatic login implies a kept
    // password. Each slot reacts to one direction only, so they do not call each other in a
    // circle.
    if (state == Qt::Checked)
        m_keepPassword->setChecked(true);
}

void LoginWindow::rememberChangedSlot(int state)
{
    if (state == Qt::Unchecked && m_autoLogin->isChecked())
        m_autoLogin->setChecked(false);
}

// Handles keys, dragging of the frameless window and the cursor shape for the watched widgets.
// Returning true stops an event; mouse events are only observed and go on to their widget.
bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Swallowed, because QDialog would otherwise reject the window on Escape.
        if (key == Qt::Key_Escape)
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            loginRightNow();
            // Stops the key here, so the dialog cannot also click a default button.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag starts only on the window's own surface or on the two text labels, not on a field
        // or the close button.
        if (mouse->button() == Qt::LeftButton
            && (watched == this || watched == m_userLabel || watched == m_passwordLabel)) {
            m_pressed = true;
            m_pressGlobal = mouse->globalPos();
            m_pressPos = pos();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressed)
            move(m_pressPos + mouse->globalPos() - m_pressGlobal);
        // The hand shows slightly outside the button too: for a button at 210, 275 of 270 by 50
        // the area starts at 207, 272 and measures 277 by 57. It is compared in window
        // coordinates, since the event may come from a child.
        const QRect hot = m_loginButton->geometry().adjusted(-3, -3, 4, 4);
        setCursor(hot.contains(mapFromGlobal(mouse->globalPos())) ? Qt::PointingHandCursor
                                                                  : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Theme *theme = Theme::instance();
    const QRect band(0, 0, 630, 80);
    painter.fillRect(band, theme->color());
    painter.setPen(theme->color());
    // An outline drawn with a one-pixel pen reaches one pixel past its rectangle, so the rectangle
    // is made smaller to stay within the band.
    painter.drawRect(band.adjusted(0, 0, -1, -1));

    QFont mainFont = theme->mainTitleFont();
    mainFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    painter.setFont(mainFont);
    painter.setPen(theme->mainTitleColor());
    painter.drawText(theme->mainTitlePos(), theme->mainTitle());
    painter.setFont(theme->subTitleFont());
    painter.setPen(theme->subTitleColor());
    painter.drawText(theme->subTitlePos(), theme->subTitle());

    const QString logoPath = theme->loginLogoPath();
    if (!logoPath.isEmpty()) {
        // An image that cannot be loaded is skipped, and the title band appears without a logo. A
        // loaded one is stretched to the theme's rectangle, whatever its proportions.
        const QPixmap logo(logoPath);
        const QRect logoRect = theme->loginLogoRect();
        if (!logo.isNull())
            painter.drawPixmap(logoRect.topLeft(),
                logo.scaled(logoRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
