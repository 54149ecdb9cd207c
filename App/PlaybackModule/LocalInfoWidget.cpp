/*
 * Finds the local files of one channel and span, lists them in a table and copies a chosen one
 * elsewhere. A search runs from searchLocalFiles through findFiles to fillTable, which rebuilds
 * the table with addFileRow. The file name carries the facts: rowFields splits it into device,
 * channel index and time, both for the rows and for the name of a saved copy. Each row keeps its
 * full path in the time cell, and selectedFilePath reads it back for the double click and the
 * save.
 */
#include "LocalInfoWidget.h"

#include "LocalTableWidget.h"
#include "RecordSearchCond.h"

#include "Players/DownloadProgressDialog.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "MainWindowPointer.h"
#include "Managers/CDevManager.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include <lumora/Clock.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPictureType = 2;
constexpr int kVideoChannelKind = 1;
const char kNameTime[] = "yyyyMMddhhmmss";

void message(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// The texts of a base name's fields as the rows show them: the device before the first "_",
// the channel index up to the second, the time up to the last (a download's stop follows it).
struct RowFields
{
    QString device;
    QString channelIndex;
    QString time;
};

// Cuts the name at its first, second and last "_", so "12_0_20240305081530_20240305082000" gives
// device "12", channel index "0" and time "20240305081530". A field the name lacks stays empty:
// "12_0" has no time, and a name without "_" is all device.
RowFields rowFields(const QString &baseName)
{
    RowFields fields;
    const int first = baseName.indexOf(QLatin1Char('_'));
    if (first < 0) {
        fields.device = baseName;
        return fields;
    }
    fields.device = baseName.left(first);
    const int second = baseName.indexOf(QLatin1Char('_'), first + 1);
    if (second < 0) {
        fields.channelIndex = baseName.mid(first + 1);
        return fields;
    }
    fields.channelIndex = baseName.mid(first + 1, second - first - 1);
    // With only two "_" the last is also the second, and the time runs to the end of the name;
    // otherwise what follows the last "_" is left off.
    const int last = baseName.lastIndexOf(QLatin1Char('_'));
    fields.time = last == second ? baseName.mid(second + 1)
                                 : baseName.mid(second + 1, last - second - 1);
    return fields;
}

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

LocalInfoWidget::LocalInfoWidget(QWidget *parent) : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral(
        "QWidget{ background:#f2f6fc; font-family:\"Microsoft YaHei\"; }"));
    m_table = new LocalTableWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The margin leaves room for the frame that paintEvent draws; at 0 the table would cover it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_table);
    // Created without a parent, so Qt does not delete it with this widget; the destructor has to.
    m_copyDialog = new DownloadProgressDialog;
    m_copyDialog->hide();
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &LocalInfoWidget::onSlotDoubleClicked);
}

LocalInfoWidget::~LocalInfoWidget()
{
    delete m_copyDialog;
}

void LocalInfoWidget::clearTable()
{
    m_table->clearContents();
    m_table->setRowCount(0);
}

QString LocalInfoWidget::selectedFilePath() const
{
    // addFileRow stores the path under Qt::UserRole in column 1, so the two must change together.
    // currentRow is -1 when no row is current, and the result is then empty.
    const int row = m_table->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_table->item(row, 1) : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QStringList LocalInfoWidget::findFiles(const QString &folder, const QString &prefix,
                                       int fileType, uint start, uint stop)
{
    // The shared listing keeps the prefix and suffix rules; the order by name and the time of
    // the last write are this list's own. Linux keeps no settable creation time.
    QStringList found = listMediaFiles(folder, prefix, fileType == kPictureType ? 2 : 1);
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive)
               < 0;
    });
    // Widened to the signed 64 bits of toSecsSinceEpoch, so that a write time before 1970 compares
    // as negative.
    const qint64 from = qint64(start);
    const qint64 to = qint64(stop);
    QStringList kept;
    for (const QString &path : qAsConst(found)) {
        // The last write counts, not the time in the name: for a span from 08:00 to 09:00, a
        // recording begun at 07:50 and last written at 08:10 is kept.
        const qint64 written = QFileInfo(path).lastModified().toSecsSinceEpoch();
        if (written >= from && written <= to)
            kept.append(path);
    }
    return kept;
}

void LocalInfoWidget::searchLocalFiles(const QVariant &cond)
{
    QStringList paths;
    // A value of another type leaves the list empty and ends in the same message as a search
    // without hits.
    if (cond.canConvert<RecordSearchCond>()) {
        const RecordSearchCond search = cond.value<RecordSearchCond>();
        // File names count channels from 0 and conditions from 1, so channel 3 of device 12 gives
        // "12_2_". The closing "_" keeps files of "12_20_" out.
        const QString prefix = QStringLiteral("%1_%2_").arg(search.deviceId)
                                   .arg(search.channel - 1);
        GlobalDataCenter *settings = GlobalDataCenter::instance();
        QString folder;
        if (search.fileType == kPictureType) {
            settings->captureFilePath(folder);
            paths = findFiles(folder, prefix, search.fileType, search.startTime,
                              search.stopTime);
        } else if (search.fileType == 1) {
            settings->videoFilePath(folder);
            paths = findFiles(folder, prefix, search.fileType, search.startTime,
                              search.stopTime);
            // Downloads are appended after the recordings. Each folder is sorted on its own, so
            // the joined list is not in one name order.
            settings->downFilePath(folder);
            paths += findFiles(folder, prefix, search.fileType, search.startTime,
                               search.stopTime);
        }
    }
    fillTable(paths);
    if (paths.isEmpty())
        message(tr("No find any local file!!!"));
}

