/*
 * Lets the user preview, save, add and delete window skins in a modal dialog. Each list row
 * carries its picture path in Qt::UserRole, and the slots pass that path around instead of row
 * numbers. A click applies the skin at once through applySkin(); saving writes the path to the
 * configuration, while cancelling goes back to the saved one. Built-in rows come first and custom
 * rows follow from index kBuiltInRows, an order that deleting and renumbering rely on.
 */
#include "SkinChooseWidget.h"

#include "ConfigKeys.h"
#include "ImageFileFormat.h"
#include "MainWindowPointer.h"
#include "FrameSlices.h"
#include "KitResources.h"
#include "NMessageBox.h"
#include "Theme.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

const QString SkinChooseWidget::skinFolder = QStringLiteral("skin");

namespace {

// Stands in for the open-file dialog when set; an empty function tests as false and the dialog
// opens.
SkinChooseWidget::FileHook g_fileHook;

const QSize kItemSize(185, 155);
const QSize kIconSize(182, 138);
const QSize kAddedIconSize(182, 137);

const QStringList kBuiltInPaths = {
    QStringLiteral(":/skin/skin_1"), QStringLiteral(":/skin/skin_2"),
    QStringLiteral(":/skin/skin_3"), QStringLiteral(":/skin/skin_4")};

QRect corners(int x1, int y1, int x2, int y2)
{
    // Both points lie inside the rectangle, so equal y values give a strip one pixel high.
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QString savedSkinPath()
{
    // Opened afresh on each call, so a path saved a moment ago is what comes back.
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    return config.value(ConfigKeys::skinPath, ConfigKeys::skinPathDefault).toString();
}

QString rowPath(const QListWidgetItem *item)
{
    // A null item gives an empty path, so currentItem() can be passed without a check.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace

// Switches the skin in use without storing the choice in the configuration, which makes it fit for
// previews. The main window is repainted only if there is one.
void applySkin(const QString &path)
{
    Theme::instance()->setSkin(path);
    if (QWidget *window = mainWindow())
        window->update();
}

void SkinChooseWidget::setFileHook(FileHook hook)
{
    g_fileHook = std::move(hook);
}

SkinChooseWidget::SkinChooseWidget(QWidget *parent)
    : QWidget(parent)
    , m_shadow(QStringLiteral(":/background/shadow"))
    , m_title(new QLabel(this))
    , m_closeButton(new QPushButton(this))
    , m_list(new QListWidget(this))
    , m_customButton(new QPushButton(this))
    , m_saveButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(this))
    , m_deleteLabel(new QLabel(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Lets the five-pixel border that paintEvent() leaves unfilled show the desktop under the
    // shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(650, 500);

    m_title->setText(tr("select skin"));
    m_title->setAlignment(Qt::AlignCenter);
    m_closeButton->setFixedSize(30, 30);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background:transparent;border:none;image:url(:/sysButton/exit); }"
        "QPushButton::hover{ image:url(:/sysButton/exit-hover); }"
        "QPushButton::pressed{ image:url(:/sysButton/exit-pressed); }"));
    const QString buttonStyle = QStringLiteral(
        "QPushButton{ border:1px solid #dae5ea;background:transparent; }"
        "QPushButton::hover{ border:1px solid #15a912; }"
        "QPushButton::pressed{ border:1px solid #158012; }");
    const QList<QPair<QPushButton *, QString>> buttons = {
        {m_customButton, tr("custom")}, {m_saveButton, tr("save")}, {m_cancelButton, tr("cancel")}};
    for (const auto &button : buttons) {
        button.first->setFixedSize(98, 24);
        button.first->setText(button.second);
        button.first->setStyleSheet(buttonStyle);
    }
    m_customButton->setIcon(lumora::pictureIcon(QStringLiteral(":/skin_sysButton/custom")));
    m_deleteLabel->setText(tr("delete"));
    m_deleteLabel->setStyleSheet(QStringLiteral(
        "QLabel{ color:#d94348;background:transparent; }QLabel::hover{ color:#ff0000; }"
        "QLabel::pressed{ color:#d94348; }"));
    // The label is in no layout, so it needs its size now; placeDeleteLabel() calculates with its
    // width and height.
    m_deleteLabel->adjustSize();
    m_deleteLabel->hide();

