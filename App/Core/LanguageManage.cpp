/*
 * Turns a plain text list into the offered languages and, on request, installs the Qt translators
 * of the chosen one. An entry's position in m_entries identifies a language throughout: the combo
 * box carries it as item data, and loadLanguage gets such a number from GlobalDataCenter.
 * Reordering the list therefore changes which language a stored number selects.
 */
#include "LanguageManage.h"

#include "GlobalDataCenter.h"
#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QTranslator>

namespace {

LanguageManage *g_languages = nullptr;

const QString kListFile = QStringLiteral("language.ini");
const QString kFolder = QStringLiteral("/language/");

// A file field names a file inside the folder "language" and nothing else.
bool isPlainFileName(const QString &field)
{
    return !field.contains(QLatin1Char('/')) && !field.contains(QLatin1Char('\\'))
           && !field.contains(QLatin1String(".."));
}

} // namespace

LanguageManage *LanguageManage::existing()
{
    return g_languages;
}

LanguageManage *LanguageManage::instance()
{
    if (!g_languages)
        g_languages = new LanguageManage;
    return g_languages;
}

void LanguageManage::destroyInstance()
{
    delete g_languages;
    g_languages = nullptr;
}

LanguageManage::LanguageManage(QObject *parent)
    : QObject(parent)
{
    readLanguageList();
}

void LanguageManage::readLanguageList()
{
    QFile file(kListFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        NMessageBox::showMessage(QStringLiteral("Language failed to load!\n") + file.errorString(),
                                 NMessageBox::Ok);
        return;
    }
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Comment lines take no index, so adding one between two languages shifts nothing.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        m_entries.append(line);
    }
    file.close();
}

QString LanguageManage::displayName(const QString &entry)
{
    return entry.section(QLatin1Char('-'), 0, 0);
}

QStringList LanguageManage::translationFiles(const QString &entry)
{
    QStringList files = entry.split(QLatin1Char('-'));
    // split yields at least one element even for an empty entry, so removeFirst has something to
    // take. "English-a.qm--b.qm" leaves "a.qm" and "b.qm".
    files.removeFirst();
    files.removeAll(QString());
    return files;
}

void LanguageManage::fillLanguageCombo(QComboBox *combo)
{
    if (m_entries.isEmpty() || !combo)
        return;
    for (int i = 0; i < m_entries.size(); ++i)
        combo->addItem(QIcon(), displayName(m_entries.at(i)), i);
}

void LanguageManage::loadLanguage()
{
    int index = 0;
    GlobalDataCenter::instance()->sysLang(index);
    // With an empty list even index 0 is refused here, so at() is not reached.
    if (index < 0 || index >= m_entries.size()) {
        NMessageBox::showMessage(tr("Language failed to load!"), NMessageBox::Ok);
        return;
    }
    const QString folder = GlobalDataCenter::instance()->applicationDirectory() + kFolder;
    for (const QString &field : translationFiles(m_entries.at(index))) {
        if (!isPlainFileName(field)) {
            qWarning().noquote() << "----LanguageManage::loadLanguage---- not a file name:"
                                 << field;
            continue;
        }
        // The parent owns the translator, so deleting this object deletes it and Qt then stops
        // using it. Qt searches the latest installed translator first, so a later field wins where
        // two files translate the same text.
        auto *translator = new QTranslator(this);
        // A file that does not load leaves an empty translator: those texts stay English.
        translator->load(folder + field);
        QCoreApplication::installTranslator(translator);
    }
}
