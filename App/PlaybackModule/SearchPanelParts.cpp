#include "SearchPanelParts.h"

#include "ContentTitleWidget.h"

#include "Widgets/DeviceTree.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <lumora/Clock.h>

namespace searchpanel {

const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

QDateTime todayAt(const char *time)
{
    const QDate today = QDateTime::fromSecsSinceEpoch(lumora::clock().wallSeconds()).date();
    return QDateTime::fromString(today.toString(QStringLiteral("yyyy-MM-dd"))
                                     + QLatin1Char(' ') + QLatin1String(time),
                                 QLatin1String(kTimeFormat));
}

QDateTimeEdit *timeEdit(QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(QLatin1String(kTimeFormat));
    // The picker button beside it does the arrows' work; without them the whole text fits.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setStyleSheet(QStringLiteral(
        "QDateTimeEdit{ border:1px solid #c8c9cd; border-radius:3px; min-height:23px;"
        "up-arrow:width:7px height:7px;}"));
    return edit;
}

PushButton *pictureButton(QWidget *parent, const QString &picture)
{
    auto *button = new PushButton(parent);
    button->setPicName(picture);
    return button;
}

QPushButton *searchButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{ min-width:170px; min-height:20px; border: 1px solid gray; "
        "border-radius:2px; }QPushButton:hover{ border: 1px solid #31b412; }"
        "QPushButton:pressed{ color:#31b412;border: 1px solid #31b412; }"));
    return button;
}

void SourceSection::show(bool showTree) const
{
    tree->setVisible(showTree);
    viewList->setVisible(!showTree);
    treeLayout->setContentsMargins(QMargins() + (showTree ? 5 : 0));
    listLayout->setContentsMargins(QMargins() + (showTree ? 0 : 5));
}

SourceSection makeSourceSection(QSplitter *splitter, const QString &styleSheet,
                                const QString &orgText, const QString &viewText,
                                bool orgTitleShown)
{
    SourceSection section;
    section.widget = new QWidget(splitter);
    section.widget->setFixedHeight(250);
    section.widget->setStyleSheet(styleSheet);
    section.orgTitle = new ContentTitleWidget(section.widget);
    section.orgTitle->setTitleText(orgText);
    section.tree = new DeviceTree(section.widget);
    section.viewTitle = new ContentTitleWidget(section.widget);
    section.viewTitle->setTitleText(viewText);
    section.viewList = new ViewWidget(section.widget);
    auto *layout = new QVBoxLayout(section.widget);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    section.treeLayout = new QVBoxLayout;
    section.treeLayout->addWidget(section.tree);
    section.listLayout = new QVBoxLayout;
    section.listLayout->addWidget(section.viewList);
    if (orgTitleShown)
        layout->addWidget(section.orgTitle);
    else
        section.orgTitle->hide();
    layout->addLayout(section.treeLayout, 1);
    layout->addWidget(section.viewTitle);
    layout->addLayout(section.listLayout, 1);
    return section;
}

void layOutButtons(QWidget *section, PushButton *left, PushButton *right, int spacing)
{
    auto *buttons = new QHBoxLayout;
    if (spacing >= 0)
        buttons->setSpacing(spacing);
    buttons->addStretch();
    buttons->addWidget(left);
    buttons->addWidget(right);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(section);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(20);
}

QVBoxLayout *fixSections(QWidget *panel, QSplitter *splitter,
                         std::initializer_list<QWidget *> sections)
{
    for (QWidget *section : sections)
        splitter->addWidget(section);
    for (int i = 0; i < splitter->count(); ++i)
        splitter->handle(i)->setEnabled(false);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter);
    return layout;
}

} // namespace searchpanel
