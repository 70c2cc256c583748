#pragma once

#include <QObject>
#include <QVector>
#include <functional>

class KelvoTrade_SlicedLoop;
class QTableWidget;
class QWidget;

// Gives a table's rows their cell widgets only where they may be seen: the
// first kFirstRows rows, and the rows in view (with a margin) as the table
// scrolls or grows. A table of at most kFirstRows rows gets them at once,
// a longer one a slice of time per turn of the event loop. A table of
// thousands of rows thus holds widgets for few of them, and making them
// never holds the GUI thread long. GUI thread only.
class KelvoTrade_RowWidgets : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstRows = 32;
    static constexpr int kMargin = 10;

    // make(row) gives row its widgets; a row has them when it has a widget
    // in probeColumn (-1: the table has no widget column, nothing is made).
    KelvoTrade_RowWidgets(QTableWidget* table, int probeColumn, std::function<void(int row)> make);

    // Makes the widgets that the first rows lack, and then those of the rows
    // in view: after rows were added or removed, and as the view moves.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool lacks(int row) const;
    // Makes the widgets of the next waiting row; false when none waits.
    bool makeNext();

    QTableWidget* m_table;
    // The table's viewport, watched for size and showing. Kept apart: the
    // viewport is destroyed after the table has stopped being a table, and
    // its last events still pass this filter.
    QWidget* const m_viewport;
    const int m_probeColumn;
    std::function<void(int row)> m_make;
    // Rows in view that wait for their widgets, the next last.
    QVector<int> m_waiting;
    KelvoTrade_SlicedLoop* m_loop;
};
