#pragma once

#include "KelvoAnalystUi_LuaWidget.h"
#include "Singleton.h"

#include <QVariantList>

// The chart page, built by "MainWindow.new": one commodity's chart, a grid
// of commodities or a grid of periods of one commodity.
class KelvoAnalystLua_GraphWindow : public KelvoAnalystUi_LuaWidget, public Singleton<KelvoAnalystLua_GraphWindow>
{
    Q_OBJECT

public:
    // No period of the ten: the chart's script keeps the period it shows.
    static constexpr int kKeepPeriod = 11;

    explicit KelvoAnalystLua_GraphWindow(QWidget* parent = nullptr);

    // -1 nothing shown yet, 0 one chart, 1 commodities, 2 periods; set by
    // the three chart calls whether or not the script has the method.
    int chartMode() const { return m_chartMode; }

    void setMoreMerpInfo(int n);
    void changeKlineOrFenshi();
    // [market number, code (, period)]; fewer than two entries pass nothing.
    void setMorePeriodInfo(const QVariantList& list);
    // [market number, code]; otherwise the focused commodity, else the data
    // pool's first, else the period alone.
    void setOneGraphInfo(int period, const QVariantList& list);

private:
    int m_chartMode = -1;
};
