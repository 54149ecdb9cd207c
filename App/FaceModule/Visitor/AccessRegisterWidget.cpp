/*
 * Collects the details for a manual pass in a fixed-size form whose content depends on the chosen
 * reason. The memo and the visitor's data share the same area, and currentIndexChangedSlot() shows
 * one, the other or neither. Ok emits passSignal and Cancel does not; both then hide the form and
 * clear it, since the same dialog can be opened again. Mouse events go to the shared drag helper.
 */
#include "AccessRegisterWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Body size and caption size in pixels; the field columns and the button row are computed from
// these.
constexpr int kWidth = 482;
constexpr int kHeight = 310;
constexpr int kCaptionWidth = 80;
constexpr int kCaptionHeight = 20;

const char kEditStyle[] = "border-style:solid;border-width:1px;border-color:#dce4eb;"
                          "border-radius:1px;";
const char kComboStyle[] =
    "QComboBox{border-style:solid;border-width:1px;border-color:#dce4eb;border-radius:1px;}"
    // The arrows are drawn light, for dark bars: they sit on a dark drop-down button here.
    "QComboBox::drop-down{border-style:none;width:18px;background-color:#7d8a96;}"
    "QComboBox::down-arrow{image:url(:/realCtrlBar/down_arrow1);}"
    "QComboBox::down-arrow:hover,QComboBox::down-arrow:pressed,"
    "QComboBox::down-arrow:on{image:url(:/realCtrlBar/down_arrow_hover1);}";

// Sized in pixels because fitText() compares and reduces the pixel size.
QFont captionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    return font;
}

} // namespace

AccessRegisterWidget::AccessRegisterWidget(QWidget *parent)
    : QWidget(parent)
{
    accessdialog::setUpBody(this, kWidth, kHeight);
    accessdialog::addTitle(this, tr("Manual pass register"));

    m_passReason = new QComboBox(this);
    // The order matters: currentIndexChangedSlot() tells the reasons apart by index, 1 for the
    // memo and 2 for the visitor's data.
    m_passReason->addItems({tr("Select"), tr("Artificial cognition"), tr("Foreign visitor")});
    m_memo = new QTextEdit(this);
    m_visitor = new QLineEdit(this);
    m_employee = new QLineEdit(this);
    m_certificate = new QComboBox(this);
    m_certificate->addItems({tr("ID Card"), tr("Passport"), tr("License")});
    m_number = new QLineEdit(this);
    m_company = new QLineEdit(this);
    m_visitReason = new QTextEdit(this);

    addCaption(tr("Pass Reason:"), 30, 55, Qt::AlignRight | Qt::AlignVCenter);
    place(m_passReason, 120, 55, 120, 22);
    // Starts at the same point (30, 90) as the first visitor row, which works because the two
    // groups are never shown together.
    m_memoCaption = addCaption(tr("Memo:"), 30, 90, Qt::AlignLeft | Qt::AlignVCenter);
    place(m_memo, 30, 120, 422, 120);
    // The visitor's data, two to a row: each field or caption to the right of another stands
    // 10 px after its left neighbour.
    struct Row
    {
        QString caption;
        int x;
        int y;
        QWidget *field;
        int width;
        int height;
    };
    const Row rows[] = {
        {tr("Visitor:"), 30, 90, m_visitor, 100, 22},
        {tr("Employee:"), 230, 90, m_employee, 130, 22},
        {tr("Certificate:"), 30, 125, m_certificate, 100, 22},
        {tr("Number:"), 230, 125, m_number, 130, 22},
        {tr("Company:"), 30, 155, m_company, 330, 22},
        {tr("Visit reason:"), 30, 190, m_visitReason, 330, 50},
    };
    // A field begins at caption x + 80 + 10. "Visitor:" at 30 puts its field at 120, which ends at
    // 220, and the "Employee:" caption follows at 230. Captions and fields are also gathered in
    // lists, so a row added to the table is shown and hidden with the others.
    for (const Row &row : rows) {
        m_visitorCaptions << addCaption(row.caption, row.x, row.y,
                                        Qt::AlignRight | Qt::AlignVCenter);
        place(row.field, row.x + kCaptionWidth + 10, row.y, row.width, row.height);
        m_visitorFields << row.field;
    }

    m_cancel = accessdialog::button(tr("Cancel"), QStringLiteral("#dce4eb"), this);
    // The pair is centred with a 20 px gap: Cancel runs from 166 to 231 and Ok starts at 251, each
    // 10 px from the middle at 241.
    m_cancel->move(kWidth / 2 - 65 - 10, 260);
    m_ok = accessdialog::button(tr("Ok"), QStringLiteral("#dce4eb"), this);
    m_ok->move(m_cancel->x() + 85, 260);

    // Matches the initial "Select" entry, for which neither group is shown. The combo box is
    // connected only afterwards, so filling it did not call the slot.
    showMemo(false);
    showVisitorData(false);
    connect(m_cancel, &QPushButton::clicked, this, &AccessRegisterWidget::cancelSlot);
    connect(m_ok, &QPushButton::clicked, this, &AccessRegisterWidget::okSlot);
    connect(m_passReason, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AccessRegisterWidget::currentIndexChangedSlot);
}

