/*
 * A frameless window that edits one server record, tests its login and writes it to the database.
 * Both the test and the save go through collectFields(), which checks the edits and copies them
 * into m_server. The test does not block: showBusy() starts a ticking wait, and either the
 * server's status signal or the time limit ends it with hideBusy() and showResult(). To change an
 * existing record, loadServer() has to supply it first, because its id is kept only in m_server,
 * and setEditMode() decides whether the save adds or modifies.
 */
#include "NewVerifyServerWidget.h"

#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"
#include "Widgets/WindowDragMover.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const char kDefaultPort[] = "8091";
const int kHighestPort = 65535;
const int kBusySize = 80;

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(72, 24);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

NewVerifyServerWidget::NewVerifyServerWidget(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(new QLabel(tr("add server"), this)), m_close(new QPushButton(m_title)),
      m_login(textButton(tr("Login"), this)), m_status(new QLabel(this)),
      m_cancel(textButton(tr("Cancel"), this)), m_save(textButton(tr("Save"), this)),
      m_busy(new QDialog(this, Qt::Dialog | Qt::FramelessWindowHint)),
      m_busyPicture(new QLabel(m_busy)),
      m_busyMovie(new QMovie(QStringLiteral(":/busyWidget/looppic"), QByteArray(), this)),
      m_loginWait(new TickTimer(this))
{
    resize(500, 460);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);

    m_title->setFixedHeight(33);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("font-size:14px;color:#333333;"));
    m_close->setFixedSize(11, 11);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-image:url(:/sysButton/exit);}"
                       "QPushButton:hover{border-image:url(:/sysButton/exit-hover);}"
                       "QPushButton:pressed{border-image:url(:/sysButton/exit-pressed);}"));

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(12);
    m_name = addRow(form, 0, tr("Device:"), true);
    m_address = addRow(form, 1, tr("Ip:"), true);
    m_port = addRow(form, 2, tr("Port:"), true);
    m_user = addRow(form, 3, tr("Username:"), true);
    m_password = addRow(form, 4, tr("Password:"), true);
    m_mark = addRow(form, 5, tr("Mark:"), false);
    // Five digits at most: a sixth one is refused as it is typed.
    m_port->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_port));
    m_port->setText(QLatin1String(kDefaultPort));
    m_password->setEchoMode(QLineEdit::Password);
    auto *formRow = new QHBoxLayout;
    formRow->addStretch();
    formRow->addLayout(form);
    formRow->addStretch();

    m_status->setMinimumWidth(100);
    auto *loginRow = new QHBoxLayout;
    loginRow->addStretch();
    loginRow->addWidget(m_login);
    loginRow->addSpacing(10);
    loginRow->addWidget(m_status);
    loginRow->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 20, 0);
    buttonRow->addStretch();
    buttonRow->setSpacing(10);
    buttonRow->addWidget(m_cancel);
    buttonRow->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    // Leaves free the 1 pixel frame that paintEvent() draws; the children would cover it
    // otherwise.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacing(30);
    layout->addLayout(formRow);
    layout->addStretch();
    layout->addLayout(loginRow);
    layout->addStretch();
    layout->addLayout(buttonRow);
    layout->addSpacing(20);

    m_busy->setWindowOpacity(0.8);
    m_busy->setStyleSheet(QStringLiteral("background-color:rgb(55, 135,215);"));
    m_busy->setFixedSize(kBusySize, kBusySize);
    m_busyPicture->setGeometry(0, 0, kBusySize, kBusySize);
    m_busyPicture->setScaledContents(true);
    m_busyPicture->setMovie(m_busyMovie);
    m_busy->hide();

    // The time limit is looked at only on a tick, so a wait can overrun kLoginWaitMs by up to one
    // interval.
    m_loginWait->setInterval(1000);
    // Without a system frame there is no title bar to drag the window by.
    new WindowDragMover(this);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_login, &QPushButton::clicked, this, &NewVerifyServerWidget::onSlotLoginFunc,
            Qt::DirectConnection);
    connect(m_save, &QPushButton::clicked, this, &NewVerifyServerWidget::onSlotSaveFunc,
            Qt::DirectConnection);
    connect(m_cancel, &QPushButton::clicked, this, &NewVerifyServerWidget::onSlotCancelFunc,
            Qt::DirectConnection);
    // Queued, so an answer given while loginServer() is still running is handled only after
    // onSlotLoginFunc() has returned.
    connect(FaceCompareDataManager::instance(), &FaceCompareDataManager::signalServerStatus,
            this, &NewVerifyServerWidget::onSlotServerOnlineStatus, Qt::QueuedConnection);
    connect(m_loginWait, &TickTimer::timeout, this, &NewVerifyServerWidget::onSlotLoginWaitTick);
}