void LocalInfoWidget::fillTable(const QStringList &paths)
{
    clearTable();
    m_table->setUpdatesEnabled(false);
    for (int row = 0; row < paths.size(); ++row)
        addFileRow(paths.at(row), row);
    m_table->setUpdatesEnabled(true);
}

void LocalInfoWidget::addFileRow(const QString &path, int row)
{
    // insertRow does nothing for a row beyond the current count, so rows must be added in order
    // from 0, as fillTable does.
    m_table->insertRow(row);
    const QFileInfo info(path);
    const QString baseName = info.completeBaseName();
    const RowFields fields = rowFields(baseName);
    const QDateTime time = QDateTime::fromString(fields.time, QLatin1String(kNameTime));

    QTableWidgetItem *timeItem =
        centred(time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                               : QString());
    timeItem->setData(Qt::UserRole, path);
    ChannelInfo channel;
    bool numeric = false;
    // toInt gives 0 for text that is not a number, which would pass for the first channel; the
    // flag keeps such names out of the lookup, which counts from 1.
    const int channelIndex = fields.channelIndex.toInt(&numeric);
    const bool named = numeric
                       && CDevManager::instance()->getChannelName(fields.device.toInt(),
                                                                  channelIndex + 1,
                                                                  kVideoChannelKind, &channel);
    m_table->setItem(row, 0, centred(QString::number(row + 1)));
    m_table->setItem(row, 1, timeItem);
    m_table->setItem(row, 2, centred(info.suffix() == QLatin1String("dav") ? tr("Video")
                                                                             : tr("Picture")));
    m_table->setItem(row, 3, centred(named ? channel.name : QString()));
    m_table->setItem(row, 4, centred(baseName));
    // Whole kilobytes, rounded down: 1536 bytes show as 1, and a file under 1024 bytes as 0.
    m_table->setItem(row, 5, centred(QString::number(info.size() / 1024)));
}

void LocalInfoWidget::onSlotDoubleClicked(int, int)
{
    emit signalShowSelectFileInfo(selectedFilePath());
}

void LocalInfoWidget::onSlotDownloadRecord()
{
    onSlotSaveRecord();
}

void LocalInfoWidget::onSlotSaveRecord()
{
    const QString source = selectedFilePath();
    if (source.isEmpty()) {
        message(tr("Select a record,please!"));
        return;
    }
    const QFileInfo info(source);
    // The table is only as fresh as the last search, so a file deleted since then is caught here,
    // before the save dialog opens.
    if (!info.isReadable()) {
        message(tr("File is not exists!"));
        return;
    }
    const RowFields fields = rowFields(info.completeBaseName());
    const int channelIndex = fields.channelIndex.toInt();
    const QString suffix = info.suffix();
    const QString stamp =
        lumora::clock().localNow().toString(QLatin1String(kNameTime));
    QString caption;
    QString filter;
    if (suffix == QLatin1String("dav")) {
        caption = tr("Save video");
        filter = QStringLiteral("Save Video Files (*.dav)");
    } else if (suffix == QLatin1String("bmp") || suffix == QLatin1String("jpg")
               || suffix == QLatin1String("png")) {
        caption = tr("Save picture");
        filter = QStringLiteral("Save Capture Files (*.%1)").arg(suffix);
    } else {
        return;
    }
    const QString answer = SaveFileAsker::ask(
        nullptr, caption, QStringLiteral("./%1.%2").arg(stamp, suffix), filter);
    if (answer.isEmpty())
        return;
    const QFileInfo chosen(answer);
    // A name typed without a suffix keeps the source's, so the copy stays playable.
    const QString targetSuffix = chosen.suffix().isEmpty() ? suffix : chosen.suffix();
    // The source's device and channel index go before the chosen name: "front" for device 12,
    // index 0 becomes "12_0_front". The copy thus keeps the start of the name that
    // searchLocalFiles matches.
    const QString target = QStringLiteral("%1/%2_%3_%4.%5")
                               .arg(chosen.absolutePath(), fields.device)
                               .arg(channelIndex)
                               .arg(chosen.completeBaseName(), targetSuffix);
    m_copyDialog->startCopy(source, target);
    const QWidget *main = mainWindow();
    const QSize area = main ? main->size() : QGuiApplication::primaryScreen()->size();
    m_copyDialog->move((area.width() - m_copyDialog->width()) / 2,
                       (area.height() - m_copyDialog->height()) / 2);
    m_copyDialog->show();
}

void LocalInfoWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#c7caca")));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so
    // without the adjustment the right and bottom edges would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
