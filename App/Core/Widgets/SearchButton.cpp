/*
 * Places a flat button inside a line edit and flips a flag on each click. Only the flag and the
 * signal change on a click; the icon changes when showSearchIcon() or showReturnIcon() is called.
 */
#include "SearchButton.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

QString iconStyle(const char *normal, const char *hover)
{
    return QStringLiteral("QPushButton#search{background:transparent;background-repeat:no-repeat;"
                          "background-image:url(%1);}QPushButton#search:hover,pressed{"
                          "background:transparent;background-repeat:no-repeat;"
                          "background-image:url(%2);}")
        .arg(QLatin1String(normal), QLatin1String(hover));
}

} // namespace

SearchButton::SearchButton(QLineEdit *edit) : QPushButton(edit)
{
    // The style sheets select by this name; without it the icons would not show.
    setObjectName(QStringLiteral("search"));
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, edit->sizeHint().height());
    QHBoxLayout *layout = new QHBoxLayout(edit);
    layout->setContentsMargins(0, 0, 0, 3);
    layout->addStretch();
    layout->addWidget(this);
    // Reserves the button's width at the right, so typed text does not run under it.
    edit->setTextMargins(0, 1, kWidth, 1);
    // Queued, so a click's handler may change the line edit freely.
    connect(this, &QPushButton::clicked, this, &SearchButton::clickedslot, Qt::QueuedConnection);
    showSearchIcon();
}

void SearchButton::showSearchIcon()
{
    setStyleSheet(iconStyle(":/deviceTree/search", ":/deviceTree/search_hover"));
}

void SearchButton::showReturnIcon()
{
    setStyleSheet(iconStyle(":/deviceTree/return", ":/deviceTree/return_hover"));
}

void SearchButton::clickedslot()
{
    // Flipped before the signal: the first click, starting from false, reports true.
    m_state = !m_state;
    emit searchButtonClicked(m_state);
}
