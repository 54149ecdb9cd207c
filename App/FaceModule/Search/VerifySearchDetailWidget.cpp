/*
 * Shows one compare record in a frameless window: the captured picture next to one library target,
 * with a strip below to choose the target. setData stores the record's captured path and passes
 * the record to the strip, which reports the chosen target through signalPicChanged;
 * onSlotShowPicture then fills the texts and asks for a repaint. The arrows merely move the
 * strip's selection, so their changes take the same path. The two pictures are drawn by
 * eventFilter on the labels' paint events, and the window paints its own shadow and handles its
 * own dragging.
 */
#include "VerifySearchDetailWidget.h"

#include "FaceSearchRules.h"
#include "VerifyDetailListWidget.h"

#include "Database/SqlCompareDatabase.h"
#include "Database/StoreCommon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// The pressed rule is appended last on purpose: a pressed button is also hovered, and of two
// equally specific rules the later one wins.
QPushButton *pictureButton(QWidget *parent, const QString &normal, const QString &hover,
                           const QString &pressed = QString())
{
    auto *button = new QPushButton(parent);
    QString style = QStringLiteral("QPushButton{border-image:url(%1);background:transparent;}"
                                   "QPushButton:hover{border-image:url(%2);}")
                        .arg(normal, hover);
    if (!pressed.isEmpty())
        style += QStringLiteral("QPushButton:pressed{border-image:url(%1);}").arg(pressed);
    button->setStyleSheet(style);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedHeight(34);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Members are initialised in the order they are declared, so m_title must be declared before
// m_close, and m_panel before the labels that take it as parent.
VerifySearchDetailWidget::VerifySearchDetailWidget(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(tr("Compare detail"), this))
    , m_close(pictureButton(m_title, QStringLiteral(":/sysButton/exit"),
                            QStringLiteral(":/sysButton/exit-hover"),
                            QStringLiteral(":/sysButton/exit-pressed")))
    , m_left(pictureButton(this, QStringLiteral(":/common/arrow-left"),
                           QStringLiteral(":/common/arrow-left_hover")))
    , m_right(pictureButton(this, QStringLiteral(":/common/arrow-right"),
                            QStringLiteral(":/common/arrow-right_hover")))
    , m_panel(new QLabel(this))
    , m_capturedPicture(new QLabel(m_panel))
    , m_libraryPicture(new QLabel(m_panel))
    , m_similarity(new QLabel(m_panel))
    , m_nameValue(new QLabel(m_panel))
    , m_addressValue(new QLabel(m_panel))
    , m_strip(new VerifyDetailListWidget(this))
{
    setFixedSize(500, 460);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    // With no system frame the window needs its own close button and drag handling, and the
    // translucent background lets the desktop show through the shadow margin.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    buildLayout();
    // Without these filters the labels would stay blank, since no pixmap is ever set on them.
    m_capturedPicture->installEventFilter(this);
    m_libraryPicture->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_left, &QPushButton::clicked, this, &VerifySearchDetailWidget::onSlotLeftPicture);
    connect(m_right, &QPushButton::clicked, this, &VerifySearchDetailWidget::onSlotRightPicture);
    connect(m_strip, &VerifyDetailListWidget::signalPicChanged, this,
            &VerifySearchDetailWidget::onSlotShowPicture);
}

