/*
 * Links a chart area to the market data: pool and manager signals lead to repaints, and changes in
 * what is on screen lead to a request for a new subscription pass. The static functions gather the
 * commodities now visible from the widgets themselves, so no separate list has to be kept in step.
 * Quote notices go through a queued call that merges bursts.
 */
#include "KelvoAnalystLua_GraphWidget.h"

#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HKSPriceAndGraphInterfaceHelper.h"
#include "KelvoAnalyst_PriceInterface.h"

#include <QApplication>

namespace {

// Does nothing when the manager, its quote link or the helper is absent.
void askForSubscription()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    const KelvoAnalyst_PriceInterface* link = manager ? manager->quoteLink() : nullptr;
    if (KelvoAnalyst_HKSPriceAndGraphInterfaceHelper* helper = link ? link->hksHelper() : nullptr)
        helper->requestSubscribe();
}

} // namespace

KelvoAnalystLua_GraphWidget::KelvoAnalystLua_GraphWidget(QWidget* parent)
    : QWidget(parent)
{
    const auto repaint = QOverload<>::of(&QWidget::update);
    // The pool and manager must exist before the chart does; one that is missing here is not
    // connected later.
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance()) {
        connect(pool, &KelvoAnalyst_DataPool::signal_GraphDataChanged, this, repaint);
        connect(pool, &KelvoAnalyst_DataPool::signal_PriceDataChanged, this,
                &KelvoAnalystLua_GraphWidget::slot_newPrice);
    }
    if (KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance())
        connect(manager, &KelvoAnalyst_DataManager::signal_ConnectionStateChange, this, repaint);
}

KelvoAnalystLua_GraphWidget::~KelvoAnalystLua_GraphWidget()
{
    askForSubscription();
}

void KelvoAnalystLua_GraphWidget::setMerp(int merpIndex)
{
    // Stored before the request, as visibleMerps reads it.
    m_merpIndex = merpIndex;
    askForSubscription();
    update();
}

void KelvoAnalystLua_GraphWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    askForSubscription();
}

// Also for a window minimised: its widgets stay visible but are told so.
void KelvoAnalystLua_GraphWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    askForSubscription();
}

QSet<int> KelvoAnalystLua_GraphWidget::visibleMerps(const QWidget* root)
{
    QList<KelvoAnalystLua_GraphWidget*> charts = root->findChildren<KelvoAnalystLua_GraphWidget*>();
    // findChildren leaves out the root itself, so it is added by hand.
    if (auto* chart = qobject_cast<KelvoAnalystLua_GraphWidget*>(const_cast<QWidget*>(root)))
        charts.append(chart);
    QSet<int> merps;
    for (const KelvoAnalystLua_GraphWidget* chart : qAsConst(charts)) {
        if (chart->isVisible() && chart->merpIndex() >= 0 && !chart->window()->isMinimized())
            merps.insert(chart->merpIndex());
    }
    return merps;
}

QSet<int> KelvoAnalystLua_GraphWidget::merpsOnScreen()
{
    QSet<int> merps;
    // A window owned by another may be searched twice; the set absorbs the repeats.
    for (const QWidget* window : QApplication::topLevelWidgets())
        merps += visibleMerps(window);
    return merps;
}

void KelvoAnalystLua_GraphWidget::setWatchQuotes(bool on)
{
    m_watchQuotes = on;
}

void KelvoAnalystLua_GraphWidget::slot_newPrice(int merpIndex)
{
    if (merpIndex == m_merpIndex)
        update();
    // Of 500 quotes in one pass, the first queues the call and the rest find the flag set.
    if (m_watchQuotes && !m_quotesQueued) {
        m_quotesQueued = true;
        QMetaObject::invokeMethod(this, &KelvoAnalystLua_GraphWidget::tellQuotes, Qt::QueuedConnection);
    }
}

void KelvoAnalystLua_GraphWidget::tellQuotes()
{
    // Cleared before the signal, so quotes arriving while its receivers run can queue another
    // call. Watching is checked again because it may have been turned off since queueing.
    m_quotesQueued = false;
    if (m_watchQuotes)
        emit signal_quotesArrived();
}
