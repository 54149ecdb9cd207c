/*
 * Edits a copy of a map record and brings the chosen picture into the picture folder. The caller
 * loads the record with setRecord, picks new or edit mode, calls run and, if the dialog was
 * accepted, takes the result with copyFields. Saving checks the input, then copies the file, and
 * only then writes the texts into the record, so a refused save leaves the record as it was. The
 * map rows themselves are only read here; storing the result is left to the caller.
 */
#include "EMapEditWidget.h"

#include "Database/SqlEMapDatabase.h"
#include "Widgets/NMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

EMapEditWidget::FileHook g_fileHook;
EMapEditWidget::ExecHook g_execHook;

const char kButtonStyle[] = "QPushButton{ min-width:72px;min-height:24px;border:1px solid "
                            "#c9c8cd; }QPushButton:hover,QPushButton:pressed{ color:#333333;"
                            "border:1px solid #32b332; }";

// Reads up to the first zero byte, so the field has to be terminated, as copyUtf8Field leaves it.
QString fieldText(const char *field)
{
    return QString::fromUtf8(field);
}

// Every url the store's map rows name.
QStringList storedUrls()
{
    MapDBInfo filter;
    MapDBInfo *rows = nullptr;
    int count = 0;
    SqlEMapDatabase::instance()->getMaps(filter, &rows, &count);
    QStringList urls;
    for (int i = 0; i < count && rows; ++i)
        urls.append(fieldText(rows[i].picture));
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return urls;
}

} // namespace

// At most size - 1 bytes are copied, so size must be at least 1. Example: "aé€" takes 1 + 2 + 3
// bytes; with size 5 the limit is 4, byte 4 lies inside the euro sign, and the length steps back
// to 3, which keeps "aé".
void copyUtf8Field(char *field, int size, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    int length = qMin(bytes.size(), size - 1);
    // Step back over continuation bytes so no character is cut in half.
    if (length < bytes.size()) {
        while (length > 0 && (static_cast<unsigned char>(bytes.at(length)) & 0xC0) == 0x80)
            --length;
    }
    // Zeroing the whole field supplies the terminator and removes the rest of a longer earlier
    // text.
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), length);
}

void EMapEditWidget::setFileHook(FileHook hook)
{
    g_fileHook = std::move(hook);
}

void EMapEditWidget::setExecHook(ExecHook hook)
{
    g_execHook = std::move(hook);
}

