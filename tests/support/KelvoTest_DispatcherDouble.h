#pragma once

#include "KelvoAnalyst_DispatcherUi.h"

#include <QList>
#include <QVariant>

// The main window's dispatcher side, recording what the scripts ask of it.
// The dispatcher records its calls unless it is `busy` (it drops them then,
// as the main window's does); the chooser answers `chosen`. A test publishes
// it with KelvoAnalyst_DispatcherUi::setCurrent.
class KelvoTest_DispatcherDouble : public KelvoAnalyst_DispatcherUi
{
public:
    struct Func
    {
        int func;
        QVariant para;
    };

    void execFunc(int func, const QVariant& para) override;
    bool isExecuting() override;
    bool tradePanelVisible() override;
    void setTradePanelVisible(bool visible) override;
    tMerp* chooseMerp() override;
    QWidget* currentPage() override;
    ITradeInf* tradeInterface() override;

    QList<Func> funcs;
    ITradeInf* trade = nullptr;
    QWidget* page = nullptr;
    bool busy = false;
    bool tradePanelShown = false;
    tMerp* chosen = nullptr;
    int choosings = 0;
};