void VerifySearchDetailWidget::buildLayout()
{
    setStyleSheet(QStringLiteral("QWidget{font-size:12px;color:#434343;}"));
    m_title->setFixedHeight(34);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(
        QStringLiteral("QLabel{background:#ecf5fb;border-bottom:1px solid #dce4eb;}"));
    m_close->setFixedSize(12, 12);
    m_close->setToolTip(tr("Close"));
    auto *titleLayout = new QHBoxLayout(m_title);
    titleLayout->setContentsMargins(0, 0, 10, 0);
    titleLayout->addStretch();
    titleLayout->addWidget(m_close);

    // Both arrow widths enter the panel width below: 500 - 10 - 10 - 10 - 42 = 428. Change them
    // together.
    m_left->setFixedSize(21, 35);
    m_right->setFixedSize(21, 35);
    // The widest panel the 500-pixel window holds beside its arrows and margins.
    m_panel->setFixedSize(500 - 2 * 5 - 2 * 5 - 10 - 2 * 21, 220);
    // The labels inside the panel are QLabels too; the id selector keeps the border and background
    // off them.
    m_panel->setStyleSheet(
        QStringLiteral("QLabel#detailPanel{background:#ecf5fb;border:1px solid #dce4eb;}"));
    m_panel->setObjectName(QStringLiteral("detailPanel"));
    m_capturedPicture->setFixedSize(110, 130);
    m_libraryPicture->setFixedSize(110, 130);
    m_similarity->setFixedSize(95, 15);
    m_similarity->setAlignment(Qt::AlignCenter);
    // The picture side takes 28 + 110 + 29 + 110 + 28 = 305 of the panel's 428 pixels. After the
    // margin and the 60-pixel tags, roughly 59 remain for the values, so long names and addresses
    // have to wrap.
    m_nameValue->setWordWrap(true);
    m_nameValue->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_addressValue->setWordWrap(true);
    m_addressValue->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *capturedColumn = new QVBoxLayout;
    capturedColumn->setSpacing(0);
    capturedColumn->addWidget(caption(tr("captured pic"), m_panel));
    capturedColumn->addWidget(m_capturedPicture);
    auto *libraryColumn = new QVBoxLayout;
    libraryColumn->setSpacing(0);
    libraryColumn->addWidget(caption(tr("library face"), m_panel));
    libraryColumn->addWidget(m_libraryPicture);
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(0);
    pictures->addSpacing(28);
    pictures->addLayout(capturedColumn);
    pictures->addSpacing(29);
    pictures->addLayout(libraryColumn);
    pictures->addSpacing(28);
    auto *bandRow = new QHBoxLayout;
    bandRow->addStretch();
    bandRow->addSpacing(20);
    bandRow->addWidget(m_similarity);
    bandRow->addSpacing(20);
    bandRow->addStretch();
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addLayout(pictures);
    left->addLayout(bandRow);
    left->addStretch();

    auto *nameTag = new QLabel(tr("name:"), m_panel);
    nameTag->setFixedWidth(60);
    nameTag->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *addressTag = new QLabel(tr("address:"), m_panel);
    addressTag->setFixedWidth(60);
    addressTag->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(nameTag);
    nameRow->addWidget(m_nameValue, 1);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(0);
    addressRow->addWidget(addressTag);
    addressRow->addWidget(m_addressValue, 1);
    auto *right = new QVBoxLayout;
    right->addSpacing(50);
    right->addLayout(nameRow);
    right->addSpacing(10);
    right->addLayout(addressRow);
    right->addStretch();

    auto *panelLayout = new QHBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 4, 0);
    panelLayout->setSpacing(0);
    panelLayout->addLayout(left);
    panelLayout->addLayout(right, 1);

    // The row fills the window's inner width exactly: 5 + 10 + 21 + 428 + 21 + 5 = 490.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    row->addSpacing(10);
    row->addWidget(m_left);
    row->addWidget(m_panel);
    row->addWidget(m_right);

    auto *layout = new QVBoxLayout(this);
    // This margin is the band in which paintEvent draws the shadow, so the two fives belong
    // together.
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacing(26);
    layout->addLayout(row);
    layout->addSpacing(26);
    layout->addWidget(m_strip);
    layout->addStretch();
}

// The old target's id and path are cleared so that its picture is not drawn beside the new
// capture. This has to precede setRecord: a signalPicChanged sent from within that call fills the
// same fields again. The update calls merely schedule a paint, which then sees the final values.
void VerifySearchDetailWidget::setData(QueryAlamrResult info, int serverHandle)
{
    m_capturedPath = store::fieldText(info.capture_path);
    m_targetId.clear();
    m_name.clear();
    m_libraryPath.clear();
    m_capturedPicture->update();
    m_libraryPicture->update();
    m_strip->setRecord(info, serverHandle);
}

// Stops at the first thumbnail instead of wrapping round; onSlotRightPicture does the same at the
// last.
void VerifySearchDetailWidget::onSlotLeftPicture()
{
    if (m_strip->currentIndex() > 0)
        m_strip->selectTarget(m_strip->currentIndex() - 1);
}

