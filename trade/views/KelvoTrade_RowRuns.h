#pragma once

#include <QPair>
#include <QVector>

class QTableWidget;

// Rows of a table as runs of neighbours, so that many rows leave a table in
// few model calls.

// The rows of an ascending list as (first, count) runs.
QVector<QPair<int, int>> rowRuns(const QVector<int>& ascending);
// Removes the runs of rowRuns from table, the last first.
void removeRowRuns(QTableWidget* table, const QVector<QPair<int, int>>& runs);
