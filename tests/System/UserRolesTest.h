#pragma once

// Shared by the user and role tests: a "db_log.db" of their own in a fresh working folder,
// the message boxes answered and recorded, a logged-in user in the facade, and the store's
// rows read back.

#include "KitTest.h"

#include "CCommon.h"
#include "Database/PasswordHash.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Widgets/NMessageBox.h"

#include <QDialog>
#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace userroles {

class StoreFolder
{
public:
    StoreFolder()
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        PasswordHash::setIterations(1000);
        SqlLogDatabase::release();
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
            messages << text;
            masks << mask;
            return answers.isEmpty() ? int(NMessageBox::Ok) : answers.takeFirst();
        });
    }
    ~StoreFolder()
    {
        NMessageBox::setTestHook(nullptr);
        SqlLogDatabase::release();
        CCommon::destroyInstance();
        QDir::setCurrent(m_old);
    }

    static int addRole(const QString &name, int right, const QString &mark = QString())
    {
        RoleInfo role;
        store::setFieldText(role.name, name);
        store::setFieldText(role.mark, mark);
        role.right = right;
        return SqlLogDatabase::instance()->addRole(role) ? role.id : -1;
    }

    static int addUser(const QString &name, const QString &password, int role, int right,
                       const QString &mark = QString())
    {
        UserInfo user;
        store::setFieldText(user.name, name);
        store::setFieldText(user.mark, mark);
        user.role = role;
        user.right = right;
        return SqlLogDatabase::instance()->addUser(user, password) ? user.id : -1;
    }

    static QList<UserInfo> users(const UserInfo &filter = UserInfo())
    {
        UserInfo *rows = nullptr;
        int count = 0;
        SqlLogDatabase::instance()->getUsers(filter, &rows, &count);
        QList<UserInfo> list;
        for (int i = 0; i < count; ++i)
            list << rows[i];
        SqlLogDatabase::freeUsers(rows, count);
        return list;
    }

    static UserInfo user(int id)
    {
        UserInfo filter;
        filter.id = id;
        const QList<UserInfo> found = users(filter);
        return found.isEmpty() ? UserInfo() : found.first();
    }

    static QList<RoleInfo> roles(const RoleInfo &filter = RoleInfo())
    {
        RoleInfo *rows = nullptr;
        int count = 0;
        SqlLogDatabase::instance()->getRoles(filter, &rows, &count);
        QList<RoleInfo> list;
        for (int i = 0; i < count; ++i)
            list << rows[i];
        SqlLogDatabase::freeRoles(rows, count);
        return list;
    }

    static RoleInfo role(int id)
    {
        RoleInfo filter;
        filter.id = id;
        const QList<RoleInfo> found = roles(filter);
        return found.isEmpty() ? RoleInfo() : found.first();
    }

    static void login(const QString &name, int rights)
    {
        QVERIFY(CCommon::instance()->SetCurrentUser(name, QByteArray(), rights));
    }

    QStringList messages;
    QList<int> masks;
    // Codes the next message boxes answer with, in order; Ok once it runs dry.
    QList<int> answers;

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Runs an action inside the next modal run of a dialog, once the run has begun; a dialog the
// action leaves open is rejected, so a test never hangs.
inline void duringRun(QDialog *dialog, std::function<void()> action)
{
    QTimer::singleShot(0, dialog, [dialog, action] {
        action();
        if (dialog->isVisible())
            dialog->reject();
    });
}

inline QString text(const char *field, size_t size)
{
    return store::fieldText(field, size);
}

} // namespace userroles
