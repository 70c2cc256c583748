#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsContext.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <lua.hpp>

class KelvoAnalystLua_AnalysisAlgorithm;
class KelvoAnalystLua_AnalysisAlgorithmsInterface;
class KelvoAnalystLua_AnalysisAlgorithmsSettingDialog;
class QAction;
class QMenu;
class QPainter;

// The figures drawn on one chart: creates them from prototypes, routes the
// mouse to them, paints them, shows their context menu and answers tool
// tips. It converts between x and chart time through the chart's Lua table,
// which the script calls leave at stack index 1 of the state in lua().
// Figures live in memory only. GUI thread only.
class KelvoAnalystLua_AnalysisAlgorithmsPool : public QObject, public KelvoAnalystLua_AnalysisAlgorithmsContext
{
    Q_OBJECT

public:
    // Interaction states.
    enum Mode { Armed = 0, Idle = 1, Dragging = 2, Pressed = 3, MenuOpen = 4, Fresh = 5 };

    // New figures take their style from `palette` while it lives.
    explicit KelvoAnalystLua_AnalysisAlgorithmsPool(KelvoAnalystLua_AnalysisAlgorithm* palette);
    ~KelvoAnalystLua_AnalysisAlgorithmsPool() override;

    // Arms creation of the type for the next press; codes above 12 change
    // nothing.
    void setType(int type);
    bool press(const QPoint& p);
    // Every selected figure but the current one toggles its selection.
    void deselectOthers();
    bool move(const QPoint& p);
    bool release(const QPoint& p);
    // Runs the menu over a selected figure under `p` at the cursor; false
    // when there is none, and while a menu of this pool runs.
    bool showContextMenu(const QPoint& p);
    void drawAll(QPainter* painter);
    void drawCurrent(QPainter* painter);
    bool toolTipAt(const QPoint& p, QString* text);
    // Deletes every selected figure; always true.
    bool deleteAllSelected();

    // Each edge held to +-2^24 pixels, as figure coordinates are, so the
    // figures' right + 1 and bottom + 1 stay ints.
    void setArea(const QRect& area);
    void setSpace(double space) { m_space = space; }
    void setPriceAtY0(double price) { m_priceAtY0 = price; }
    void setPricePerPix(double price) { m_pricePerPix = price; }
    lua_State* lua() const { return m_lua; }
    void setLua(lua_State* L) { m_lua = L; }

    QRect area() const override { return m_area; }
    double space() const override { return m_space; }
    double priceAtY0() const override { return m_priceAtY0; }
    double pricePerPix() const override { return m_pricePerPix; }
    bool timeFromX(int x, int* time) override;
    bool xFromTime(int time, int* x) override;

    // A script call into the pool runs between enterCall and leaveCall.
    // While the pool calls the chart script, further calls are refused.
    bool isCallingOut() const { return m_callingOut; }
    void enterCall() { ++m_calls; }
    // True when the pool was disposed of during the call and must go now.
    bool leaveCall() { return --m_calls == 0 && m_disposed; }
    // The script lets the pool go: true when it can be deleted now; inside
    // a call (a menu, a dialog, a call to the chart script) it goes when
    // the outermost call leaves.
    bool dispose();

    int mode() const { return m_mode; }
    KelvoAnalystLua_AnalysisAlgorithmsInterface* current() const { return m_current; }
    const QList<KelvoAnalystLua_AnalysisAlgorithmsInterface*>& objects() const { return m_objects; }
    // The property dialog "属性" runs, made at its first use and kept for
    // the pool's life; null before.
    KelvoAnalystLua_AnalysisAlgorithmsSettingDialog* propertyDialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void showPropertySlot();
    void deleteAElementSlot();
    void deleteAllElementsSlot();
    void unselectAElementSlot();
    void unselectAllElementsSlot();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_AnalysisAlgorithmsPool)

    // The nearest figure closer than 5 pixels, the first made of equals.
    KelvoAnalystLua_AnalysisAlgorithmsInterface* pick(const QPoint& p, bool selectedOnly);
    void buildContextMenu();
    void addDeleteAllAction();
    // Deletes a figure the list no longer holds; a property dialog open on
    // it then writes nothing.
    void destroy(KelvoAnalystLua_AnalysisAlgorithmsInterface* figure);
    // Calls the chart table's `function`(chart, value) in protected mode;
    // see the definition for the stack it keeps.
    bool convert(const char* function, int value, double* out);
    // invalidateBuffer on the chart table's "w", in protected mode.
    void invalidateChart();

    QList<KelvoAnalystLua_AnalysisAlgorithmsInterface*> m_objects;
    int m_selectedType = -1;
    int m_mode = Fresh;
    KelvoAnalystLua_AnalysisAlgorithmsInterface* m_current = nullptr;
    // The current figure was made by the press that set it.
    bool m_created = false;
    QPoint m_lastPoint;
    QPointer<KelvoAnalystLua_AnalysisAlgorithm> m_palette;
    QMenu* m_contextMenu = nullptr;
    KelvoAnalystLua_AnalysisAlgorithmsSettingDialog* m_dialog = nullptr;
    // Owned by the palette while it lives, so its Delete key works there.
    QPointer<QAction> m_deleteAllAction;
    QAction* m_deleteAllBefore = nullptr;
    QMap<int, KelvoAnalystLua_AnalysisAlgorithmsInterface*> m_prototypes;
    QRect m_area;
    double m_space = 0.0;
    double m_priceAtY0 = 0.0;
    double m_pricePerPix = 0.0;
    lua_State* m_lua = nullptr;
    bool m_menuRunning = false;
    bool m_callingOut = false;
    int m_calls = 0;
    bool m_disposed = false;
};