void VerifySearchDetailWidget::onSlotRightPicture()
{
    if (m_strip->currentIndex() < VerifyDetailListWidget::kThumbCount - 1)
        m_strip->selectTarget(m_strip->currentIndex() + 1);
}

// Leaves the captured picture alone, since it belongs to the record and not to the target. A
// target that arrives without a path still gets its picture: the paint filter looks the path up by
// m_targetId.
void VerifySearchDetailWidget::onSlotShowPicture(FaceTargetInfo info)
{
    m_targetId = store::fieldText(info.szTargetId);
    m_name = store::fieldText(info.szName);
    m_address = store::fieldText(info.szAddress);
    m_libraryPath = store::fieldText(info.szTargetPath);
    m_nameValue->setText(m_name);
    m_addressValue->setText(m_address);
    m_similarity->setText(QStringLiteral("%1%").arg(info.nRate));
    m_similarity->setStyleSheet(facesearch::bandStyle(info.nRate));
    m_libraryPicture->update();
}

// Stretches the picture over the whole label without keeping its proportions. Returning true even
// for an unreadable file tells the caller that the event is handled, so the label's own painting
// is skipped.
bool VerifySearchDetailWidget::paintPicture(QLabel *label, const QString &path)
{
    const QImage picture(path);
    if (!picture.isNull()) {
        QPainter painter(label);
        painter.drawImage(label->rect(), picture);
    }
    return true;
}

// Painting on a label from here is allowed because the filter runs inside that label's paint
// event. With no path or target to go by, the event passes on and the label paints itself as
// usual.
bool VerifySearchDetailWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    if (watched == m_capturedPicture && !m_capturedPath.isEmpty())
        return paintPicture(m_capturedPicture, m_capturedPath);
    if (watched == m_libraryPicture) {
        if (!m_libraryPath.isEmpty())
            return paintPicture(m_libraryPicture, m_libraryPath);
        // The target is known but its path is not, so the database is asked by id. The path is
        // kept in m_libraryPath, and later paints take the branch above without a query.
        if (!m_targetId.isEmpty()) {
            FaceTargetInfo key;
            std::memset(&key, 0, sizeof key);
            store::setFieldText(key.szTargetId, m_targetId);
            FaceTargetInfo *rows = nullptr;
            int count = 0;
            SqlCompareDatabase::instance()->getCompareTarget(key.szTargetId, &rows, &count);
            // Worked out before the rows are freed, because the test further down still needs the
            // answer.
            const bool found = rows && count > 0;
            if (found) {
                m_name = store::fieldText(rows[0].szName);
                m_address = store::fieldText(rows[0].szAddress);
                m_libraryPath = store::fieldText(rows[0].szTargetPath);
            }
            SqlCompareDatabase::freeQueryBuffer(rows, count);
            // Repaints only when a path was gained. Doing so without one would lead back here and
            // query again on every paint, without end.
            if (found && !m_libraryPath.isEmpty())
                m_libraryPicture->update();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the point where the window was gripped. Presses on plain labels reach this handler as
// well, whereas the buttons take theirs, so a click on an arrow starts no drag.
void VerifySearchDetailWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressX = event->pos().x();
    m_pressY = event->pos().y();
    m_dragging = true;
}

void VerifySearchDetailWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Gripped at (100, 20) with the cursor now at (640, 320) on the screen, the window goes to
    // (540, 300), so the grip point stays under the cursor.
    if (m_dragging)
        move(event->globalPos() - QPoint(m_pressX, m_pressY));
}

void VerifySearchDetailWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button while the left one is held does not end the drag.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void VerifySearchDetailWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    // Five rings grow outwards from the body, fading as they go: the alphas are 100, 50, 30, 14
    // and 0. In a window 500 wide the first ring starts at 5 and is 490 wide, the last starts at 1
    // and is 498 wide.
    for (int i = 0; i < 5; ++i) {
        QColor shadow(0, 0, 0, 100 - int(50 * std::sqrt(double(i))));
        painter.setPen(shadow);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(5 - i, 5 - i, w - 10 + 2 * i, h - 10 + 2 * i);
    }
    // Filled last, so the white body covers what the innermost ring drew inside it.
    painter.fillRect(QRect(5, 5, w - 10, h - 10), Qt::white);
}
