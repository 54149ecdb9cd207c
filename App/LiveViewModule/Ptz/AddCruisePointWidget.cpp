/*
 * A dialog that ties a preset of one channel to a cruise path, together with a time and a speed.
 * setChannel has to come before reloadPresets, which reads the presets of that channel, and
 * saveSlot stores its rows under the same ids. A save writes to the store first and then announces
 * the new row through addPresetPointBind. Save and cancel both restore the defaults and only hide
 * the dialog, so it can be shown again.
 */
#include "AddCruisePointWidget.h"

#include "PtzChannel.h"

#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kDefaultTime = 5;
constexpr int kDefaultSpeed = 30;

const char kSpinStyle[] =
    "QSpinBox{ border:1px solid #dce4eb; }QSpinBox:focus,QSpinBox:hover{ border:1px solid "
    "#c7e2f1; }QSpinBox::up-button{ image:url(:/common/up); }QSpinBox::up-button:hover{ "
    "image:url(:/common/up_hover); }QSpinBox::down-button{ image:url(:/common/down); }"
    "QSpinBox::down-button:hover{ image:url(:/common/down_hover); }";

// The fixed label width lines the fields up in one column. The label belongs to parent, but the
// returned row belongs to nobody until the caller adds it to a layout.
QHBoxLayout *fieldRow(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(110, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(field);
    return row;
}

} // namespace

AddCruisePointWidget::AddCruisePointWidget(QWidget *parent)
    : QWidget(parent)
    , m_presets(new QComboBox(this))
    , m_time(new QSpinBox(this))
    , m_speed(new QSpinBox(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    // Qt::Window makes this a separate window even when it has a parent. It has no title bar, so
    // the mouse handlers below do the moving.
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(280, 200);
    m_presets->setFixedSize(100, 20);
    m_presets->setStyleSheet(QStringLiteral(
        "QComboBox{ border:1px solid #cccccc; }QComboBox::drop-down{ width:23px;border:none;"
        "background:transparent; }QComboBox::down-arrow{ image:url(:/common/down-arrow); }"
        "QComboBox::down-arrow:hover{ image:url(:/common/down-arrow_hover); }"
        "QComboBox::down-arrow:pressed{ image:url(:/common/down-arrow); }"));
    m_time->setFixedSize(100, 20);
    // The spin boxes enforce the limits, 5 to 99 here and 1 to 99 for the speed, so saveSlot takes
    // their values without a check.
    m_time->setRange(5, 99);
    m_time->setValue(kDefaultTime);
    m_time->setStyleSheet(QLatin1String(kSpinStyle));
    m_speed->setFixedSize(100, 20);
    m_speed->setRange(1, 99);
    m_speed->setValue(kDefaultSpeed);
    m_speed->setStyleSheet(QLatin1String(kSpinStyle));
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setFixedSize(60, 20);
        button->setStyleSheet(QLatin1String(ptz::kDialogButtonStyle));
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 10, 5);
    column->addLayout(fieldRow(tr("Preset Point:"), m_presets, this));
    column->addLayout(fieldRow(tr("Cruise Time(S):"), m_time, this));
    column->addLayout(fieldRow(tr("Cruise Speed:"), m_speed, this));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 5, 0);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &AddCruisePointWidget::saveSlot);
    connect(m_cancel, &QPushButton::clicked, this, &AddCruisePointWidget::cancelSlot);
}

void AddCruisePointWidget::setChannel(int deviceId, int channel, int nodeKey)
{
    m_deviceId = deviceId;
    m_channel = channel;
    m_nodeKey = nodeKey;
}

void AddCruisePointWidget::resetFields()
{
    m_time->setValue(kDefaultTime);
    m_speed->setValue(kDefaultSpeed);
}

