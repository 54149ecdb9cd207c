#pragma once

#include "FaceServerRecords.h"

#include <QList>
#include <QMetaType>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;

Q_DECLARE_METATYPE(FaceServer_Groups)
Q_DECLARE_METATYPE(QList<FaceServer_Groups>)

// The face libraries of a bound channel: one check box per library of its server, each
// carrying the library id in its "bindData" property.
class LinkedLibraryButton : public QWidget
{
    Q_OBJECT

public:
    static const char *const kBindData;

    explicit LinkedLibraryButton(QWidget *parent = nullptr);

    // One unchecked box per library, in list order.
    void setLibraries(const QList<FaceServer_Groups> &libraries);
    // Checks the box of that library id; an empty id unchecks every box.
    void checkLibrary(const QString &libraryId);
    QList<FaceServer_Groups> libraries() const { return m_libraries; }
    QList<QCheckBox *> boxes() const;
    // The stored libraries whose boxes are checked, in box order.
    QList<FaceServer_Groups> checkedLibraries() const;

signals:
    void signalLibraryConfiged(FaceServer_Groups library, bool checked);
    void signalLibrariesConfiged(QList<FaceServer_Groups> libraries);

public slots:
    void onSlotClickedButtonFunc();

private:
    QHBoxLayout *m_layout;
    QButtonGroup *m_group;
    QList<FaceServer_Groups> m_libraries;
};
