#pragma once

#include <QHash>
#include <QVariant>
#include <functional>

// The dispatcher's functions by code. An entry says whether the window has
// the function's page for a parameter (no check: it always has), shows the
// page and then runs the function's action; each part may be left out. A
// page built apart from the window registers its codes once, a range of
// codes in one call; a later registration of a code replaces the earlier.
class KelvoAnalystUi_FuncTable
{
public:
    using Check = std::function<bool(int func, const QVariant& para)>;
    using Step = std::function<void(int func, const QVariant& para)>;

    struct Entry
    {
        Check hasPage;
        Step show;
        Step action;
    };

    void add(int func, const Entry& entry);
    // Registers the entry for every code from first to last.
    void add(int first, int last, const Entry& entry);
    // A code that no page registered is none of the window's: it changes
    // the history alone.
    const Entry* find(int func) const;

private:
    QHash<int, Entry> m_entries;
};
