/*
 * Holds one push between two threads, with a single mutex over the data and the taken flag, so a
 * later push is either folded in completely or refused.
 */
#include "TradeAccountPush.h"

#include <QMutexLocker>

TradeAccountPush::TradeAccountPush(const TradeReply& push)
    : m_push(push)
{
}

bool TradeAccountPush::join(const TradeReply& later)
{
    QMutexLocker lock(&m_mutex);
    if (m_taken)
        return false;
    // If the held push has orders and the later one only positions, the result has the new
    // positions, the old orders and the new funds.
    TradeAccountRecords account = later.account;
    if (!account.hasPositions && m_push.account.hasPositions) {
        account.hasPositions = true;
        account.positions = m_push.account.positions;
    }
    if (!account.hasOrders && m_push.account.hasOrders) {
        account.hasOrders = true;
        account.orders = m_push.account.orders;
    }
    m_push = later;
    m_push.account = account;
    return true;
}

TradeReply TradeAccountPush::take()
{
    QMutexLocker lock(&m_mutex);
    // Set under the same lock as the move, so join() never writes into a moved-from push; the link
    // then starts a new one.
    m_taken = true;
    return std::move(m_push);
}