NewVerifyServerWidget::~NewVerifyServerWidget() = default;

QLineEdit *NewVerifyServerWidget::addRow(QGridLayout *form, int row, const QString &caption,
                                         bool required)
{
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedHeight(25);
    auto *edit = new QLineEdit(this);
    edit->setFixedSize(200, 25);
    // The star is only a sign for the user; collectFields() decides which fields must be filled,
    // so the two have to be changed together.
    auto *mark = new QLabel(required ? QStringLiteral("*") : QString(), this);
    mark->setStyleSheet(QStringLiteral("color:#ff0000;"));
    mark->setFixedSize(10, 25);
    form->addWidget(label, row, 0);
    form->addWidget(edit, row, 1);
    form->addWidget(mark, row, 2);
    return edit;
}

void NewVerifyServerWidget::loadServer(const VerifyServerInfo &server)
{
    // The whole record is kept, not just the fields on the form: its id tells modifyVerifyServer()
    // what to change.
    m_server = server;
    m_name->setText(server.name);
    m_address->setText(server.ip);
    m_port->setText(QString::number(server.port));
    m_user->setText(server.user);
    m_password->setText(server.pass);
    m_mark->setText(server.mark);
    m_status->setText(tr("check online?"));
    m_status->setStyleSheet(QStringLiteral("color:#333333;"));
}

void NewVerifyServerWidget::setEditMode(int mode)
{
    m_mode = mode;
}

// Copies the form into m_server only when all checks pass; on false the record is as it was
// before. An empty port is not numeric, 0 is refused, 65535 passes, and 70000 gets past the
// five-digit validator but is refused here. The mark may be empty.
bool NewVerifyServerWidget::collectFields()
{
    const QString name = m_name->text();
    const QString address = m_address->text();
    bool numeric = false;
    const int port = m_port->text().toInt(&numeric);
    const QString user = m_user->text();
    const QString password = m_password->text();
    // A port above 65535 can never be reached: it is refused as 0 is.
    if (name.isEmpty() || address.isEmpty() || user.isEmpty() || password.isEmpty() || !numeric
        || port <= 0 || port > kHighestPort)
        return false;
    m_server.ip = address;
    m_server.port = port;
    m_server.name = name;
    m_server.user = user;
    m_server.pass = password;
    m_server.mark = m_mark->text();
    return true;
}

void NewVerifyServerWidget::onSlotLoginFunc()
{
    // An active wait timer means that a test is still running; another one is refused with the
    // same message.
    if (!collectFields() || m_loginWait->isActive()) {
        NMessageBox::showMessage(tr("invalid field,please check!"), NMessageBox::Ok);
        return;
    }
    // Starts the wait before the request goes out, so the time spent in loginServer() counts
    // towards the limit.
    showBusy();
    // The answer comes queued, through signalServerStatus.
    FaceCompareDataManager::instance()->loginServer(m_server.ip, m_server.port, m_server.user,
                                                    m_server.pass);
}

// The signal serves only as a trigger. Its online flag is ignored and the state is fetched anew,
// since a queued signal may be out of date when it is handled. It also comes through when no test
// is running, and the status text then follows the server's state.
void NewVerifyServerWidget::onSlotServerOnlineStatus(QString ip, int port, bool)
{
    // Another server's state says nothing about this test.
    if (ip != m_server.ip || port != m_server.port)
        return;
    hideBusy();
    FaceServerState state;
    FaceCompareDataManager::instance()->getServerStaus(ip, port, &state);
    // The address is compared once more, so a state that was not filled in for this server counts
    // as failed.
    showResult(state.ip == m_server.ip && state.port == m_server.port && state.online);
}

