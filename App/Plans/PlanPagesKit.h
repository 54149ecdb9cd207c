#pragma once

#include "Records/ChannelInfo.h"
#include "Records/TreeNodeData.h"

#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

// What the event-plan list and the wizard's pages share: their looks, the plan entries of the
// operation log, and the channels of a tree in the form the wizard's tables take.
namespace planpages {

// Operation-log type of every plan add, modify and delete.
constexpr int kPlanConfigLog = 1006;
// A plan's name and description fields hold 254 bytes of UTF-8 and their terminating zero.
constexpr int kPlanTextBytes = 254;

QString comboStyle();
QString buttonStyle();
QString checkBoxStyle();
// The program's thin vertical scroll bar over a table.
QString thinScrollBarStyle();

// Refuses at the edit any text longer than the plan's text fields hold, so nothing is cut
// when it is stored.
void limitToPlanText(QLineEdit *edit);

// One operation-log row of type 1006 at the shared clock's local time: the translated pattern
// with %1 the current user's name and %2 the plan's name.
void writePlanLog(const QString &pattern, const QString &planName);

// "Are you sure to cancel?": true for any answer but No, since cancelling stores nothing.
bool confirmCancel();

// A push button of the wizard's pages: 65 x 23 in their look.
QPushButton *wizardButton(const QString &text, QWidget *parent);

QList<TreeNodeData> nodesOfChannels(const QList<ChannelInfo> &channels);

} // namespace planpages
