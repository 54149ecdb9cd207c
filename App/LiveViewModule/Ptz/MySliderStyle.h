#pragma once

#include <QCommonStyle>

// Draws sliders from pictures: the groove stretched over the track and the handle picture
// centred on the handle's left edge. One instance serves every slider of the program.
class MySliderStyle : public QCommonStyle
{
    Q_OBJECT

public:
    // The program's one instance: made on first use, before the first slider that needs it,
    // and kept until the program ends.
    static MySliderStyle *instance();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    using QCommonStyle::polish;
    using QCommonStyle::unpolish;

private:
    MySliderStyle() = default;
};
