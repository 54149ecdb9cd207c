#pragma once

#include <QDateTime>
#include <QString>

#include <initializer_list>

class PushButton;
class QDateTimeEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

// What the two search panels of the playback page share: the time edits with their format,
// the picture buttons and the "Search" button's look.
namespace searchpanel {

extern const char kTimeFormat[];

// Today's date (shared clock) at a time of day given as "hh:mm:ss".
QDateTime todayAt(const char *time);
QDateTimeEdit *timeEdit(QWidget *parent);
PushButton *pictureButton(QWidget *parent, const QString &picture);
QPushButton *searchButton(const QString &text, QWidget *parent);
// The bottom section's two buttons, centred in a row 20 pixels above its lower edge.
void layOutButtons(QWidget *section, PushButton *left, PushButton *right, int spacing);
// The panel's three sections, in the splitter's order, fixed: no handle can be dragged. The
// panel's own layout holds the splitter inside 6 pixels; it is returned for its spacing.
QVBoxLayout *fixSections(QWidget *panel, QSplitter *splitter,
                         std::initializer_list<QWidget *> sections);

} // namespace searchpanel
