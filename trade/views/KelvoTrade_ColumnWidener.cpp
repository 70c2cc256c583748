/*
 * Widens table columns to fit their contents and never narrows them. A cheap sum of character
 * widths decides whether a changed cell can matter; only a text wider than its column's widest so
 * far gets the costly measurement by the view. need() records each column's required width and
 * applies it. A font or style change discards these measurements and queues a full new pass.
 */
#include "KelvoTrade_ColumnWidener.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

KelvoTrade_ColumnWidener::KelvoTrade_ColumnWidener(QTableView* table)
    : QObject(table)
    , m_table(table)
{
    // The table needs its model by now, since measureAll() reads it at once.
    table->installEventFilter(this);
    measureAll();
}

void KelvoTrade_ColumnWidener::measureAll()
{
    m_measureQueued = false;
    // Character widths depend on the font, so those cached earlier are dropped; -1 marks one not
    // measured yet.
    m_advance.fill(-1, 256);
    const QAbstractItemModel* model = m_table->model();
    const int columns = model->columnCount();
    m_need.fill(0, columns);
    m_widest.fill(0, columns);
    m_widgetMeasured.fill(false, columns);
    // QTableView makes sizeHintForColumn() protected, while the base class offers it publicly.
    const QAbstractItemView* view = m_table;
    for (int c = 0; c < columns; ++c) {
        int widest = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            widest = qMax(widest, textWidth(model->index(row, c).data().toString()));
        m_widest[c] = widest;
        need(c, qMax(m_table->horizontalHeader()->sectionSizeHint(c), view->sizeHintForColumn(c)));
    }
}

void KelvoTrade_ColumnWidener::rowAdded(int row)
{
    const QAbstractItemModel* model = m_table->model();
    for (int c = 0; c < m_need.size(); ++c)
        textChanged(row, c, model->index(row, c).data().toString());
}

void KelvoTrade_ColumnWidener::widgetAdded(int row, int column)
{
    // A column's widgets are alike: the first one measured stands for all.
    if (column < 0 || column >= m_widgetMeasured.size() || m_widgetMeasured.at(column))
        return;
    m_widgetMeasured[column] = true;
    measureCell(row, column);
}

void KelvoTrade_ColumnWidener::textChanged(int row, int column, const QString& text)
{
    if (column < 0 || column >= m_widest.size())
        return;
    const int width = textWidth(text);
    // With 80 as the widest so far, a text of 75 stops here and one of 92 is measured. A shorter
    // text does not lower the mark.
    if (width <= m_widest.at(column))
        return;
    m_widest[column] = width;
    measureCell(row, column);
}

void KelvoTrade_ColumnWidener::apply()
{
    // Passing the recorded width again widens columns that were hidden when it was found, or that
    // were made narrower since.
    for (int c = 0; c < m_need.size(); ++c)
        need(c, m_need.at(c));
}

bool KelvoTrade_ColumnWidener::eventFilter(QObject* watched, QEvent* event)
{
    // A style sheet polishes in several steps: one measure after them all.
    const QEvent::Type type = event->type();
    // The flag folds a burst of events into one queued pass; measureAll() clears it, so that later
    // changes queue again.
    if (watched == m_table && (type == QEvent::FontChange || type == QEvent::StyleChange) && !m_measureQueued) {
        m_measureQueued = true;
        QMetaObject::invokeMethod(this, &KelvoTrade_ColumnWidener::measureAll, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

int KelvoTrade_ColumnWidener::textWidth(const QString& text)
{
    const QFontMetrics metrics = m_table->fontMetrics();
    int width = 0;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // Only the first 256 character codes are cached; others, such as Chinese characters, are
        // measured each time.
        if (code >= 256) {
            width += metrics.horizontalAdvance(c);
            continue;
        }
        if (m_advance.at(code) < 0)
            m_advance[code] = metrics.horizontalAdvance(c);
        width += m_advance.at(code);
    }
    return width;
}

void KelvoTrade_ColumnWidener::measureCell(int row, int column)
{
    // As QTableView::sizeHintForColumn measures each of its cells.
    const QModelIndex index = m_table->model()->index(row, column);
    int width = m_table->sizeHintForIndex(index).width();
    // The cell's widget counts with its size hint, held between its minimum and maximum width.
    if (const QWidget* widget = m_table->indexWidget(index))
        width = qMax(width, qBound(widget->minimumWidth(), widget->sizeHint().width(), widget->maximumWidth()));
    // The grid line takes one pixel of the column.
    need(column, m_table->showGrid() ? width + 1 : width);
}

void KelvoTrade_ColumnWidener::need(int column, int width)
{
    // A needed 90 widens a column of 60 to 90 but leaves one of 120 alone. For a hidden column the
    // width is only recorded, until apply() runs with the column shown.
    m_need[column] = qMax(m_need.at(column), width);
    if (!m_table->isColumnHidden(column) && m_table->columnWidth(column) < m_need.at(column))
        m_table->setColumnWidth(column, m_need.at(column));
}
