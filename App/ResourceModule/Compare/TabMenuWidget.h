#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

class QBoxLayout;
class TabMenuPushButton;

// A strip of tab buttons, in a row (orientation 1) or a column (2), with one current button.
class TabMenuWidget : public QWidget
{
    Q_OBJECT

public:
    enum Orientation { Horizontal = 1, Vertical = 2 };

    TabMenuWidget(QWidget *parent, int orientation);

    // The new button's index: the number of buttons before it.
    int addItem(const QString &text, const QSize &size, const QVariant &data);
    void clear();
    // The data of the button with that index, of the current one for a negative index, or an
    // invalid value when there is no such button.
    QVariant itemData(int index) const;
    void setCurrentIndex(int index);

    int count() const { return m_buttons.size(); }
    // -1 when there is no current button.
    int currentIndex() const;
    TabMenuPushButton *button(int index) const { return m_buttons.value(index); }
    QString currentStyle() const { return m_currentStyle; }
    QString otherStyle() const { return m_otherStyle; }

signals:
    void itemClicked(int index);
    void currentChanged(int index);

private:
    void onButtonSelected(int index);
    void makeCurrent(TabMenuPushButton *button);

    QBoxLayout *m_layout;
    QList<TabMenuPushButton *> m_buttons;
    TabMenuPushButton *m_current = nullptr;
    TabMenuPushButton *m_previous = nullptr;
    QString m_currentStyle;
    QString m_otherStyle;
};