// Font and geometry come before fitText(), which reads both to shrink a long translation into the
// 80 px.
QLabel *AccessRegisterWidget::addCaption(const QString &text, int x, int y,
                                         Qt::Alignment alignment)
{
    auto *caption = new QLabel(text, this);
    caption->setFont(captionFont());
    caption->setGeometry(x, y, kCaptionWidth, kCaptionHeight);
    caption->setAlignment(alignment);
    accessdialog::fitText(caption);
    return caption;
}

// Combo boxes need their own sheet with selectors for the drop-down and arrow; the other fields
// take plain border properties.
void AccessRegisterWidget::place(QWidget *field, int x, int y, int width, int height)
{
    field->setGeometry(x, y, width, height);
    field->setStyleSheet(QLatin1String(qobject_cast<QComboBox *>(field) ? kComboStyle
                                                                          : kEditStyle));
}

// Compares with the text as displayed, so the caller must pass the translated caption. Returns the
// first match, or nullptr if there is none.
QLabel *AccessRegisterWidget::captionOf(const QString &text) const
{
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

void AccessRegisterWidget::showVisitorData(bool show)
{
    for (QLabel *caption : qAsConst(m_visitorCaptions))
        caption->setVisible(show);
    for (QWidget *field : qAsConst(m_visitorFields))
        field->setVisible(show);
}

void AccessRegisterWidget::showMemo(bool show)
{
    m_memoCaption->setVisible(show);
    m_memo->setVisible(show);
}

// Index 0 hides both groups, 1 shows the memo and 2 the visitor's data. Hidden fields keep their
// text until resetForm().
void AccessRegisterWidget::currentIndexChangedSlot(int index)
{
    showMemo(index == 1);
    showVisitorData(index == 2);
}

// The signal goes out before the form is cleared, so a directly connected receiver runs while the
// entries are still in place.
void AccessRegisterWidget::okSlot()
{
    emit passSignal();
    hide();
    resetForm();
}

void AccessRegisterWidget::cancelSlot()
{
    hide();
    resetForm();
}

// Returns the form to its state at construction, so that one visitor's data does not show up at
// the next opening.
void AccessRegisterWidget::resetForm()
{
    m_passReason->setCurrentIndex(0);
    // The switch does not run when the reason already was "Select".
    currentIndexChangedSlot(0);
    m_visitor->clear();
    m_employee->clear();
    m_number->clear();
    m_company->clear();
    // Back to the first entry rather than clear(), which would remove the choices from a combo
    // box.
    m_certificate->setCurrentIndex(0);
    m_visitReason->clear();
    m_memo->clear();
}

// The frameless dialog has no system title bar to hold, so presses that reach the form itself
// start the drag.
void AccessRegisterWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void AccessRegisterWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void AccessRegisterWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}
