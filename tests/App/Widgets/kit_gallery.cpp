// Shows the widget kit for a look by eye (screenshots under Xvfb): kit_gallery SCENE, where
// SCENE is page, pop, calendar or box.
#include "Widgets/AddViewWidget.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/CheckBox.h"
#include "Widgets/DropShadowWidget.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/HCalendarWidget.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/KitResources.h"
#include "Widgets/Label.h"
#include "Widgets/MyPushButton.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/ShadowPop.h"
#include "Widgets/SliderClick.h"
#include "Widgets/TabWidget.h"
#include "Widgets/ToggleButton.h"
#include "Widgets/ToolButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A coloured strip that also acts as parent for other widgets. A plain child QWidget leaves its
// background unpainted unless auto fill is on, so the palette colour alone would not show.
QWidget *band(QWidget *parent, const char *colour)
{
    auto *widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    return widget;
}

// Builds the main scene as one top-level window, with a title band above a body split into tabs
// and a side column. The picture paths need the resources to be registered, so main does that
// before calling this.
QWidget *page()
{
    auto *page = new DropShadowWidget;
    page->resize(1100, 760);
    page->move(20, 20);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget *title = band(page, "#2B5F8C");
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(8, 0, 0, 0);
    titleRow->setSpacing(0);
    for (const char *name : {"returntowidget", "user", "skin", "lock", "help"}) {
        auto *button = new PushButton(title);
        button->setPicName(QStringLiteral(":/sysButton/") + QLatin1String(name));
        titleRow->addWidget(button);
    }
    auto *tool = new ToolButton(QStringLiteral(":/sysButton/skin"), title);
    tool->setText(QStringLiteral("Live"));
    // One tool is set pressed and the next left alone, so both states appear side by side in a
    // still picture.
    tool->setPressed(true);
    titleRow->addWidget(tool);
    auto *tool2 = new ToolButton(QStringLiteral(":/sysButton/user"), title);
    tool2->setText(QStringLiteral("Files"));
    titleRow->addWidget(tool2);
    // The stretch takes the spare width and pushes the window buttons to the right end; their top
    // alignment keeps them at the upper edge when the row is taller than they are.
    titleRow->addStretch();
    for (const char *name : {"min", "max", "close"}) {
        auto *button = new PushButton(title);
        button->setPicName(QStringLiteral(":/sysButton/") + QLatin1String(name));
        titleRow->addWidget(button, 0, Qt::AlignTop);
    }
    layout->addWidget(title);

    auto *body = new QHBoxLayout;
    layout->addLayout(body);
    auto *tabs = new TabWidget(page, true);
    auto *table = new QTableWidget(4, 3);
    auto *header = new NHeaderView(Qt::Horizontal);
    // The header is attached before its sections are set up, because a header view has no sections
    // until it shares the table's model.
    table->setHorizontalHeader(header);
    table->setHorizontalHeaderLabels({"Select", "Device", "Operation"});
    header->setSectionCheckable(0, true);
    // The partial state agrees with the rows below, where only some boxes are checked.
    header->setCheckState(Qt::PartiallyChecked, 0);
    table->setColumnWidth(0, 90);
    table->setColumnWidth(1, 160);
    table->setColumnWidth(2, 260);
    for (int row = 0; row < 4; ++row) {
        auto *check = new CheckBox(QString::number(row));
        // Rows 1 and 3 come out checked, rows 0 and 2 unchecked.
        check->setCheckState(row % 2 ? Qt::Checked : Qt::Unchecked);
        table->setCellWidget(row, 0, check);
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Camera %1").arg(row + 1)));
        table->setCellWidget(row, 2, new OperatorGroupButton(row));
        table->setRowHeight(row, 34);
    }
    tabs->addTab(table, QStringLiteral("Devices"));
    tabs->addTab(new QLabel(QStringLiteral("groups")), QStringLiteral("Groups"));
    tabs->setConfigButtonsVisible(true);
    // Stretch 3 here against 1 for the side column shares the width about three to one, so of 1100
    // pixels the side gets roughly 275.
    body->addWidget(tabs, 3);

    auto *side = new QWidget(page);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(new Label(QStringLiteral("Preset points")));
    sideLayout->addWidget(new Label(QStringLiteral("Cruise")));
    auto *cards = new QWidget(side);
    cards->setFixedHeight(180); // the flow reports no height for its width
    auto *flow = new FlowLayout(cards, 4, 6, 6);
    // Seven cards of 80 pixels need 560 even without gaps, more than the side column's share, so
    // the flow has to wrap. The third card has its own colour, which makes its place in the order
    // easy to follow.
    for (int i = 0; i < 7; ++i) {
        QWidget *card = band(cards, i == 2 ? "#BFE3F7" : "#E4E9ED");
        card->setFixedSize(80, 50);
        flow->addWidget(card);
    }
    sideLayout->addWidget(cards);
    auto *toggle = new ToggleButton(side);
    toggle->setText(QStringLiteral("Favourite"));
    sideLayout->addWidget(toggle);
    auto *slider = new SliderClick(Qt::Horizontal, side);
    slider->setValue(40);
    sideLayout->addWidget(slider);
    auto *icon = new MyPushButton(side);
    icon->setIconName(QStringLiteral(":/resourceManage/setting"));
    icon->setText(QStringLiteral("Settings"));
    sideLayout->addWidget(icon);
    QWidget *dark = band(side, "#575757");
    auto *darkRow = new QHBoxLayout(dark);
    auto *pad = new IrRegularButton(dark);
    // All three arguments are the same picture, so the pad's image stays the same whichever one is
    // drawn.
    pad->setPixmaps(":/singleScreen/close", ":/singleScreen/close", ":/singleScreen/close");
    darkRow->addWidget(pad);
    // Plain labels draw these pictures directly, so they can be looked at without hovering over or
    // pressing a button.
    for (const char *name : {"close_hover", "max_pressed", "skin_hover"}) {
        auto *label = new QLabel(dark);
        label->setPixmap(QPixmap(QStringLiteral(":/skin_sysButton/") + QLatin1String(name)));
        darkRow->addWidget(label);
    }
    sideLayout->addWidget(dark);
    sideLayout->addStretch();
    body->addWidget(side, 1);
    page->show();

    // The busy widget is in no layout, so it keeps the position given here: on a page 1100 wide, x
    // is 550 - 33 = 517. Being the last child created, it is stacked above the page's other
    // children.
    auto *busy = new BusyWidget(page);
    busy->move(page->width() / 2 - 33, 560);
    busy->start(200);
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any widget or pixmap, and the font rules and
    // resources are in place before a scene is built.
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // Without an argument the page scene is shown. A word that matches none of the comparisons
    // below falls through to the message box, so "box" itself is never tested for.
    const QString scene = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("page");
    if (scene == QLatin1String("page")) {
        page();
    } else if (scene == QLatin1String("pop")) {
        // Two pops of equal size differ only in the constructor flag and title. The first ends at
        // x = 440 and the second starts at 480, so they can be compared without overlapping.
        auto *pop = new ShadowPop(nullptr, true);
        pop->resize(400, 300);
        pop->move(40, 40);
        pop->show();
        pop->setTitle(QStringLiteral("Add device"));
        auto *plain = new ShadowPop(nullptr, false);
        plain->resize(400, 300);
        plain->move(480, 40);
        plain->show();
        plain->setTitle(QStringLiteral("Plain look"));
        auto *view = new AddViewWidget;
        view->move(40, 400);
        view->setViewName(QStringLiteral("Lobby"));
        view->show();
        // The page scene passes true for this flag, so the two scenes together show both forms of
        // the tab widget.
        auto *tabs = new TabWidget(nullptr, false);
        tabs->addTab(new QLabel(QStringLiteral("page one")), QStringLiteral("Local"));
        tabs->addTab(new QLabel(QStringLiteral("page two")), QStringLiteral("Remote"));
        tabs->resize(400, 200);
        tabs->move(480, 400);
        tabs->show();
    } else if (scene == QLatin1String("calendar")) {
        auto *picker = new HCalendarWidget;
        // A fixed date and time keep screenshots the same from day to day.
        picker->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(8, 30)));
        picker->popupAt(QPoint(400, 60));
        picker->show();
    } else {
        // The timer can fire only once app.exec is running, so the box opens from inside the event
        // loop and not before it.
        QTimer::singleShot(300, [] {
            NMessageBox::showMessage(QStringLiteral("Delete the selected device?"), 0x10014000,
                                     QString(), 0);
        });
    }
    return app.exec();
}
