#pragma once

#include <QSet>
#include <QWidget>

// A chart area of the chart page: the scripts paint it in "onPaint"; it
// keeps the number of the commodity it shows and repaints when chart data
// or a link's connection changes, and on quotes of its own commodity. A
// page that shows many commodities watches the quotes of all of them
// instead of polling the market model.
class KelvoAnalystLua_GraphWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_GraphWidget(QWidget* parent = nullptr);
    // On the HK-stock path the subscription follows the charts on screen:
    // a change of commodity, a chart shown or hidden (its page changed, its
    // window minimised or restored) or gone asks for a new pass.
    ~KelvoAnalystLua_GraphWidget() override;

    // The commodity's merpIndex; -1 while none is shown.
    int merpIndex() const { return m_merpIndex; }
    void setMerp(int merpIndex);
    // The commodities that the chart areas on screen under `root` (itself
    // included) show: visible, in a window that is not minimised.
    static QSet<int> visibleMerps(const QWidget* root);
    // The same for every window of the program.
    static QSet<int> merpsOnScreen();
    // While on, signal_quotesArrived follows quotes of any commodity.
    void setWatchQuotes(bool on);

public slots:
    void slot_newPrice(int merpIndex);

signals:
    // Quotes arrived while watching: once for all that one pass of the
    // event loop applied, so a flood costs one call a pass and rest none.
    void signal_quotesArrived();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tellQuotes();

    int m_merpIndex = -1;
    bool m_watchQuotes = false;
    bool m_quotesQueued = false;
};
