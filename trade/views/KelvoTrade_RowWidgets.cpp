#include "KelvoTrade_RowWidgets.h"

#include "KelvoTrade_SlicedLoop.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

KelvoTrade_RowWidgets::KelvoTrade_RowWidgets(QTableWidget* table, int probeColumn, std::function<void(int row)> make)
    : QObject(table)
    , m_table(table)
    , m_viewport(table->viewport())
    , m_probeColumn(probeColumn)
    , m_make(std::move(make))
    , m_loop(new KelvoTrade_SlicedLoop(
          0, [this] { return makeNext(); }, {}, this))
{
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &KelvoTrade_RowWidgets::update);
    m_viewport->installEventFilter(this);
}

void KelvoTrade_RowWidgets::update()
{
    const int rows = m_table->rowCount();
    m_waiting.clear();
    m_loop->stop();
    if (m_probeColumn < 0 || rows == 0)
        return;
    // A table out of sight has no rows in view; it gets them when shown.
    const int top = m_table->isVisible() ? m_table->rowAt(0) : -1;
    // No row is lower than the header's least section size.
    const int bottom = top + m_table->viewport()->height() / qMax(1, m_table->verticalHeader()->minimumSectionSize());
    // Waiting last to first: the first rows come first, then the view from
    // its top.
    for (int row = qMin(rows - 1, bottom + kMargin); top >= 0 && row >= qMax(kFirstRows, top - kMargin); --row) {
        if (lacks(row))
            m_waiting.append(row);
    }
    for (int row = qMin(rows, kFirstRows) - 1; row >= 0; --row) {
        if (lacks(row))
            m_waiting.append(row);
    }
    // A short table is whole at once.
    if (rows <= kFirstRows) {
        while (makeNext()) { }
        return;
    }
    m_loop->startLater();
}

bool KelvoTrade_RowWidgets::lacks(int row) const
{
    return !m_table->cellWidget(row, m_probeColumn);
}

bool KelvoTrade_RowWidgets::makeNext()
{
    while (!m_waiting.isEmpty()) {
        const int row = m_waiting.takeLast();
        // Rows may have gone since the row was found lacking.
        if (row < m_table->rowCount() && lacks(row)) {
            m_make(row);
            return true;
        }
    }
    return false;
}

bool KelvoTrade_RowWidgets::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        update();
    return QObject::eventFilter(watched, event);
}