    m_list->setStyleSheet(QStringLiteral("QListWidget{ border:none; }"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Fixed);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setMovement(QListView::Static);
    m_list->setSpacing(15);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setIconSize(kIconSize);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 5, 10, 5);
    titleRow->addWidget(m_title);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 10, 10, 10);
    buttonRow->addWidget(m_customButton);
    buttonRow->addWidget(m_saveButton);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(titleRow);
    layout->addWidget(m_list);
    layout->addLayout(buttonRow);

    for (QObject *watched : {static_cast<QObject *>(m_closeButton),
                             static_cast<QObject *>(m_saveButton),
                             static_cast<QObject *>(m_cancelButton),
                             static_cast<QObject *>(m_list),
                             static_cast<QObject *>(m_deleteLabel)})
        watched->installEventFilter(this);
    // The list's own events stop at its viewport; the cursor is watched there too.
    m_list->viewport()->installEventFilter(this);
    // Without tracking, moves would arrive only while a button is held, and the delete label would
    // not follow a hovering cursor.
    m_list->viewport()->setMouseTracking(true);

    connect(m_closeButton, &QPushButton::clicked, this, &SkinChooseWidget::onSlotCancelHandle);
    connect(m_cancelButton, &QPushButton::clicked, this, &SkinChooseWidget::onSlotCancelHandle);
    connect(m_customButton, &QPushButton::clicked, this, &SkinChooseWidget::onSlotCustomSkin);
    connect(m_saveButton, &QPushButton::clicked, this, &SkinChooseWidget::onSlotSaveSkin);
    connect(m_list, &QListWidget::clicked, this, &SkinChooseWidget::onSlotReviewSkin);

    // The list must be filled before the saved skin can be looked up and selected in it.
    fillList();
    onSlotSelCurentSkinStatus();
}

QListWidgetItem *SkinChooseWidget::addRow(const QString &text, const QString &path,
                                          const QSize &iconSize)
{
    // Constructing the item with the list as parent appends it, and the list owns it from then on.
    auto *item = new QListWidgetItem(m_list);
    item->setText(text);
    item->setData(Qt::UserRole, path);
    const QPixmap picture(path);
    // A picture that cannot be loaded still gets its row, with text and path but no icon.
    if (!picture.isNull())
        item->setIcon(QIcon(picture.scaled(iconSize, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation)));
    item->setSizeHint(kItemSize);
    return item;
}

void SkinChooseWidget::fillList()
{
    // kBuiltInRows must not exceed the number of entries in kBuiltInPaths, which is read by the
    // same index.
    for (int i = 0; i < kBuiltInRows; ++i)
        addRow(tr("default skin %1").arg(i + 1), kBuiltInPaths.at(i), kIconSize);
    // A relative path, so the folder is looked for under the program's working directory.
    QDir folder(skinFolder);
    folder.setFilter(QDir::Files | QDir::NoSymLinks);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    int number = 0;
    const QFileInfoList files = folder.entryInfoList();
    for (const QFileInfo &file : files) {
        // Lower case first, so "PNG" passes as well as "png". Skipped files use up no number,
        // which keeps the custom names consecutive.
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg")
            && suffix != QLatin1String("bmp"))
            continue;
        addRow(tr("custom skin %1").arg(++number), file.absoluteFilePath(), kIconSize);
    }
}

void SkinChooseWidget::onSlotReviewSkin(const QModelIndex &)
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    m_list->setCurrentItem(item);
    // A preview only: the configuration keeps its old path until the save button is used.
    applySkin(rowPath(item));
}

void SkinChooseWidget::onSlotSaveSkin()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    // On this and the other early returns the dialog stays open and the selection is kept.
    if (!config.isWritable())
        return;
    config.setValue(ConfigKeys::skinPath, rowPath(item));
    // Forces the write now, so that status() reports a failure to store the file before the dialog
    // closes.
    config.sync();
    if (config.status() != QSettings::NoError)
        return;
    close();
}

