#pragma once

#include <QPushButton>

class QLineEdit;

// The button at the right end of a search line edit: alternates between search and return.
class SearchButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kWidth = 35;

    explicit SearchButton(QLineEdit *edit);

    void showSearchIcon();
    void showReturnIcon();
    bool toggleState() const { return m_state; }
    void setToggleState(bool state) { m_state = state; }

signals:
    void searchButtonClicked(bool flag);

public slots:
    void clickedslot();

private:
    bool m_state = false;
};
