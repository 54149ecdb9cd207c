#pragma once

#include <QMenu>

// A menu that reports a left press on itself with its title and object name, so that nested
// menus (each sub-menu's signal forwarded to its parent's) report every level through the top.
class NMenu : public QMenu
{
    Q_OBJECT

public:
    explicit NMenu(const QString &title, QWidget *parent = nullptr);
    explicit NMenu(QWidget *parent = nullptr);

signals:
    void signalPressed(QString title, QString objectName);
    void signalClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
