/*
 * Recomputes the panel's height limits when the visible column is resized or laid out again. The
 * object is a child of the column and goes with it.
 */
#include "KelvoAnalystUi_PanelShare.h"

#include <QEvent>
#include <QWidget>
#include <utility>

// The minimum is read once here because share overwrites the panel's own value.
KelvoAnalystUi_PanelShare::KelvoAnalystUi_PanelShare(QWidget* column, QWidget* panel, QList<QWidget*> fixed)
    : QObject(column)
    , m_column(column)
    , m_panel(panel)
    , m_fixed(std::move(fixed))
    , m_minimum(panel->minimumHeight())
{
    column->installEventFilter(this);
}

bool KelvoAnalystUi_PanelShare::eventFilter(QObject* watched, QEvent* event)
{
    // Not before the column is shown: a hidden window's size is no size.
    if (watched == m_column && m_column->isVisible()
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        share();
    return false;
}

void KelvoAnalystUi_PanelShare::share()
{
    int free = m_column->height();
    for (const QWidget* fixed : m_fixed) {
        if (!fixed->isHidden())
            free -= fixed->minimumHeight();
    }
    // Column 600 less a fixed 100 gives half 250: a minimum of 200 is kept without a cap, while
    // one of 300 gives way to exactly 250.
    const int half = qMax(0, free / 2);
    if (half >= m_minimum) {
        m_panel->setMinimumHeight(m_minimum);
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_panel->setMinimumHeight(half);
        m_panel->setMaximumHeight(half);
    }
}
