/*
 * Stores a numeric series as two parallel arrays, one of values and one of set flags, and finds
 * the positions of its extremes lazily. A change through resize, set or unset just marks the
 * extremes stale, and the next query for either one rescans once and answers for both.
 * Construction registers the object for scripts before sizing it, and destruction undoes both
 * registrations.
 */
#include "KelvoAnalystLua_Vector.h"

#include "LuaKindRegistry.h"
#include "LuaObjectRegistry.h"

#include <QtGlobal>

KelvoAnalystLua_Vector::KelvoAnalystLua_Vector(int count)
    : m_handle(registerLuaObject(this))
{
    LuaKindRegistry<KelvoAnalystLua_Vector>::insert(m_handle, this);
    resize(count);
}

KelvoAnalystLua_Vector::~KelvoAnalystLua_Vector()
{
    LuaKindRegistry<KelvoAnalystLua_Vector>::remove(m_handle, this);
    unregisterLuaObject(this);
}

void KelvoAnalystLua_Vector::resize(int count)
{
    // Clamps instead of failing: -5 gives 0 elements and 20000000 gives 10000000.
    count = qBound(0, count, kMaxCount);
    const int old = m_values.size();
    m_values.resize(count);
    m_set.resize(count);
    // Growing from 3 to 5 initialises elements 3 and 4; shrinking skips the loop.
    for (int i = old; i < count; ++i) {
        m_values[i] = 0.0;
        m_set[i] = false;
    }
    m_extremesStale = true;
}

void KelvoAnalystLua_Vector::set(int i, double value)
{
    // The index is not checked here, so the caller must keep 0 <= i < count().
    m_values[i] = value;
    m_set[i] = true;
    m_extremesStale = true;
}

void KelvoAnalystLua_Vector::unset(int i)
{
    m_set[i] = false;
    m_extremesStale = true;
}

int KelvoAnalystLua_Vector::largestIndex() const
{
    recomputeExtremes();
    return m_largest;
}

int KelvoAnalystLua_Vector::smallestIndex() const
{
    recomputeExtremes();
    return m_smallest;
}

void KelvoAnalystLua_Vector::destroyAll()
{
    // The list is taken before deleting, because each destructor removes its vector from the
    // registry.
    const QList<KelvoAnalystLua_Vector*> vectors = LuaKindRegistry<KelvoAnalystLua_Vector>::all();
    qDeleteAll(vectors);
}

void KelvoAnalystLua_Vector::recomputeExtremes() const
{
    if (!m_extremesStale)
        return;
    m_extremesStale = false;
    m_largest = -1;
    m_smallest = -1;
    double largest = -999999999999.0;
    double smallest = 999999999999.0;
    const int n = m_values.size();
    for (int i = 0; i < n; ++i) {
        if (!m_set[i])
            continue;
        const double v = m_values[i];
        // Strict comparison: set values 4, 1, 4 give largest index 0 and smallest index 1.
        if (v > largest) {
            largest = v;
            m_largest = i;
        }
        if (v < smallest) {
            smallest = v;
            m_smallest = i;
        }
    }
}
