#pragma once

#include "KelvoTrade_RowRuns.h"
#include "KelvoTrade_RowWidgets.h"
#include "KelvoTrade_SlicedLoop.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTableWidget>
#include <QVector>
#include <functional>

// The rows of a table made from a list the session hands over again and
// again (positions, orders): one row per listed record, found by the
// record's id, kept in the order its record first came and updated in
// place. However long the list, a refresh is linear: rows whose record left
// go in runs, or the table is made anew when they lie scattered; new rows
// come a slice at a time, a batch per insertion; row widgets exist only
// where they may be seen (KelvoTrade_RowWidgets). Row holds the record it
// acts on as `record`, which the update hook may bring up to date; Record
// has an `id`. GUI thread only.
template <class Record, class Row>
class KelvoTrade_ListedRows
{
public:
    // A list of up to this many records is in when show() returns.
    static constexpr int kFirstSteps = 64;
    // New rows go into the table this many at a time.
    static constexpr int kRowBatch = 64;
    // Scattered removals beyond this many runs make the table anew.
    static constexpr int kMaxRemovalRuns = 32;

    struct Hooks
    {
        // Whether a record has a row; a row whose record has none goes.
        std::function<bool(const Record&)> listed;
        // A new record's row; false when it gets none.
        std::function<bool(const Record&, Row*)> make;
        // The cells of a row just inserted.
        std::function<void(int row)> write;
        // A row brought in line with its record, listed again.
        std::function<void(const Record&, int row)> update;
        // A row's widgets, made once it may be seen.
        std::function<void(int row)> widgets;
        // The rows moved (removals) or all went (clear).
        std::function<void()> moved;
    };

    // widgetColumn: a column where every row with widgets has one, -1 for
    // none.
    KelvoTrade_ListedRows(QTableWidget* table, int widgetColumn, Hooks hooks, QObject* parent)
        : m_table(table)
        , m_hooks(std::move(hooks))
        , m_widgets(new KelvoTrade_RowWidgets(table, widgetColumn, m_hooks.widgets))
        , m_fill(new KelvoTrade_SlicedLoop(
              kFirstSteps, [this] { return fillStep(); },
              [this] {
                  showAdded();
                  m_widgets->update();
              },
              parent))
    {
    }

    // Brings the rows in line with list: the rows whose record left go at
    // once, the others are updated and new ones added, at once for a short
    // list, else a slice at a time (a copy of list is kept meanwhile).
    void show(const QList<Record>& list)
    {
        QSet<qint32> listed;
        for (const Record& record : list) {
            if (m_hooks.listed(record))
                listed.insert(record.id);
        }
        QVector<int> gone;
        for (int row = 0; row < m_rows.size(); ++row) {
            if (!listed.contains(m_rows.at(row).record.id))
                gone.append(row);
        }
        QList<Record> pending;
        if (!gone.isEmpty())
            remove(gone, &pending);
        if (pending.isEmpty())
            pending = list;
        else
            pending.append(list);
        m_pending = pending;
        m_next = 0;
        m_fill->start();
    }

    // No rows, nothing pending.
    void clear()
    {
        m_fill->stop();
        m_pending.clear();
        m_next = 0;
        m_table->clearContents();
        m_table->setRowCount(0);
        m_rows.clear();
        m_rowOfId.clear();
        if (m_hooks.moved)
            m_hooks.moved();
    }

    int size() const { return m_rows.size(); }
    const Row& at(int row) const { return m_rows.at(row); }
    Row& operator[](int row) { return m_rows[row]; }
    // The row of the record id; -1 for none.
    int rowOf(qint32 id) const { return m_rowOfId.value(id, -1); }

private:
    void remove(const QVector<int>& gone, QList<Record>* pending)
    {
        const QVector<QPair<int, int>> runs = rowRuns(gone);
        QVector<Row> kept;
        kept.reserve(m_rows.size() - gone.size());
        for (int row = 0, next = 0; row < m_rows.size(); ++row) {
            if (next < gone.size() && gone.at(next) == row)
                ++next;
            else
                kept.append(m_rows.at(row));
        }
        if (runs.size() > kMaxRemovalRuns) {
            // Each removal moves every row below it: scattered ones cost
            // less made anew, in their order, from the records they hold.
            clear();
            for (const Row& row : qAsConst(kept))
                pending->append(row.record);
            return;
        }
        removeRowRuns(m_table, runs);
        m_rows = kept;
        m_rowOfId.clear();
        for (int row = m_rows.size() - 1; row >= 0; --row)
            m_rowOfId.insert(m_rows.at(row).record.id, row);
        if (m_hooks.moved)
            m_hooks.moved();
    }

    // One record of the pending list; false when none is left.
    bool fillStep()
    {
        if (m_next >= m_pending.size()) {
            m_pending.clear();
            m_next = 0;
            return false;
        }
        const Record record = m_pending.at(m_next++);
        if (!m_hooks.listed(record))
            return true;
        const int row = rowOf(record.id);
        if (row < 0) {
            Row made;
            if (m_hooks.make(record, &made)) {
                m_rowOfId.insert(record.id, m_rows.size());
                m_rows.append(made);
            }
            // Shown a batch at a time: one insertion each, within the slice.
            if (m_rows.size() - m_table->rowCount() >= kRowBatch)
                showAdded();
            return true;
        }
        // A record twice in the list: its row must show before it changes.
        if (row >= m_table->rowCount())
            showAdded();
        m_hooks.update(record, row);
        return true;
    }

    // Gives the rows made since the last call their table rows and cells.
    void showAdded()
    {
        const int first = m_table->rowCount();
        if (first >= m_rows.size())
            return;
        // One insertion for them all: the view lays itself out once.
        m_table->setRowCount(m_rows.size());
        for (int row = first; row < m_rows.size(); ++row)
            m_hooks.write(row);
    }

    QTableWidget* m_table;
    const Hooks m_hooks;
    QVector<Row> m_rows;
    QHash<qint32, int> m_rowOfId;
    // The list being brought in, and the next of its records.
    QList<Record> m_pending;
    int m_next = 0;
    KelvoTrade_RowWidgets* m_widgets;
    KelvoTrade_SlicedLoop* m_fill;
};