void SkinChooseWidget::onSlotCancelHandle()
{
    const QString saved = savedSkinPath();
    // Only a selection that differs from the saved path needs undoing. With no row selected the
    // path is empty, so a saved skin is applied again.
    if (rowPath(m_list->currentItem()).compare(saved, Qt::CaseInsensitive) != 0)
        applySkin(saved);
    close();
}

void SkinChooseWidget::onSlotSelCurentSkinStatus()
{
    const QString saved = savedSkinPath();
    // Selects the row of the saved path, ignoring case. When nothing is saved or the picture is no
    // longer listed, the first row is selected and the theme gets an empty path.
    if (!saved.isEmpty()) {
        for (int row = 0; row < m_list->count(); ++row) {
            QListWidgetItem *item = m_list->item(row);
            if (rowPath(item).compare(saved, Qt::CaseInsensitive) == 0) {
                m_list->setCurrentItem(item);
                applySkin(rowPath(item));
                return;
            }
        }
    }
    m_list->setCurrentRow(0);
    applySkin(QString());
}

void SkinChooseWidget::onSlotCustomSkin()
{
    const QString file = g_fileHook ? g_fileHook()
                                    : QFileDialog::getOpenFileName(this, tr("select a file"),
                                                                   QStringLiteral("."),
                                                                   QStringLiteral("*.*"));
    // Empty means the dialog was cancelled: nothing changes.
    if (file.isEmpty())
        return;
    m_chosenFile = file;
    const QFileInfo info(file);
    // The file is taken only if imageFileFormat() answers with the same word as the suffix, upper
    // and lower case aside.
    if (imageFileFormat(file).compare(info.suffix(), Qt::CaseInsensitive) != 0) {
        NMessageBox::showMessage(tr("failed to open file!"), NMessageBox::Ok);
        return;
    }
    // Creates the folder on first use; one that already exists is no error.
    QDir().mkpath(skinFolder);
    const QString target = QDir(skinFolder).absoluteFilePath(info.fileName());
    QFile source(file);
    // A file that cannot be read adds no row: the row would name a picture never copied.
    if (!source.open(QIODevice::ReadOnly)) {
        NMessageBox::showMessage(tr("failed to open file!"), NMessageBox::Ok);
        return;
    }
    source.close();
    // QFile::copy() does not overwrite and would fail on an existing target, so a file of that
    // name already in the folder is kept and the row names it.
    if (!QFileInfo::exists(target) && !QFile::copy(file, target)) {
        NMessageBox::showMessage(tr("failed to open file!"), NMessageBox::Ok);
        return;
    }
    // The count is read before the row is added: with only the four built-in skins listed, 4 - 3
    // gives number 1.
    QListWidgetItem *item = addRow(tr("custom skin %1").arg(m_list->count() - 3), target,
                                   kAddedIconSize);
    m_list->setCurrentItem(item);
    applySkin(target);
}

QListWidgetItem *SkinChooseWidget::rowUnderCursor() const
{
    // itemAt() expects viewport coordinates, while the cursor position is global. Over an empty
    // spot the result is null.
    return m_list->itemAt(m_list->viewport()->mapFromGlobal(QCursor::pos()));
}

void SkinChooseWidget::renumberCustomRows()
{
    // Closes the gap after a deletion: when custom skin 2 of 3 goes, the third becomes number 2.
    // The first custom row is always 1.
    for (int row = kBuiltInRows; row < m_list->count(); ++row)
        m_list->item(row)->setText(tr("custom skin %1").arg(row - kBuiltInRows + 1));
}

