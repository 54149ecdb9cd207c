#pragma once

#include <QColor>
#include <QFont>

// How every box of a task panel looks: the header band and the body under it.
class iisTaskPanelScheme
{
public:
    virtual ~iisTaskPanelScheme() = default;

    QColor headerColor;
    QColor headerTextColor;
    QColor bodyColor;
    QColor borderColor;
    QFont headerFont;
    int headerHeight = 24;
};

// The scheme of the workstation's tool column: a pale blue header over a white body.
class iisVWS700TaskPanelScheme : public iisTaskPanelScheme
{
public:
    iisVWS700TaskPanelScheme();

    // One scheme for the whole process; never deleted.
    static iisTaskPanelScheme *defaultScheme();
};
