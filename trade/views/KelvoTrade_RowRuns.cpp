/*
 * Folds ascending row numbers into runs and removes those from the bottom up, so that rows still
 * to go keep their numbers.
 */
#include "KelvoTrade_RowRuns.h"

#include <QTableWidget>

QVector<QPair<int, int>> rowRuns(const QVector<int>& ascending)
{
    QVector<QPair<int, int>> runs;
    for (const int row : ascending) {
        // Rows 2, 3, 4, 7 give (2, 3) and (7, 1).
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, 1});
    }
    return runs;
}

void removeRowRuns(QTableWidget* table, const QVector<QPair<int, int>>& runs)
{
    for (int i = runs.size() - 1; i >= 0; --i)
        table->model()->removeRows(runs.at(i).first, runs.at(i).second);
}