void SkinChooseWidget::onSlotItemDeleteAction()
{
    // The label lies over the row it belongs to, so the cursor names the row to delete; the
    // selected row may be another one.
    QListWidgetItem *item = rowUnderCursor();
    if (!item) {
        m_deleteLabel->hide();
        return;
    }
    const int row = m_list->row(item);
    if (row < kBuiltInRows) {
        NMessageBox::showMessage(tr("select a custom skin!"), NMessageBox::Ok);
        return;
    }
    const QString path = rowPath(item);
    // Only a picture listed from the skin folder is ever removed.
    const QString folder = QDir(skinFolder).absolutePath();
    // The folder test comes first, so a path from elsewhere never reaches remove(). The row goes
    // only after its file is gone; if removal fails, the list stays as it was.
    if (QFileInfo(path).absolutePath() != folder || !QFile::remove(path)) {
        m_deleteLabel->hide();
        return;
    }
    // takeItem() gives up ownership, so the item must be deleted here. Its path was copied above
    // because the item is gone afterwards.
    delete m_list->takeItem(row);
    Theme *theme = Theme::instance();
    // The deleted skin was in use, so another must replace it: the last remaining row, or the
    // saved path if that row gives none. Deleting row 5 of rows 0 to 5 applies row 4.
    if (path == theme->skinPath()) {
        QString next = m_list->count() > 0 ? rowPath(m_list->item(m_list->count() - 1)) : QString();
        if (next.isEmpty())
            next = savedSkinPath();
        if (!next.isEmpty())
            applySkin(next);
    }
    renumberCustomRows();
    // Moves the selection to the row of the skin now in use, searching from the end, so that
    // saving stores what is shown.
    for (int i = m_list->count() - 1; i >= 0; --i) {
        if (rowPath(m_list->item(i)).compare(theme->skinPath(), Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(i);
            break;
        }
    }
    m_deleteLabel->hide();
}

void SkinChooseWidget::placeDeleteLabel()
{
    QListWidgetItem *item = rowUnderCursor();
    if (!item) {
        m_deleteLabel->hide();
        return;
    }
    if (m_list->row(item) < kBuiltInRows)
        return;
    const QRect rect = m_list->visualItemRect(item);
    // The row's rectangle is in viewport coordinates, but the label is a child of the dialog and
    // must be placed in the dialog's.
    const QPoint bottomRight = m_list->viewport()->mapTo(this, rect.bottomRight());
    // The + 1 accounts for bottomRight() being the last pixel inside. With a row ending at x = 300
    // and a label 40 wide, the label covers 255 to 294, six pixels short of the edge.
    m_deleteLabel->move(bottomRight.x() - 6 - m_deleteLabel->width() + 1,
                        bottomRight.y() - m_deleteLabel->height() + 1);
    m_deleteLabel->show();
    m_deleteLabel->raise();
}

bool SkinChooseWidget::eventFilter(QObject *watched, QEvent *event)
{
    // No event type is checked, so scrolling and repainting also bring the label back in line with
    // the cursor. The event itself goes on to the list.
    if (watched == m_list || watched == m_list->viewport()) {
        placeDeleteLabel();
    } else if (watched == m_deleteLabel) {
        // A label has no clicked() signal, so the button release serves as the click, and it ends
        // here.
        if (event->type() == QEvent::MouseButtonRelease) {
            onSlotItemDeleteAction();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        // A move over the close, save or cancel button stops here, so it cannot travel up to
        // mouseMoveEvent() and drag the dialog.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SkinChooseWidget::mousePressEvent(QMouseEvent *event)
{
    // The grip point inside the dialog: pressing at (500, 300) with the dialog at (400, 250)
    // stores (100, 50). Moving to (520, 310) then puts the dialog at (420, 260), with the same
    // point under the cursor.
    if (event->buttons() & Qt::LeftButton)
        m_pressOffset = event->globalPos() - pos();
}

void SkinChooseWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPos() - m_pressOffset);
        event->accept();
    }
}

void SkinChooseWidget::paintEvent(QPaintEvent *)
{
    const int w = width();
    QPainter painter(this);
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    // The band ends at w - 6, the last column of the white body, and the separator takes the
    // single row below it.
    painter.fillRect(corners(5, 5, w - 6, 37), QColor(QStringLiteral("#ebf6fb")));
    painter.fillRect(corners(5, 38, w - 6, 38), QColor(QStringLiteral("#dae5ea")));
    drawShadowSlices(painter, m_shadow, size());
}

void SkinChooseWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The close button is in no layout: at the fixed width of 650 it lands at x = 615. It is
    // raised because the title label's row covers the same area.
    m_closeButton->move(width() - m_closeButton->width() - 5, 3);
    m_closeButton->raise();
    m_list->setIconSize(QSize(225, 135));
}
