#pragma once

#include "Widgets/ModulePage.h"

// The event centre: the alarm cards by level.
class EventCenterWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit EventCenterWidget(QWidget *parent = nullptr);
    // 0 Total, 1 Alarm, 2 Important, 3 Normal, 4 Notice; other values count as 0.
    void selectLevelTab(int index);
    int levelTab() const { return m_levelTab; }

private:
    int m_levelTab = 0;
};
