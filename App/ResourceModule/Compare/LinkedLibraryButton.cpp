/*
 * Keeps the check boxes of one table row in step with a list of library records, tying box and
 * record together by the id in the box's property. setLibraries must run first, since checkLibrary
 * and checkedLibraries work on the boxes it made. A user's click is turned into two signals, one
 * for the changed library and one for the whole checked set.
 */
#include "Compare/LinkedLibraryButton.h"

#include "Database/StoreCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>

#include <cstring>

const char *const LinkedLibraryButton::kBindData = "bindData";

namespace {

QString libraryId(const FaceServer_Groups &library)
{
    return store::fieldText(library.group_id);
}

QString boxId(const QAbstractButton *box)
{
    return box->property(LinkedLibraryButton::kBindData).toString();
}

} // namespace

LinkedLibraryButton::LinkedLibraryButton(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    qRegisterMetaType<FaceServer_Groups>("FaceServer_Groups");
    qRegisterMetaType<QList<FaceServer_Groups>>("QList<FaceServer_Groups>");
    // Without this the group would let only one box be checked, while a channel can be bound to
    // several libraries.
    m_group->setExclusive(false);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(5);
}

void LinkedLibraryButton::setLibraries(const QList<FaceServer_Groups> &libraries)
{
    m_libraries = libraries;
    for (QAbstractButton *box : m_group->buttons())
        m_group->removeButton(box);
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // The stretches at both ends have no widget, so widget() is null for them and the delete
        // does nothing.
        delete item->widget();
        delete item;
    }
    QFont small = font();
    small.setPixelSize(12);
    m_layout->addStretch();
    for (const FaceServer_Groups &library : libraries) {
        const QString name = store::fieldText(library.group_name);
        auto *box = new QCheckBox(name, this);
        box->setFont(small);
        box->setToolTip(name);
        box->setProperty(kBindData, libraryId(library));
        m_group->addButton(box);
        m_layout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &LinkedLibraryButton::onSlotClickedButtonFunc);
    }
    m_layout->addStretch();
}

void LinkedLibraryButton::checkLibrary(const QString &libraryId)
{
    // setChecked does not emit clicked, so marking stored libraries here never reaches
    // onSlotClickedButtonFunc or sends a binding request.
    for (QAbstractButton *box : m_group->buttons()) {
        if (libraryId.isEmpty())
            box->setChecked(false);
        else if (boxId(box) == libraryId)
            box->setChecked(true);
    }
}

QList<QCheckBox *> LinkedLibraryButton::boxes() const
{
    QList<QCheckBox *> out;
    for (QAbstractButton *box : m_group->buttons())
        out << static_cast<QCheckBox *>(box);
    return out;
}

QList<FaceServer_Groups> LinkedLibraryButton::checkedLibraries() const
{
    QList<FaceServer_Groups> checked;
    for (QAbstractButton *box : m_group->buttons()) {
        if (!box->isChecked())
            continue;
        const QString id = boxId(box);
        for (const FaceServer_Groups &library : m_libraries) {
            if (libraryId(library) == id)
                checked << library;
        }
    }
    return checked;
}

void LinkedLibraryButton::onSlotClickedButtonFunc()
{
    auto *clicked = qobject_cast<QAbstractButton *>(sender());
    if (!clicked)
        return;
    const QString id = boxId(clicked);
    // The box has already toggled when clicked arrives, so this list includes a box just checked
    // and lacks one just unchecked.
    const QList<FaceServer_Groups> checked = checkedLibraries();
    FaceServer_Groups library;
    // If no stored library has the id, the signal carries this zeroed record.
    std::memset(&library, 0, sizeof library);
    for (const FaceServer_Groups &known : qAsConst(m_libraries)) {
        if (libraryId(known) == id) {
            library = known;
            break;
        }
    }
    QStringList ids;
    for (const FaceServer_Groups &g : checked)
        ids << libraryId(g);
    qDebug() << "----LinkedLibraryButton::onSlotClickedButtonFunc----" << id << ids;
    // The single change must go first: on the second signal RightConfigWidget may rebuild its
    // table, and this widget's row could then no longer be found.
    emit signalLibraryConfiged(library, clicked->isChecked());
    emit signalLibrariesConfiged(checked);
}
