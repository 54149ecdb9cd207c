/*
 * Lets the user change the dwell time of a stored cruise stop in a small frameless window.
 * setBinding() loads the stop, saveSlot() writes the time to the store and then reports it, and
 * cancelSlot() drops the loaded values. The bind id links these steps, so it has to be set before
 * the dialog is shown.
 */
#include "ModifyCruisePoint.h"

#include "PtzChannel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char kFieldStyle[] =
    "border-style:solid;border-width:1px;border-color:lightgray;border-radius:1px;";

QHBoxLayout *centredRow(const QList<QWidget *> &widgets)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    row->addStretch();
    return row;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(60, 23);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

ModifyCruisePoint::ModifyCruisePoint(QWidget *parent)
    : QWidget(parent)
    , m_name(new QLineEdit(this))
    , m_time(new QSpinBox(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    // Qt::Window keeps this a separate window even when it is given a parent.
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(180, 140);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    m_name->setFixedSize(90, 23);
    // The name is there to show which stop is being edited and cannot be typed over.
    m_name->setEnabled(false);
    m_name->setStyleSheet(QLatin1String(kFieldStyle));
    m_time->setFixedSize(90, 23);
    // The spin box pulls values into this range, so setBinding() with a time of 3 shows 5 and with
    // 120 shows 99.
    m_time->setRange(5, 99);
    m_time->setValue(5);
    m_time->setStyleSheet(QLatin1String(kFieldStyle));
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setFixedSize(75, 23);
        button->setStyleSheet(QLatin1String(ptz::kDialogButtonStyle));
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->addLayout(centredRow({fieldLabel(tr("Name: "), this), m_name}));
    column->addLayout(centredRow({fieldLabel(tr("Time: "), this), m_time}));
    column->addLayout(centredRow({m_save, m_cancel}));
    connect(m_save, &QPushButton::clicked, this, &ModifyCruisePoint::saveSlot);
    connect(m_cancel, &QPushButton::clicked, this, &ModifyCruisePoint::cancelSlot);
}

void ModifyCruisePoint::setBinding(int bindId, const QString &name, int time)
{
    m_bindId = bindId;
    m_name->setText(name);
    m_time->setValue(time);
}

int ModifyCruisePoint::timeValue() const
{
    return m_time->value();
}

void ModifyCruisePoint::saveSlot()
{
    {
        ptz::PresetStoreSession store;
        // Without a store the dialog stays open and saveData() is not sent, so the table keeps
        // showing the old time.
        if (!store.isOpen())
            return;
        PRESETPOINTBIND bind;
        // The stored record is read first, so the fields this dialog does not show go back as they
        // were read.
        store->getPresetPointBind(m_bindId, bind);
        bind.name = m_name->text();
        bind.myTime = m_time->value();
        store->modifyPresetPointBind(m_bindId, bind);
    }
    // Sent once the store session has ended; the receiver reads the id and time from this dialog,
    // so both must still be in place.
    emit saveData();
    hide();
}

void ModifyCruisePoint::cancelSlot()
{
    hide();
    m_bindId = 0;
    m_name->clear();
    m_time->setValue(m_time->minimum());
}

void ModifyCruisePoint::spinValuedChangedSlot(QString text)
{
    if (text.toInt() <= 1)
        m_time->setValue(2);
}
