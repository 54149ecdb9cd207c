/*
 * Lists the downloads recorded in the database and lets the user play, locate or clear them. The
 * database is the source: reloadDownloads throws all rows away and builds them again, filling
 * m_records in the same order, so that row i belongs to m_records[i]. Clearing deletes the record
 * and its file and then reloads, which restores that match. The row buttons reach their slots
 * through queued connections, and rowOfSender finds the row a click came from.
 */
#include "DownloadFinishedWidget.h"

#include "DownloadTableLook.h"
#include "FinishedOperatorWidget.h"

#include "Players/VideoDisplayWidget.h"

#include "Database/SqlLogDatabase.h"
#include "FileRevealer.h"
#include "GlobalDataCenter.h"
#include "MainWindowPointer.h"
#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"
#include "Widgets/NMessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 5;
constexpr int kRowHeight = 42;
constexpr int kOperatorColumn = 4;
constexpr int kComplete = 100;
constexpr int kVideoChannel = 1;
// Shares of the table's width, in per cent, column by column.
constexpr int kColumnShares[kColumns] = {10, 30, 20, 20, 20};

QLabel *centredLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    // A row is 42 px high: a text wider than its share (a date and time) takes two lines.
    label->setWordWrap(true);
    return label;
}

} // namespace

DownloadFinishedWidget::DownloadFinishedWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 10, 0);
    m_picture = new QLabel(this);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/download/ok")));
    m_count = new QLabel(tr("complete downloaded"), this);
    m_cleanAll = new QPushButton(tr("clean all"), this);
    m_cleanAll->setStyleSheet(QStringLiteral(
        "QPushButton{ width:94px;height:26px;background:#ffffff;border:1px solid #c8c9cd;"
        "border-radius:3px; }QPushButton::hover{ color:#ff0000; }"));
    top->addWidget(m_picture);
    top->addWidget(m_count);
    top->addStretch();
    top->addWidget(m_cleanAll);

    m_table = new QTableWidget(0, kColumns, this);
    setUpDownloadTable(m_table, kRowHeight);
    m_table->setStyleSheet(QStringLiteral(
        "QTableWidget{ border:1px solid #dddddd;alternate-background-color:#eeeff1; }"
        "QTableWidget::item:selected{ background:#ecf5fb;color:#ffffff; }"));
    m_table->installEventFilter(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);

    // Created without a parent, so it is a window of its own that no widget deletes; the
    // destructor has to.
    m_player = new VideoDisplayWidget;
    m_player->resize(640, 480);
    m_player->hide();

    connect(m_cleanAll, &QPushButton::clicked, this,
            &DownloadFinishedWidget::onSlotClearAllDownloaded);
    // The widget listens to its own signal: whoever emits onSignalFinishedTask gets the table
    // reloaded.
    connect(this, &DownloadFinishedWidget::onSignalFinishedTask, this,
            &DownloadFinishedWidget::onSlotUpdateDownloadedNum);
}

DownloadFinishedWidget::~DownloadFinishedWidget()
{
    delete m_player;
}

// Only the last part of the recorded name is used, so "a/b/clip" becomes "clip.dav" in the current
// download folder.
QString DownloadFinishedWidget::filePathOf(const DownloadDBInfo &record)
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    const QString name = QFileInfo(QString::fromUtf8(record.name)).fileName();
    return folder + QLatin1Char('/') + name + QStringLiteral(".dav");
}

FinishedOperatorWidget *DownloadFinishedWidget::operatorOf(int row) const
{
    return qobject_cast<FinishedOperatorWidget *>(m_table->cellWidget(row, kOperatorColumn));
}

void DownloadFinishedWidget::clearRows()
{
    // The rows' buttons may be the sender of the slot that runs: deleted once it returns.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (QWidget *cell = m_table->cellWidget(row, column)) {
                cell->hide();
                cell->deleteLater();
            }
        }
    }
    // Rows and records are emptied together, since slots use a row number as an index into
    // m_records.
    m_table->setRowCount(0);
    m_records.clear();
}

void DownloadFinishedWidget::reloadDownloads()
{
    ++m_reloads;
    clearRows();
    DownloadDBInfo filter;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getDownloads(filter, &rows, &count);
    // Without a buffer the count is set to 0, so the loop, the release and the caption all agree
    // on an empty result.
    if (!rows)
        count = 0;
    for (int i = 0; i < count; ++i) {
        m_records.append(rows[i]);
        insertDownloadRow(i, rows[i]);
    }
    // The buffer is released only after the loop has read the last record from it.
    SqlLogDatabase::freeBuffer(rows, count);
    m_count->setText(tr("downloaded %1").arg(count));
}

