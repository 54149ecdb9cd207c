#pragma once

#include "Setup/ConfigArchive.h"

#include <QDialog>
#include <QPixmap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The configuration dialog: exports chosen stores into a ".cfg" archive, or brings the stores
// of such an archive back and restarts the program. Import mode reads an archive only through
// its own "Select..." and imports only the archive read in this opening.
class ExportConfigWidget : public QDialog
{
    Q_OBJECT

public:
    enum Mode { ImportMode = 1, ExportMode = 2 };

    explicit ExportConfigWidget(QWidget *parent = nullptr);

    // Resets the form (empty path, every box unchecked and enabled), then shows the buttons
    // of the mode; other values only reset the form.
    void setMode(int mode);
    int mode() const { return m_mode; }
    // The content word of the checked boxes.
    int checkedFlags() const;
    QCheckBox *box(int bit) const { return m_boxes[bit]; }
    ConfigArchive &archive() { return m_archive; }

    // For tests: the answer of the file dialog (the mode it asks for) instead of a dialog.
    using FileHook = std::function<QString(int mode)>;
    static void setFileHook(FileHook hook);
    // For tests: the import's wait after the releases, in milliseconds of the shared clock.
    using WaitHook = std::function<void(int ms)>;
    static void setWaitHook(WaitHook hook);

public slots:
    void onSlotChoosePathToSave();
    void onSlotExportConfigFunc();
    void onSlotImportConfigFunc();
    void onSlotCheckBoxSelectedFunc();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void translateLanguage();
    bool checkPath(const QString &path);
    void chooseArchive();
    void releaseOwners(int flags);

    int m_mode = ImportMode;
    ConfigArchive m_archive;
    QString m_readArchive; // the archive accepted in this opening
    QLabel *m_title;
    QPushButton *m_closeButton;
    QLabel *m_pathLabel;
    QLineEdit *m_pathEdit;
    QPushButton *m_selectButton;
    QCheckBox *m_boxes[ConfigArchive::kKindCount];
    QPushButton *m_importButton;
    QPushButton *m_exportButton;
    QPushButton *m_cancelButton;
    QPixmap m_shadow;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