void NewVerifyServerWidget::onSlotLoginWaitTick()
{
    // A monotonic clock keeps the wait right when the system time is changed.
    if (lumora::clock().monotonicMs() - m_loginStartMs < kLoginWaitMs)
        return;
    qDebug().noquote() << "----NewVerifyServerWidget----no login answer from" << m_server.ip
                       << m_server.port;
    hideBusy();
    // Not final: an answer that comes after the limit still reaches onSlotServerOnlineStatus() and
    // replaces this result.
    showResult(false);
}

void NewVerifyServerWidget::showResult(bool ok)
{
    m_status->setText(ok ? tr("Ok!") : tr("Failed!"));
    m_status->setStyleSheet(ok ? QStringLiteral("color:#00ff00;")
                               : QStringLiteral("color:#ff0000;"));
}

void NewVerifyServerWidget::showBusy()
{
    m_loginStartMs = lumora::clock().monotonicMs();
    m_loginWait->start();
    // The busy picture is a window of its own, so it needs screen coordinates. In a window of 500
    // by 460 its corner lies at (210, 190), which centres its 80 pixels.
    m_busy->move(mapToGlobal(QPoint((width() - kBusySize) / 2, (height() - kBusySize) / 2)));
    m_busyMovie->start();
    // show() returns at once, which lets the caller send the login request; exec() would hold it
    // back until the picture closed.
    m_busy->show();
}

void NewVerifyServerWidget::hideBusy()
{
    m_loginWait->stop();
    m_busyMovie->stop();
    m_busy->hide();
}

// Saving does not depend on a login test. If the database refuses the record, the window stays
// open with the fields as typed, so the user can try again.
void NewVerifyServerWidget::onSlotSaveFunc()
{
    if (!collectFields()) {
        NMessageBox::showMessage(tr("invalid field,please check!"), NMessageBox::Ok);
        return;
    }
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    bool saved = false;
    if (m_mode == AddMode) {
        // Drops the id that an earlier loadServer() may have left in the record.
        m_server.id = 0;
        saved = store->addVerifyServer(m_server);
    } else {
        saved = store->modifyVerifyServer(m_server);
    }
    if (!saved) {
        NMessageBox::showMessage(m_mode == AddMode ? tr("failed to add server!")
                                                   : tr("failed to modify server!"),
                                 NMessageBox::Ok);
        return;
    }
    // Sent only after a successful write, so a receiver can read the record from the database.
    emit signalSavedVerifyServer();
    hide();
}

// Puts the form back to an empty one with the default port. m_server and the mode are left alone,
// and neither saving nor the close button clears the fields.
void NewVerifyServerWidget::onSlotCancelFunc()
{
    m_name->clear();
    m_address->clear();
    m_user->clear();
    m_password->clear();
    m_mark->clear();
    m_port->setText(QLatin1String(kDefaultPort));
    m_status->clear();
    hide();
}

void NewVerifyServerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(QStringLiteral("#dddddd")));
    // An outline drawn with a 1 pixel pen reaches one pixel past the rectangle's size, so without
    // the -1 the right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The title bar's lower edge.
    const int below = m_title->geometry().bottom() + 1;
    // With the title at y 1 and 33 high, bottom() is 33 and the line lies at 34, the first row
    // below it. It runs from 1 to width - 2 to stay inside the frame.
    painter.drawLine(1, below, width() - 2, below);
}

// The close button is a child of the title and in no layout, so it is placed here in the title's
// coordinates: at a width of 500 it goes to x 477 and y 11, 10 pixels from the title's right end.
void NewVerifyServerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title spans the window inside its 1 px frame.
    m_close->move(width() - 2 - 10 - m_close->width(), (m_title->height() - m_close->height()) / 2);
}
