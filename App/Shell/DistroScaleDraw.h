#pragma once

#include <qwt_scale_draw.h>

#include <QStringList>

// The label axis: the bar captions under the bars, no backbone, no ticks.
class DistroScaleDraw : public QwtScaleDraw
{
public:
    explicit DistroScaleDraw(const QStringList &labels);

    QwtText label(double value) const override;

private:
    QStringList m_labels;
};
