#pragma once

#include "Records/MapDBInfo.h"
#include "Widgets/ShadowPop.h"

#include <functional>

class QLineEdit;
class QTextEdit;

// The map dialog: name, picture and description of a main map or hot zone. "Save" checks the
// fields and copies the picture into the picture folder before it accepts.
class EMapEditWidget : public ShadowPop
{
    Q_OBJECT

public:
    EMapEditWidget();

    void setRecord(const MapDBInfo &record);
    void setNewMode(bool on) { m_newMode = on; }
    void copyFields(MapDBInfo &out) const;
    MapDBInfo record() const { return m_record; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *pictureEdit() const { return m_picture; }
    QTextEdit *describeEdit() const { return m_describe; }

    // For tests: answers the open-file dialog instead of the operator. Unset in the program.
    using FileHook = std::function<QString()>;
    static void setFileHook(FileHook hook);
    // For tests: runs on each dialog before it is shown modally and may end it.
    using ExecHook = std::function<void(EMapEditWidget *)>;
    static void setExecHook(ExecHook hook);
    // Runs the dialog: the hook when set, else modally.
    int run();

    // The place a picture chosen at `source` takes in the picture folder: the folder's own
    // file is used in place; a name another map row names gets a free one.
    static QString destinationFor(const QString &source);

public slots:
    void onSlotClickedChoose();
    void onSlotClickedSave();
    void onSlotClickedCancel();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MapDBInfo m_record;
    bool m_newMode = true;
    bool m_dragging = false;
    QPoint m_pressOffset;
    QLineEdit *m_name;
    QLineEdit *m_picture;
    QTextEdit *m_describe;
};

// Copies `text` into a fixed field of `size` bytes, cut on a character boundary.
void copyUtf8Field(char *field, int size, const QString &text);
