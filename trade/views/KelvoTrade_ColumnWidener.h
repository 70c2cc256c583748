#pragma once

#include <QObject>
#include <QVector>

class QString;
class QTableView;

// Keeps a table's columns wide enough for their headers and what their
// cells show without measuring the whole table on every change: each
// column remembers the room its widest cell asked for, and a cell is
// measured only when its text may be wider than any the column has shown.
// Columns only widen. GUI thread only.
class KelvoTrade_ColumnWidener : public QObject
{
    Q_OBJECT

public:
    // Measures the headers and any rows the table already has.
    explicit KelvoTrade_ColumnWidener(QTableView* table);

    // Every header and cell measured anew (also after a new font or style).
    void measureAll();
    // The cells of a row just added: measured as textChanged measures.
    void rowAdded(int row);
    // A cell widget just set; the widgets of a column are alike, so only
    // the column's first one is measured.
    void widgetAdded(int row, int column);
    // A cell whose text was just set: measured only when the text may be
    // wider than the widest the column has shown.
    void textChanged(int row, int column, const QString& text);
    // Widens the shown columns narrower than they need, after their widths
    // were set anew.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sum of the characters' advances in the table's font: cheap, and
    // close enough to the laid-out width to tell when a text may be wider.
    int textWidth(const QString& text);
    void measureCell(int row, int column);
    void need(int column, int width);

    QTableView* m_table;
    QVector<int> m_need;
    QVector<int> m_widest;
    QVector<bool> m_widgetMeasured;
    // Advances of the first 256 characters, -1 until asked.
    QVector<int> m_advance;
    bool m_measureQueued = false;
};
