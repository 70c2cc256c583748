#pragma once

#include <QVector>

// A numeric series that scripts fill and the chart painters draw: elements
// with or without a value, and the largest and smallest set values.
// Registered for scripts as a plain table without metatable; it lives until
// the script releases it.
class KelvoAnalystLua_Vector
{
public:
    // The largest count a script may ask for.
    static constexpr int kMaxCount = 10000000;

    explicit KelvoAnalystLua_Vector(int count = 0);
    ~KelvoAnalystLua_Vector();

    int handle() const { return m_handle; }
    int count() const { return m_values.size(); }

    // New elements are 0.0 without a value; a negative count gives none.
    void resize(int count);

    bool isSet(int i) const { return m_set[i]; }
    double value(int i) const { return m_values[i]; }
    const double* values() const { return m_values.constData(); }
    const bool* setFlags() const { return m_set.constData(); }

    void set(int i, double value);
    void unset(int i);

    // 0-based index of the largest (smallest) set value, -1 when none. Ties
    // keep the first element; NaN is neither, and a value at or beyond the
    // start candidate (-999999999999 / 999999999999) never wins.
    int largestIndex() const;
    int smallestIndex() const;

    // Every vector not yet destroyed, for the script host's teardown.
    static void destroyAll();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_Vector)

    void recomputeExtremes() const;

    int m_handle = 0;
    QVector<double> m_values;
    QVector<bool> m_set;
    // The extremes are recomputed when asked for after a change, so filling
    // a vector element by element stays linear.
    mutable bool m_extremesStale = false;
    mutable int m_largest = -1;
    mutable int m_smallest = -1;
};
