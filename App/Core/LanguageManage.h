#pragma once

#include <QObject>
#include <QStringList>

class QComboBox;

// The offered languages of "language.ini" in the working folder and the translators of the
// chosen one. One line is one entry ("#" lines are comments): the display name, then the
// translation files of the folder "language" beside the program, all separated by "-".
// GUI thread; made on first use without a parent and kept for the run.
class LanguageManage : public QObject
{
    Q_OBJECT

public:
    static LanguageManage *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static LanguageManage *existing();
    // Deletes the object and clears its pointer; the next instance() reads "language.ini"
    // again. Installed translators go.
    static void destroyInstance();
    static void destroyInstanceForTests() { destroyInstance(); }

    explicit LanguageManage(QObject *parent = nullptr);

    void readLanguageList();
    void fillLanguageCombo(QComboBox *combo);
    // Installs the translators of the entry named by "system/syslang"; read once at start-up.
    void loadLanguage();

    QStringList entries() const { return m_entries; }
    static QString displayName(const QString &entry);
    // The entry's file fields in order, empty ones left out.
    static QStringList translationFiles(const QString &entry);

private:
    QStringList m_entries;
};
