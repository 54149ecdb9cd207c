/*
 * Draws one hit card straight from the person record stored under Qt::UserRole, at fixed offsets
 * from the item's top left corner. The picture file is loaded during the paint, and a record
 * without a name has its texts looked up in the compare database at that moment. The offsets
 * assume the 150-pixel item height set by the list's owner.
 */
#include "VerifyResultItemDelegate.h"

#include "FaceSearchRules.h"

#include "Database/SqlCompareDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/VerifyAlarmInfo.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

// The name and address of a target from the compare-target cache; empty when unknown.
void cachedTexts(const QString &targetId, QString *name, QString *address)
{
    // The key is zeroed so that no stray bytes surround the id that is filled in.
    FaceTargetInfo key;
    std::memset(&key, 0, sizeof key);
    store::setFieldText(key.szTargetId, targetId);
    FaceTargetInfo *rows = nullptr;
    int count = 0;
    SqlCompareDatabase::instance()->getCompareTarget(key.szTargetId, &rows, &count);
    if (rows && count > 0) {
        *name = store::fieldText(rows[0].szName);
        *address = store::fieldText(rows[0].szAddress);
    }
    // The texts are copied into the strings before the rows are freed, and the free also runs when
    // nothing was found.
    SqlCompareDatabase::freeQueryBuffer(rows, count);
}

} // namespace

void VerifyResultItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const auto person = index.data(Qt::UserRole).value<VerifyAlarmInfo::VerifyPersonInfo>();
    const QRect item = option.rect;
    const int x = item.x();
    const int y = item.y();
    const int r = item.right();

    painter->save();
    QColor background(0xf2, 0xf7, 0xfc);
    // Selection is tested first, so a selected card keeps its green under the mouse.
    if (option.state & QStyle::State_Selected)
        background = QColor(0xe1, 0xff, 0xe1);
    else if (option.state & QStyle::State_MouseOver)
        background = QColor(0xfd, 0xfd, 0xfd);
    painter->fillRect(item, background);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::white);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the extra -1
    // that keeps the frame inside the item. Two white rings and a grey one nest inwards.
    painter->drawRect(item.adjusted(0, 0, -1, -1));
    painter->drawRect(item.adjusted(1, 1, -2, -2));
    painter->setPen(QColor(0xdc, 0xe4, 0xeb));
    painter->drawRect(item.adjusted(2, 2, -3, -3));

    // An unreadable file gives a null image and the card's background shows instead.
    const QImage picture(person.picturePath);
    if (!picture.isNull())
        painter->drawImage(QRect(QPoint(x + 10, y + 10), QPoint(x + 109, y + 125)), picture);

    // Rectangles built from two points include both, so the band is 100 by 15 pixels, as wide as
    // the picture above it.
    const QRect band(QPoint(x + 10, y + 130), QPoint(x + 109, y + 144));
    painter->fillRect(band, facesearch::bandColor(person.similarity));
    painter->setPen(QColor(0x43, 0x43, 0x43));
    painter->drawText(band, Qt::AlignCenter, QStringLiteral("%1%").arg(person.similarity));

    QString name = person.name;
    QString address = person.address;
    // An empty name alone triggers the lookup; when the target is unknown, both texts stay as the
    // record had them.
    if (name.isEmpty())
        cachedTexts(person.targetId, &name, &address);
    // The label column scales with the font: at an average width of 6 the name label ends at x +
    // 165 and the values start at x + 182.
    const int c = QFontMetrics(painter->font()).averageCharWidth();
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    painter->drawText(QRect(QPoint(x + 122, y + 30), QPoint(x + 117 + 8 * c, y + 50)), flags,
                      tr("name:"));
    painter->drawText(QRect(QPoint(x + 122, y + 50), QPoint(r - 12, y + 70)), flags,
                      tr("address:"));
    painter->drawText(QRect(QPoint(x + 134 + 8 * c, y + 30), QPoint(r - 12, y + 50)), flags,
                      name);
    painter->drawText(QRect(QPoint(x + 134 + 8 * c, y + 50), QPoint(r - 12, y + 90)), flags,
                      address);
    painter->restore();
}
