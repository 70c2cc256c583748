/*
 * Keeps one entry per code in a hash; adding a code again overwrites it.
 */
#include "KelvoAnalystUi_FuncTable.h"

void KelvoAnalystUi_FuncTable::add(int func, const Entry& entry)
{
    m_entries.insert(func, entry);
}

void KelvoAnalystUi_FuncTable::add(int first, int last, const Entry& entry)
{
    for (int func = first; func <= last; ++func)
        m_entries.insert(func, entry);
}

// The pointer is into the table, so use it before the next add().
const KelvoAnalystUi_FuncTable::Entry* KelvoAnalystUi_FuncTable::find(int func) const
{
    const auto found = m_entries.constFind(func);
    return found == m_entries.constEnd() ? nullptr : &found.value();
}
