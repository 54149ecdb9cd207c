#pragma once

#include "DecoderBlocks.h"

#include "Managers/TvWallPage.h"

#include <QTableWidget>

#include <memory>

class NHeaderView;

// The rows of the sources the selected wall window cycles through, one per source, under
// the live area. It only shows the block it was last given.
class TvWallSourceBindTable : public QTableWidget, public TvWallBindTable
{
    Q_OBJECT

public:
    explicit TvWallSourceBindTable(QWidget *parent = nullptr);
    ~TvWallSourceBindTable() override;

    QWidget *widget() override { return this; }
    void setBindData(const void *block) override;
    void reloadRows();
    const TvWallBindDetails &bindData() const { return *m_block; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onWallsChanged();

    NHeaderView *m_header;
    std::unique_ptr<TvWallBindDetails> m_block;
};
