#pragma once

#include "PushSelectDialog.h"

class QLineEdit;
class TvWallListTable;

// "TvSelect": the video-wall decoders one linked channel is pushed to, each with the seconds
// the pushed video stays up; "Save" writes them to the plan's working copy.
class TvWallSelectWidget : public PushSelectDialog
{
    Q_OBJECT

public:
    TvWallSelectWidget();

    void setChannel(int key);
    void saveDataToManage();

    TvWallListTable *listTable() const { return m_list; }
    QLineEdit *elapseEdit() const { return m_elapse; }

protected:
    void addCurrentTarget() override;
    void saveTargets() override { saveDataToManage(); }

private:
    QLineEdit *m_elapse;
    TvWallListTable *m_list;
};