void DownloadFinishedWidget::insertDownloadRow(int row, const DownloadDBInfo &record)
{
    m_table->insertRow(row);
    auto *flag = centredLabel(QString());
    flag->setPixmap(QPixmap(QStringLiteral(":/download/videoflag")));
    m_table->setCellWidget(row, 0, flag);
    ChannelInfo channel;
    CDevManager::instance()->getChannelName(record.devid, record.chanid, kVideoChannel,
                                            &channel);
    // The name is looked up afresh at each reload; a channel whose lookup leaves the name empty
    // still gets its row, with a notice in place of the name.
    m_table->setCellWidget(row, 1, centredLabel(channel.name.isEmpty()
                                                    ? tr("channel not exists!")
                                                    : channel.name));
    m_table->setCellWidget(row, 2, centredLabel(QString::fromUtf8(record.time)));
    // Exactly 100 counts as complete; a record with 99 is shown as broken off.
    m_table->setCellWidget(row, 3, centredLabel(record.pos == kComplete ? tr("Downloaded")
                                                                        : tr("Break off")));
    // Queued connections let the button finish its click handling before a slot runs, which may
    // show a message box or rebuild the table.
    auto *buttons = new FinishedOperatorWidget(record);
    connect(buttons, &FinishedOperatorWidget::onClickedPlayButton, this,
            &DownloadFinishedWidget::onSlotToolPlayButtonClicked, Qt::QueuedConnection);
    connect(buttons, &FinishedOperatorWidget::onClickedOpenDirButton, this,
            &DownloadFinishedWidget::onSlotToolOpenDirButtonClicked, Qt::QueuedConnection);
    connect(buttons, &FinishedOperatorWidget::onClickedClearButton, this,
            &DownloadFinishedWidget::onSlotToolClearButtonClicked, Qt::QueuedConnection);
    m_table->setCellWidget(row, kOperatorColumn, buttons);
}

// Returns -1 outside a slot call, and also when the sender is no longer in the table, as can
// happen if the rows were rebuilt between the click and the queued slot.
int DownloadFinishedWidget::rowOfSender() const
{
    const QObject *from = sender();
    if (!from)
        return -1;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->cellWidget(row, kOperatorColumn) == from)
            return row;
    }
    return -1;
}

void DownloadFinishedWidget::onSlotToolPlayButtonClicked()
{
    const int row = rowOfSender();
    if (row >= 0)
        m_table->selectRow(row);
    // The record comes from the button widget itself, so playing does not depend on the row
    // number; the row is needed for the selection only.
    const auto *buttons = qobject_cast<const FinishedOperatorWidget *>(sender());
    if (!buttons)
        return;
    const QString path = filePathOf(buttons->record());
    if (!QFileInfo(path).isReadable()) {
        NMessageBox::showMessage(tr("File is not exists!"), NMessageBox::Ok, QString(), 0);
        return;
    }
    // Read before the player is touched, as it decides at the end whether this click shows or
    // closes it.
    const bool shown = m_player->isVisible();
    m_player->setPlayerPage(VideoDisplayWidget::kFilePage);
    m_player->playFile(path);
    if (QWidget *main = mainWindow()) {
        const QRect over = main->geometry();
        // Centres the player on the main window: with the centre at (960, 540) and a size of 640 x
        // 480 the corner goes to (640, 300). Without a main window the player stays where it is.
        m_player->move(over.center() - QPoint(m_player->width() / 2, m_player->height() / 2));
    }
    // A second click hides the player; it stops the file then, so that nothing plays unseen.
    if (shown)
        m_player->onSlotExitDialog();
    else
        m_player->show();
}

void DownloadFinishedWidget::onSlotToolOpenDirButtonClicked()
{
    const int row = rowOfSender();
    if (row < 0)
        return;
    m_table->selectRow(row);
    if (row >= m_records.size())
        return;
    const QString path = filePathOf(m_records.at(row));
    if (!QFileInfo(path).isReadable()) {
        NMessageBox::showMessage(tr("File is not exists!"), NMessageBox::Ok, QString(), 0);
        return;
    }
    FileRevealer::reveal(path);
}

// A file that is already gone is no error. Write permission is added because Windows does not
// delete read-only files.
void DownloadFinishedWidget::removeFile(const DownloadDBInfo &record)
{
    const QString path = filePathOf(record);
    QFile file(path);
    if (!file.exists())
        return;
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    file.remove();
}

// Reloads even if the row was not found, so the table shows the database's state in any case.
void DownloadFinishedWidget::onSlotToolClearButtonClicked()
{
    const int row = rowOfSender();
    if (row >= 0) {
        m_table->selectRow(row);
        if (row < m_records.size()) {
            // From here until the reload m_records is one entry shorter than the table, so row
            // numbers below this one do not fit in between.
            const DownloadDBInfo record = m_records.takeAt(row);
            SqlLogDatabase::instance()->deleteDownload(record);
            removeFile(record);
        }
    }
    reloadDownloads();
}

void DownloadFinishedWidget::onSlotClearAllDownloaded()
{
    // The copy is needed because clearRows empties m_records. It holds what the last reload found;
    // a record added to the database since then is not deleted and appears with the reload below.
    const QList<DownloadDBInfo> records = m_records;
    clearRows();
    for (const DownloadDBInfo &record : records) {
        SqlLogDatabase::instance()->deleteDownload(record);
        removeFile(record);
    }
    reloadDownloads();
}

void DownloadFinishedWidget::onSlotUpdateDownloadedNum()
{
    reloadDownloads();
}

bool DownloadFinishedWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::Resize)
        resizeColumns();
    return QWidget::eventFilter(watched, event);
}

// Works on the table's full width: 600 px give columns of 60, 180, 120, 120 and 120. Fractions of
// a pixel are cut off, so the columns never exceed the width.
void DownloadFinishedWidget::resizeColumns()
{
    const int width = m_table->width();
    for (int column = 0; column < kColumns; ++column)
        m_table->setColumnWidth(column, width * kColumnShares[column] / 100);
}
