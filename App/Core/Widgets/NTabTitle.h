#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// The tab row heading a page: 100 x 40 tab buttons side by side, one of them selected. A tab's
// index is its button's object name read as a number.
class NTabTitle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTabWidth = 100;
    static constexpr int kTabHeight = 40;

    explicit NTabTitle(QWidget *parent = nullptr);

    // Adds or drops tabs at the end until there are `count`; nothing for 0 or less.
    void setTabCount(int count);
    int tabCount() const { return m_buttons.size(); }
    // 0, or -1 for an index out of range.
    int setTabText(int index, const QString &text);
    QPushButton *tabButton(int index) const;

signals:
    void signalCurrentTabChange(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *makeButton(int index);
    void onTabClicked();

    QList<QPushButton *> m_buttons;
    QPushButton *m_first;
};