void AddCruisePointWidget::reloadPresets()
{
    // With no channel set the list is left as it is, not emptied.
    if (m_deviceId == 0 || m_channel == 0)
        return;
    // Emptied before the store is opened: if that fails the list stays empty, and saveSlot then
    // answers with its message.
    m_presets->clear();
    QList<PresetPointDBInfo> presets;
    {
        // The session lives only inside this block and is gone by the time the list is filled.
        ptz::PresetStoreSession store;
        if (store.isOpen())
            store->getPresetPoints(presets, m_deviceId, m_channel);
    }
    appendPresets(presets);
}

// Adds to whatever the list holds. The id is kept as item data, which removePreset searches and
// saveSlot reads, because names need not be unique in a combo box.
void AddCruisePointWidget::appendPresets(const QList<PresetPointDBInfo> &presets)
{
    for (const PresetPointDBInfo &preset : presets)
        m_presets->addItem(preset.name, preset.presetPointId);
    resetFields();
}

void AddCruisePointWidget::removePreset(int presetPointId)
{
    const int index = m_presets->findData(presetPointId);
    if (index >= 0)
        m_presets->removeItem(index);
}

void AddCruisePointWidget::saveSlot()
{
    if (m_presets->currentText().isEmpty()) {
        NMessageBox::showMessage(tr("The presetpoint is empty!"));
        return;
    }
    // Declared outside the block because it is sent after the store session has ended.
    PRESETPOINTBIND bind;
    {
        ptz::PresetStoreSession store;
        if (!store.isOpen())
            return;
        // One above the highest number in use: 41 gives 42.
        const int bindId = store->getMaxPresetPointBindId() + 1;
        const int presetNumber = m_presets->currentData().toInt();
        // Both numbers travel in six digits of the route table's row code.
        if (bindId > ptz::kMaxRowNumber || presetNumber > ptz::kMaxRowNumber) {
            qWarning().noquote() << "----AddCruisePointWidget::saveSlot---- number out of range:"
                                 << bindId << presetNumber;
            return;
        }
        CruisePathDBInfo path;
        // The bind needs the id of a path, so the first point saved under a path name creates that
        // path on this channel; later ones reuse it.
        if (!store->getCruisePath(path, m_pathName, m_deviceId, m_channel)) {
            path.pathId = store->getMaxCruisePathId() + 1;
            path.name = m_pathName;
            path.myDevice = m_deviceId;
            path.waynum = m_channel;
            path.channelId = m_nodeKey;
            store->addCruisePath(path);
        }
        bind.presetPointId = bindId;
        bind.name = m_presets->currentText();
        bind.myDevice = m_deviceId;
        bind.waynum = m_channel;
        bind.myPath = path.pathId;
        bind.myTime = m_time->value();
        bind.mySpeed = m_speed->value();
        bind.myPresetPointId = presetNumber;
        store->addPresetPointBind(bind);
    }
    emit addPresetPointBind(bind);
    resetFields();
    hide();
}

void AddCruisePointWidget::cancelSlot()
{
    resetFields();
    hide();
}

void AddCruisePointWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Window and cursor positions are both kept in screen coordinates, since positions relative to
    // the window would shift as it moves.
    m_dragging = true;
    m_pressX = x();
    m_pressY = y();
    m_cursorX = event->globalPos().x();
    m_cursorY = event->globalPos().y();
}

void AddCruisePointWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void AddCruisePointWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Adds the distance the cursor has travelled to the old position: a window at x 100, pressed
    // at 150 and dragged to 170, goes to 120.
    QWidget::move(m_pressX + event->globalPos().x() - m_cursorX,
                  m_pressY + event->globalPos().y() - m_cursorY);
}

void AddCruisePointWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The last pixels inside the widget are w - 1 and h - 1, so at 280 by 200 the right and bottom
    // lines lie at 279 and 199.
    const int w = width();
    const int h = height();
    painter.setPen(QPen(Qt::blue, 2, Qt::SolidLine));
    painter.drawLine(2, 1, w - 1, 1);
    painter.setPen(QPen(QColor(169, 172, 175), 1));
    painter.drawLine(1, 1, 1, h - 1);
    painter.drawLine(1, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 1, w - 1, h - 1);
}
