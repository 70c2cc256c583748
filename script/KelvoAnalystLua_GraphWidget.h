#pragma once

#include <QWidget>

// A chart area of the chart page: the scripts paint it in "onPaint"; it
// keeps the number of the commodity it shows and repaints when chart data
// or a link's connection changes, and on quotes of its own commodity.
class KelvoAnalystLua_GraphWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_GraphWidget(QWidget* parent = nullptr);

    // The commodity's merpIndex; -1 while none is shown.
    int merpIndex() const { return m_merpIndex; }
    void setMerp(int merpIndex);

public slots:
    void slot_newPrice(int merpIndex);

private:
    int m_merpIndex = -1;
};
