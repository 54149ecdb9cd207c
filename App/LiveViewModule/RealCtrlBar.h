#pragma once

#include <QWidget>

class QComboBox;

// The control bar of a live area.
class RealCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit RealCtrlBar(QWidget *parent = nullptr);

    // The aspect selector: 0 full window, 1 original size, 2 16:9, 3 4:3.
    void setAspectIndex(int index);

private:
    QComboBox *m_aspect;
};
