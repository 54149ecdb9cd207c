/*
 * Keeps a scrolling column of capture entries, with the head of the list at the top of the screen.
 * Both add methods build an entry as a child of the inner widget and pass it to addEntry, which
 * shows it, drops the oldest beyond the limit, sizes the inner widget and places the column again.
 * The scroll area is not set to resize its content, so the inner widget is sized by hand.
 */
#include "VisitorRegisterListWidget.h"

#include "RegisterIcon.h"
#include "VisitorGateRules.h"

#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kPanelWidth = 232;
constexpr int kEntryX = 6;
constexpr int kFirstEntryY = 5;
constexpr int kEntryStep = 190;

const char kScrollBarStyle[] =
    "QScrollBar:vertical{width:10px;background:rgba(0,0,0,10%);margin:10px 0px 10px 0px;"
    "padding-top:0px;padding-bottom:0px;}"
    "QScrollBar::handle:vertical{width:8px;background:rgba(0,0,0,25%);border-radius:4px;"
    "min-height:20px;}"
    "QScrollBar::handle:vertical:hover{width:8px;background:rgba(0,0,0,50%);"
    "border-radius:4px;min-height:20px;}"
    "QScrollBar::add-line:vertical{height:10px;width:10px;border-image:url(:/common/down);"
    "subcontrol-position:bottom;}"
    "QScrollBar::sub-line:vertical{height:10px;width:10px;border-image:url(:/common/up);"
    "subcontrol-position:top;}"
    "QScrollBar::add-line:vertical:hover{border-image:url(:/common/down_hover);}"
    "QScrollBar::sub-line:vertical:hover{border-image:url(:/common/up_hover);}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{"
    "background:rgba(0,0,0,10%);border-radius:4px;}";

} // namespace

VisitorRegisterListWidget::VisitorRegisterListWidget(QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_inner(new QWidget)
{
    setFixedWidth(kPanelWidth);
    setAutoFillBackground(true);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{ border:1px solid #dce4eb; }"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    // Acts as a floor for the later resizes: four entries ask for 770 and still get 800, five get
    // 960.
    m_inner->setMinimumHeight(800);
    // The inner widget was made without a parent; from here the scroll area owns it, and through
    // it the entries.
    m_scrollArea->setWidget(m_inner);
}

void VisitorRegisterListWidget::addFromPath(const QString &time, const QString &picturePath)
{
    addEntry(new RegisterIcon(time, picturePath, m_inner));
}

void VisitorRegisterListWidget::addFromData(const QString &time, const char *bytes, int length)
{
    // There is no path to load from, so the entry starts blank and gets its picture and time
    // afterwards.
    auto *entry = new RegisterIcon(QString(), QString(), m_inner);
    entry->setPixmap(QPixmap::fromImage(visitorgate::decodeJpeg(bytes, length)));
    entry->setTime(time);
    addEntry(entry);
}

void VisitorRegisterListWidget::addEntry(RegisterIcon *entry)
{
    // A child added to a parent that is already on screen stays hidden until it is shown.
    entry->show();
    m_entries.prepend(entry);
    // The new entry is already in, so the twenty-first pushes out the oldest. Deleting the widget
    // also takes it off the inner widget.
    if (m_entries.size() > kMaxEntries)
        delete m_entries.takeLast();
    m_inner->resize(width(), m_entries.size() * kEntryStep + 10);
    relayout();
}

// Entry 0 lies at y 5, entry 1 at 195 and the twentieth at 3615, inside the 3810 that addEntry
// gives a full column.
void VisitorRegisterListWidget::relayout()
{
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries.at(i)->move(kEntryX, kFirstEntryY + kEntryStep * i);
}

void VisitorRegisterListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_inner->resize(width(), m_entries.size() * RegisterIcon::kWidth);
    m_scrollArea->resize(size());
}
