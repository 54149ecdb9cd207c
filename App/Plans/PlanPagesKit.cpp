/*
 * Gives the plan pages their shared parts: style sheets, a length limit for text, the log entry,
 * the cancel question and the conversion of channels to tree nodes. The functions keep no state of
 * their own and need no order of calls.
 */
#include "PlanPagesKit.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/LogDBInfo.h"
#include "lumora/Clock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "Widgets/NMessageBox.h"
#include <QValidator>

namespace planpages {
namespace {

// Measures text in UTF-8 bytes, not characters, so ten Chinese characters of three bytes each
// count as 30 against kPlanTextBytes. Invalid makes the line edit refuse the typed change. Empty
// text is accepted here; the wizard checks for an empty name when it finishes.
class PlanTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        return input.toUtf8().size() > kPlanTextBytes ? Invalid : Acceptable;
    }
};

} // namespace

QString comboStyle()
{
    return QStringLiteral(
        "QComboBox{border-style:solid;border-width:1px;border-color:lightgray;"
        "background-color:white;}QComboBox::down-arrow{image:url(:/common/down-arrow_hover);}"
        "QComboBox::drop-down{border:0px;}");
}

QString buttonStyle()
{
    return QStringLiteral(
        "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
        "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
        "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}");
}

QString checkBoxStyle()
{
    return QStringLiteral("QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
                          "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}");
}

QString thinScrollBarStyle()
{
    // The 4-pixel radius is half the 8-pixel handle width, which rounds the ends, and the minimum
    // height keeps the handle large enough to grab in a long list.
    return QStringLiteral(
        "QScrollBar:vertical{width:10px;background:transparent;padding:0;}"
        "QScrollBar::handle:vertical{width:8px;border-radius:4px;"
        "background:rgba(120,140,160,110);min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(120,140,160,170);}"
        "QScrollBar::sub-line:vertical{height:8px;image:url(:/common/up);}"
        "QScrollBar::sub-line:vertical:hover{image:url(:/common/up_hover);}"
        "QScrollBar::add-line:vertical{height:8px;image:url(:/common/down);}"
        "QScrollBar::add-line:vertical:hover{image:url(:/common/down_hover);}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}");
}

void limitToPlanText(QLineEdit *edit)
{
    // A line edit does not own its validator, so the edit is made its parent and deletes it.
    edit->setValidator(new PlanTextValidator(edit));
}

void writePlanLog(const QString &pattern, const QString &planName)
{
    const QString user = CCommon::instance()->GetCurrentUserName();
    LogDBInfo entry;
    entry.type = kPlanConfigLog;
    store::setFieldText(entry.alarmtime, lumora::clock().localNow().toString(
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    store::setFieldText(entry.user, user);
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the user name is not
    // taken for a placeholder.
    store::setFieldText(entry.log, pattern.arg(user, planName));
    SqlLogDatabase::instance()->addLog(entry);
}

bool confirmCancel()
{
    // A free function has no tr of its own, so the translation context is named here and must
    // match the one in the translation files. Any answer except No counts as yes.
    return NMessageBox::showMessage(
               QCoreApplication::translate("PlanEventWidget", "Are you sure to cancel?"),
               NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::No;
}

QPushButton *wizardButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(65, 23);
    button->setStyleSheet(buttonStyle());
    return button;
}

QList<TreeNodeData> nodesOfChannels(const QList<ChannelInfo> &channels)
{
    QList<TreeNodeData> nodes;
    for (const ChannelInfo &channel : channels) {
        // Only these five fields are filled; the others keep what TreeNodeData starts with. Order
        // and duplicates carry over, and an empty list gives an empty list.
        TreeNodeData node;
        node.nType = channel.style;
        node.strName = channel.name;
        node.nGroupId = channel.myGroup;
        node.nDevId = channel.myDevice;
        node.nWayNum = channel.waynum;
        nodes << node;
    }
    return nodes;
}

} // namespace planpages
