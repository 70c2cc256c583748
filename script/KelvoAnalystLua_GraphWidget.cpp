#include "KelvoAnalystLua_GraphWidget.h"

#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"

KelvoAnalystLua_GraphWidget::KelvoAnalystLua_GraphWidget(QWidget* parent)
    : QWidget(parent)
{
    const auto repaint = QOverload<>::of(&QWidget::update);
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance()) {
        connect(pool, &KelvoAnalyst_DataPool::signal_GraphDataChanged, this, repaint);
        connect(pool, &KelvoAnalyst_DataPool::signal_PriceDataChanged, this,
                &KelvoAnalystLua_GraphWidget::slot_newPrice);
    }
    if (KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance())
        connect(manager, &KelvoAnalyst_DataManager::signal_ConnectionStateChange, this, repaint);
}

void KelvoAnalystLua_GraphWidget::setMerp(int merpIndex)
{
    m_merpIndex = merpIndex;
    update();
}

void KelvoAnalystLua_GraphWidget::slot_newPrice(int merpIndex)
{
    if (merpIndex == m_merpIndex)
        update();
}
