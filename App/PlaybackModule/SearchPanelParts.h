#pragma once

#include <QDateTime>
#include <QString>

#include <initializer_list>

class ContentTitleWidget;
class DeviceTree;
class PushButton;
class QDateTimeEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;
class ViewWidget;

// What the two search panels of the playback page share: the time edits with their format,
// the picture buttons and the "Search" button's look.
namespace searchpanel {

extern const char kTimeFormat[];

// Today's date (shared clock) at a time of day given as "hh:mm:ss".
QDateTime todayAt(const char *time);
QDateTimeEdit *timeEdit(QWidget *parent);
PushButton *pictureButton(QWidget *parent, const QString &picture);
QPushButton *searchButton(const QString &text, QWidget *parent);
// The first section of a panel: the organisation tree and the plan-view list, one shown at a
// time, each inside a layout whose margins follow which one shows.
struct SourceSection
{
    QWidget *widget = nullptr;
    ContentTitleWidget *orgTitle = nullptr;
    ContentTitleWidget *viewTitle = nullptr;
    DeviceTree *tree = nullptr;
    ViewWidget *viewList = nullptr;
    QVBoxLayout *treeLayout = nullptr;
    QVBoxLayout *listLayout = nullptr;

    // The tree (true) or the view list; 5 pixels round the part shown, none round the other.
    void show(bool tree) const;
};
// Made in the splitter, 250 pixels high. The "Org Tree" title stands above the tree when
// `orgTitleShown`; otherwise it is made hidden and placed in no layout.
SourceSection makeSourceSection(QSplitter *splitter, const QString &styleSheet,
                                const QString &orgText, const QString &viewText,
                                bool orgTitleShown);
// The bottom section's two buttons, centred in a row 20 pixels above its lower edge.
void layOutButtons(QWidget *section, PushButton *left, PushButton *right, int spacing);
// The panel's three sections, in the splitter's order, fixed: no handle can be dragged. The
// panel's own layout holds the splitter inside 6 pixels; it is returned for its spacing.
QVBoxLayout *fixSections(QWidget *panel, QSplitter *splitter,
                         std::initializer_list<QWidget *> sections);

} // namespace searchpanel
