#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;

// The pop-up in which the operator previews, saves, adds and deletes skins. Rows 0 to 3 are
// the built-in skins; later rows are the pictures of the working folder's "skin" folder.
// The theme holds the current skin; this window only tells it which picture to use.
class SkinChooseWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBuiltInRows = 4;
    static const QString skinFolder; // "skin", relative to the working folder

    explicit SkinChooseWidget(QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QLabel *deleteLabel() const { return m_deleteLabel; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *customButton() const { return m_customButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // For tests: when set, "custom" asks the hook instead of opening the file dialog.
    using FileHook = std::function<QString()>;
    static void setFileHook(FileHook hook);

public slots:
    void onSlotReviewSkin(const QModelIndex &index);
    void onSlotCustomSkin();
    void onSlotSaveSkin();
    void onSlotSelCurentSkinStatus();
    void onSlotCancelHandle();
    void onSlotItemDeleteAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillList();
    QListWidgetItem *addRow(const QString &text, const QString &path, const QSize &iconSize);
    QListWidgetItem *rowUnderCursor() const;
    void renumberCustomRows();
    void placeDeleteLabel();

    QPoint m_pressOffset;
    QPixmap m_shadow;
    QLabel *m_title;
    QPushButton *m_closeButton;
    QListWidget *m_list;
    QPushButton *m_customButton;
    QPushButton *m_saveButton;
    QPushButton *m_cancelButton;
    QLabel *m_deleteLabel;
    QString m_chosenFile;
};

// Hands a skin to the theme and repaints the main window, as every skin change does.
void applySkin(const QString &path);
