/*
 * Runs the main window's life from making the shared singletons to destroying the managers and
 * stores, and carries out its commands in between. Logout and exit both ask first, then write a
 * user log record, and only then signal the rest of the program. A change of window size runs
 * through several members: the slot emits winFullStatusNow(false) and changes the state, Qt
 * delivers a WindowStateChange event, eventFilter answers it with winFullStatusNow(true), and
 * changeEvent follows with signalWindowResized.
 */
#include "MainWindow.h"

#include "CCommon.h"
#include "Database/ClearLogs.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "InstanceSegment.h"
#include "LanguageManage.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/NvdDataManager.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "Managers/VerifyRealtimeDataCenter.h"
#include "Records/LogDBInfo.h"
#include "Theme.h"
#include "TitleWidget.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "lockscreen.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>

namespace {

constexpr int kLogoutLogType = 1002;
constexpr int kExitLogType = 1003;

// Kept as a function-local static, so it is built on first use and is empty until a test sets it.
// The destructor therefore checks it before each call.
MainWindow::TeardownObserver &teardownObserver()
{
    static MainWindow::TeardownObserver observer;
    return observer;
}

} // namespace

void MainWindow::setTeardownObserver(TeardownObserver observer)
{
    teardownObserver() = std::move(observer);
}

MainWindow::MainWindow(QWidget *parent) : DropShadowWidget(parent)
{
    m_rightsText = tr("Has no enough right!");
    // Owned through a raw pointer and deleted at the end of the destructor.
    m_planViewDatabase = new PlanViewDatabase;
    setAcceptDrops(true);
    // The returned objects are dropped: these calls are here so that the singletons exist, in this
    // order, before the window is used.
    CCommon::instance();
    GlobalDataCenter::instance();
    SlaveManage::instance();
    setMinimumSize(352, 288);
    // A dialog-type top-level window without the system frame, minimisable and maximisable.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setWindowIcon(lumora::pictureIcon(QStringLiteral(":/logo/logo_icon")));
    resize(1024, 768);
    // The window filters its own events, so eventFilter sees each one before the window's own
    // handlers such as changeEvent.
    installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // Fixed order: the stores and managers that use the facade go before it, the facade (and
    // with it the engine) last. Nothing here makes an object that is already gone.
    const auto step = [](const char *name, const std::function<void()> &destroy) {
        // The observer is told only after the object is gone, so the names it receives give the
        // order of completed steps.
        destroy();
        if (teardownObserver())
            teardownObserver()(name);
    };
    step("SqlEventDatabase", [] { SqlEventDatabase::release(); });
    step("CDevManager", [] {
        // existing() is asked first because destroying a manager that was never used must not
        // create it here.
        if (CDevManager::existing())
            CDevManager::destroyInstance();
    });
    step("SqlLogDatabase", [] { SqlLogDatabase::release(); });
    step("SqlVisitorDatabase", [] { SqlVisitorDatabase::release(); });
    step("SqlCompareDatabase", [] { SqlCompareDatabase::release(); });
    step("MessageCenter", [] { MessageCenter::destroyInstance(); });
    step("GlobalDataCenter", [] { GlobalDataCenter::destroyInstance(); });
    step("EventPlanManage", [] { EventPlanManage::destroyInstance(); });
    step("TvWallManage", [] { TvWallManage::destroyInstance(); });
    step("LanguageManage", [] {
        if (LanguageManage::existing())
            LanguageManage::destroyInstance();
    });
    step("AlarmSubscribeManage", [] {
        if (AlarmSubscribeManage::existing())
            AlarmSubscribeManage::destroyInstance();
    });
    step("VerifyRealtimeDataCenter", [] { VerifyRealtimeDataCenter::destroyInstance(); });
    step("NvdDataManager", [] { NvdDataManager::release(); });
    step("ClearLogs", [] {
        if (ClearLogs::existing())
            ClearLogs::destroyInstance();
    });
    step("CCommon", [] { CCommon::destroyInstance(); });
    delete m_planViewDatabase;
    m_planViewDatabase = nullptr;
}

// Tests the user's rights as a bit mask and tells the user when the right is lacking. With rights
// 6, bit 4 gives 6 & 4 = 4 and passes; with rights 3 it gives 0, so the message appears and the
// result is false.
bool MainWindow::hasRight(int bit, const QString &text)
{
    if (CCommon::instance()->GetUserRight() & bit)
        return true;
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
    return false;
}

void MainWindow::trunPage(int current_page)
{
    Q_UNUSED(current_page)
}

void MainWindow::changeLanguage(LANGUAGE language)
{
    Q_UNUSED(language)
    emit signalTranslateLanguage();
}

