#pragma once

#include "PushSelectDialog.h"

class SlaveListTable;

// "Sub-station Select": the sub-stations one linked channel is pushed to; "Save" writes them
// to the plan's working copy under the channel's node key.
class SlaveSelectWidget : public PushSelectDialog
{
    Q_OBJECT

public:
    SlaveSelectWidget();

    void setChannel(int key);

    SlaveListTable *listTable() const { return m_list; }

protected:
    void addCurrentTarget() override;
    void saveTargets() override;

private:
    SlaveListTable *m_list;
};
