#pragma once

#include "Widgets/ModulePage.h"

#include <QList>

class CSearchTree;
class EMapGraphicsView;
class QPushButton;
class QSplitter;

// The e-map page: the map view beside the device tree, and the mode and edit buttons under
// them. It never floats and has no tab of its own. The mode lives in the view and its scene.
class EMapMainWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit EMapMainWidget(QWidget *parent = nullptr);

    EMapGraphicsView *mapView() const { return m_view; }
    CSearchTree *deviceTree() const { return m_tree; }
    QSplitter *splitter() const { return m_splitter; }
    // In the bar's order: "View model", "Edit model", then the six edit buttons.
    QList<QPushButton *> buttons() const { return m_buttons; }

public slots:
    void onClickedPreviewMap();
    void onClickedEditMap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onMapIsNull(bool b);
    void setEditButtonsVisible(bool visible);

    EMapGraphicsView *m_view;
    CSearchTree *m_tree;
    QSplitter *m_splitter;
    QList<QPushButton *> m_buttons;
};
