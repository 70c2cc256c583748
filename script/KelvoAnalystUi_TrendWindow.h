#pragma once

#include "KelvoAnalystUi_LuaWidget.h"
#include "Singleton.h"

// The quote-table page, built by "TrendWindow.new". Pages are counted from
// 0 here and from 1 by the script.
class KelvoAnalystUi_TrendWindow : public KelvoAnalystUi_LuaWidget, public Singleton<KelvoAnalystUi_TrendWindow>
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_TrendWindow(QWidget* parent = nullptr);

    void refreshSelfSelect();
    void setMarketsInfo();
    // The page shown, from 0; -1 without content, method or integer result.
    int currentPage();
    // A negative page goes to the script as it is.
    void setCurrentPage(int page);
};
