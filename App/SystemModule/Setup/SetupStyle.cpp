/*
 * Holds what the setup pages share: style sheets, button looks, the name of the settings file and
 * the restart question.
 */
#include "Setup/SetupStyle.h"

#include "Widgets/NMessageBox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace SetupStyle {

const char *const kFieldStyle =
    "QLineEdit{border:1px solid #c9d3dd;border-radius:2px;padding:0 4px;"
    "min-height:26px;color:#333333;background:white;}"
    "QLineEdit:disabled{background:#f2f2f2;color:#8a8a8a;}"
    "QComboBox{min-height:26px;}";
const char *const kLabelStyle = "QLabel{color:#333333;}";

// A relative name, so the file is looked up in the current working directory of the process.
QString settingsFile()
{
    return QStringLiteral("config.ini");
}

// True for Yes alone. A free function has no tr(), so the translation context is named explicitly.
bool askRestart()
{
    const QString question = QCoreApplication::translate("SetupStyle",
        "Click \"Yes\" to restart the program and apply the configuration.");
    return NMessageBox::showMessage(question, NMessageBox::Yes | NMessageBox::No)
        == NMessageBox::Yes;
}

void styleActionButton(QPushButton *button)
{
    button->setFixedSize(100, 30);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:#0582ec;color:white;border:none;border-radius:2px;}"
        "QPushButton:hover{background:#2a97f3;}QPushButton:pressed{background:#0468c0;}"));
}

// Only the height is fixed; the width may grow from 70 pixels to fit a longer translated text.
void styleSmallButton(QPushButton *button)
{
    button->setFixedHeight(28);
    button->setMinimumWidth(70);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:#f4f8fc;color:#333333;border:1px solid #c9d3dd;"
        "border-radius:2px;padding:0 8px;}QPushButton:hover{background:#e3effa;}"));
}

} // namespace SetupStyle
