/*
 * Moves the process into a temporary folder for as long as one StoreFolder lives and puts it back
 * afterwards. The current directory, the message hook and the database instance belong to the
 * whole process, so two StoreFolders must not overlap. The static helpers work on that shared
 * instance and read no member.
 */
#pragma once

// Shared by the login and first-run tests: a store in the test's own folder, the messages
// the dialogs showed, and the log rows of logins.

#include "EntryTest.h"
#include "KitTest.h"

#include "Database/PasswordHash.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Widgets/NMessageBox.h"

#include <QTemporaryDir>

#include <memory>

namespace entrytest {

class StoreFolder
{
public:
    StoreFolder()
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        PasswordHash::setIterations(1000);
        // Answers each message box with Ok at once, so no test waits for a click; the hook holds
        // `this`.
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            messages << text;
            return int(NMessageBox::Ok);
        });
    }
    ~StoreFolder()
    {
        NMessageBox::setTestHook(nullptr);
        // Comes before the folder goes: m_dir deletes it only after this body has run.
        SqlLogDatabase::release();
        QDir::setCurrent(m_old);
    }

    // Returns the new user's id, or -1 on failure; the default right sets the lowest 14 bits.
    static int addUser(const QString &name, const QString &password, int role = 0,
        int right = 0x3fff)
    {
        UserInfo user;
        store::setFieldText(user.name, name);
        store::setFieldText(user.password, password);
        user.role = role;
        user.right = right;
        return SqlLogDatabase::instance()->addUser(user) ? user.id : -1;
    }

    static int addRole(const QString &name)
    {
        RoleInfo role;
        store::setFieldText(role.name, name);
        role.right = 1;
        return SqlLogDatabase::instance()->addRole(role) ? role.id : -1;
    }

    static QStringList loginLogs()
    {
        LogDBInfo filter;
        filter.type = 1001;
        LogDBInfo *rows = nullptr;
        int count = 0;
        SqlLogDatabase::instance()->getLogs(filter, &rows, &count);
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << store::fieldText(rows[i].user) + QLatin1Char('|')
                    + store::fieldText(rows[i].log);
        // The texts are copies, so they outlive the rows.
        SqlLogDatabase::freeBuffer(rows, count);
        return texts;
    }

    QStringList messages;

private:
    QTemporaryDir m_dir;
    QString m_old;
};

} // namespace entrytest