EMapEditWidget::EMapEditWidget()
    : ShadowPop(nullptr, true)
    , m_name(new QLineEdit(this))
    , m_picture(new QLineEdit(this))
    , m_describe(new QTextEdit(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(500, 300);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 20, 10, 20);
    grid->addWidget(new QLabel(tr("Map Name:"), this), 0, 0, Qt::AlignRight);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(tr("Select Picture:"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(m_picture, 1, 1);
    auto *browse = new QPushButton(tr("Browser"), this);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(new QLabel(tr("Describe:"), this), 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_describe, 2, 1, 1, 2);

    auto *save = new QPushButton(tr("Save"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    for (QPushButton *button : {save, cancel, browse})
        button->setStyleSheet(QLatin1String(kButtonStyle));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(10);
    outer->setContentsMargins(20, 54, 20, 20);
    outer->addLayout(grid);
    outer->addLayout(row);

    connect(browse, &QPushButton::clicked, this, &EMapEditWidget::onSlotClickedChoose);
    connect(save, &QPushButton::clicked, this, &EMapEditWidget::onSlotClickedSave);
    connect(cancel, &QPushButton::clicked, this, &EMapEditWidget::onSlotClickedCancel);
    connect(this, &ShadowPop::signalClose, this, &EMapEditWidget::onSlotClickedCancel);
}

// With a hook set no event loop runs, and the result is whatever the hook left through accept() or
// reject().
int EMapEditWidget::run()
{
    if (g_execHook) {
        g_execHook(this);
        return result();
    }
    return exec();
}

void EMapEditWidget::setRecord(const MapDBInfo &record)
{
    m_record = record;
    m_name->setText(fieldText(record.name));
    m_picture->setText(fieldText(record.picture));
    m_describe->setPlainText(fieldText(record.mark));
}

// Copies just the three edited fields; everything else in out, such as data the dialog does not
// show, stays as the caller had it.
void EMapEditWidget::copyFields(MapDBInfo &out) const
{
    std::memcpy(out.name, m_record.name, sizeof out.name);
    std::memcpy(out.picture, m_record.picture, sizeof out.picture);
    std::memcpy(out.mark, m_record.mark, sizeof out.mark);
}

void EMapEditWidget::onSlotClickedChoose()
{
    const QString path = g_fileHook ? g_fileHook()
                                    : QFileDialog::getOpenFileName(this, tr("Select a map"),
                                          QStringLiteral("."),
                                          QStringLiteral("Image Files(*.jpg *.bmp *.png)"));
    // An empty path means that the file dialog was cancelled, and the earlier choice stays.
    if (!path.isEmpty())
        m_picture->setText(path);
}

QString EMapEditWidget::destinationFor(const QString &source)
{
    const QString folder = SqlEMapDatabase::pictureFolder();
    const QFileInfo chosen(source);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // An empty canonical folder means that the folder does not exist. Links are excluded because
    // their canonical path is that of the target: a link elsewhere to a file in the folder would
    // pass, yet its own name need not exist there.
    if (!canonicalFolder.isEmpty() && !chosen.isSymLink()
        && chosen.canonicalPath() == canonicalFolder)
        return folder + QLatin1Char('/') + chosen.fileName();
    const QStringList used = storedUrls();
    const QString base = chosen.completeBaseName();
    const QString suffix = chosen.suffix().isEmpty() ? QString()
                                                     : QLatin1Char('.') + chosen.suffix();
    QString destination = folder + QLatin1Char('/') + chosen.fileName();
    // Numbering starts at 2: if a row already names map.png, the next candidates are map-2.png and
    // map-3.png. Only urls in the store count as taken, not files that merely lie in the folder.
    for (int n = 2; used.contains(destination); ++n)
        destination = folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(n)
                      + suffix;
    return destination;
}

// Each failed check shows a message and returns with the dialog still open, so the operator can
// correct the input.
void EMapEditWidget::onSlotClickedSave()
{
    const QString name = m_name->text();
    const QString path = m_picture->text();
    if (name.isEmpty() && path.isEmpty()) {
        NMessageBox::showMessage(tr("Map can't be null!"));
        return;
    }
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("Map name can't be null!"));
        return;
    }
    if (path.isEmpty()) {
        NMessageBox::showMessage(tr("Url can't be null!"));
        return;
    }
    // Measured in UTF-8 bytes, not characters, and one byte is kept for the terminator, hence >=
    // and not >.
    if (name.toUtf8().size() >= int(sizeof m_record.name)) {
        NMessageBox::showMessage(tr("name is too long!"));
        return;
    }
    if (QImage(path).isNull()) {
        NMessageBox::showMessage(tr("Pictures are not supported,please choose another!"));
        return;
    }
    // Names are compared for new records only, since an edited record would find its own row.
    if (m_newMode) {
        MapDBInfo filter;
        MapDBInfo *rows = nullptr;
        int count = 0;
        SqlEMapDatabase::instance()->getMaps(filter, &rows, &count);
        bool exists = false;
        for (int i = 0; i < count && rows; ++i)
            exists = exists || fieldText(rows[i].name) == name;
        SqlEMapDatabase::freeQueryBuffer(rows, count);
        if (exists) {
            NMessageBox::showMessage(tr("Hot zone already exists!"));
            return;
        }
    }
    // An edited record whose path was not changed keeps its stored picture, and nothing is copied.
    if (m_newMode || path != fieldText(m_record.picture)) {
        const QString folder = SqlEMapDatabase::pictureFolder();
        // The folder must exist before destinationFor runs, which otherwise could not recognise a
        // picture that already lies in it.
        QDir().mkpath(folder);
        const QString destination = destinationFor(path);
        // When source and destination are the same file, the removal below would delete the chosen
        // picture, so both removal and copy are skipped.
        const bool inPlace = QFileInfo(destination).canonicalFilePath()
                             == QFileInfo(path).canonicalFilePath();
        // The order matters: the length test comes first, so a path too long for the field touches
        // no file, and an existing destination is removed because QFile::copy does not overwrite.
        if (destination.toUtf8().size() >= int(sizeof m_record.picture)
            || (!inPlace && (QFile::exists(destination) && !QFile::remove(destination)))
            || (!inPlace && !QFile::copy(path, destination))) {
            NMessageBox::showMessage(tr("img save fail!"));
            return;
        }
        copyUtf8Field(m_record.picture, sizeof m_record.picture, destination);
    }
    copyUtf8Field(m_record.name, sizeof m_record.name, name);
    // Unlike the name, the description has no length check; a text too long for the field is cut.
    copyUtf8Field(m_record.mark, sizeof m_record.mark, m_describe->toPlainText());
    accept();
}

void EMapEditWidget::onSlotClickedCancel()
{
    reject();
}

// The frameless dialog has no title bar, so it is dragged by its own surface. The press position
// inside the window serves as the offset: pressed at (40,20), with the cursor now at (640,360),
// the window goes to (600,340).
void EMapEditWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_pressOffset = event->pos();
    }
    ShadowPop::mousePressEvent(event);
}

void EMapEditWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos() - m_pressOffset);
    ShadowPop::mouseMoveEvent(event);
}

void EMapEditWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    ShadowPop::mouseReleaseEvent(event);
}