// The text must carry a %1, which is replaced by the current user's name. The name is read at the
// moment of the call, so callers log before they announce a logout or exit.
void MainWindow::writeUserLog(int type, const QString &text)
{
    LogDBInfo log;
    log.type = type;
    const QString user = CCommon::instance()->GetCurrentUserName();
    store::setFieldText(log.alarmtime,
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    store::setFieldText(log.user, user);
    store::setFieldText(log.log, text.arg(user));
    SqlLogDatabase::instance()->addLog(log);
}

void MainWindow::logout()
{
    if (NMessageBox::showMessage(tr("Logout current user?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    // Automatic login is switched off: the second character of the remembered line is "0".
    QFile remembered(QStringLiteral("loginconfig.txt"));
    // A missing file is not made: there is no remembered login to switch off.
    if (remembered.exists() && remembered.open(QIODevice::ReadWrite | QIODevice::Text)) {
        // Only the first line is read and written back. "11abc" becomes "10abc", while a line
        // shorter than two characters is kept as it is.
        QString line = QString::fromUtf8(remembered.readLine()).remove(QLatin1Char('\n'));
        // ReadWrite does not truncate, so the old content is cut off here. The seek is needed as
        // well, because reading has moved the position and resize does not bring it back to the
        // start.
        remembered.resize(0);
        remembered.seek(0);
        if (line.size() >= 2)
            line[1] = QLatin1Char('0');
        remembered.write(line.toUtf8());
        remembered.close();
    }
    writeUserLog(kLogoutLogType, tr("user %1 succeed to logout system!"));
    markInstanceSegment();
    hide();
    emit MainWidgetLogout();
}

// Ends the session as logout does, but without the question, the log record or the change to
// "loginconfig.txt", so a remembered automatic login stays switched on.
void MainWindow::onAppReboot()
{
    hide();
    emit MainWidgetLogout();
}

void MainWindow::help()
{
    // Stays 0, the English manual, if sysLang leaves it unchanged. A value other than 0 or 1 opens
    // nothing.
    int language = 0;
    GlobalDataCenter::instance()->sysLang(language);
    const QString folder = GlobalDataCenter::instance()->applicationDirectory();
    QString manual;
    if (language == 0)
        manual = folder + QStringLiteral("/user's manual.pdf");
    else if (language == 1)
        manual = folder + QStringLiteral("/user's manual_zh_CN.pdf");
    else
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void MainWindow::lockScreen()
{
    if (NMessageBox::showMessage(tr("Are you sure you want to lock the screen?"),
                                 NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    // The lock window deletes itself once the user has unlocked.
    auto *lock = new lockscreen(nullptr);
    lock->setAttribute(Qt::WA_DeleteOnClose);
    // show() returns at once and the pointer is not kept. Having no parent, the lock window is a
    // top-level window of its own.
    lock->show();
}

void MainWindow::closeApp()
{
    if (NMessageBox::showMessage(tr("Exit the program?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    writeUserLog(kExitLogType, tr("user %1 succeed to shutdown the app!"));
    // Takes back one level of override cursor, and only if one is set.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    emit signalExitApp();
    close();
    // Ends the event loop explicitly, whatever close() did. The call returns here, and the loop
    // stops once control is back in it.
    QCoreApplication::exit(0);
}

void MainWindow::normalizeWindow()
{
    emit winFullStatusNow(false);
    showNormal();
    emit signalWindowResized();
}

void MainWindow::maximizeWindow()
{
    emit winFullStatusNow(false);
    showMaximized();
    emit signalWindowResized();
}

// Despite the name, true maximises the window rather than using Qt's full-screen state.
void MainWindow::fullScreenSlot(bool full)
{
    emit winFullStatusNow(false);
    if (full)
        showMaximized();
    else
        showNormal();
    emit signalWindowResized();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Swallows Escape and the Enter keys, so that they cannot trigger the default close or
        // accept action of a dialog.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    } else if (event->type() == QEvent::WindowStateChange) {
        emit winFullStatusNow(true);
    }
    return DropShadowWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    // A maximised window is neither dragged nor resized by its edges.
    if (!isMaximized())
        DropShadowWidget::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin())
        return;
    QPainter painter(this);
    // The skin picture is stretched to the whole window, without keeping its proportions.
    painter.drawPixmap(rect(), theme->skinPixmap(false));
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // A frameless window restored from the task bar repaints only once it is mapped again.
        setAttribute(Qt::WA_Mapped);
        // Minimising sends no resize signal, but restoring from the minimised state does.
        if (!(windowState() & Qt::WindowMinimized))
            emit signalWindowResized();
    }
    DropShadowWidget::changeEvent(event);
}
