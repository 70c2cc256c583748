/*
 * Shows search results as a two-column table and turns mouse, key and scroll input into a chosen
 * row. Search text goes to the worker, which answers later through slot_Return(); that replaces
 * the rows, refits the scroll bar and schedules a repaint. The rows are indexes into the worker's
 * snapshot, not commodities, so code, name and commodity are fetched through the worker. Until the
 * first resize makes the scroll bar, nothing is painted or selectable.
 */
#include "KelvoAnalystUi_ChooseWidget.h"

#include "KelvoAnalyst_DataPool.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

const QColor kHeaderFill(65, 122, 175);
const QColor kSelectedFill(236, 233, 216);
const QColor kGridLine(192, 192, 192);
const QColor kBorder(127, 157, 185);

} // namespace

KelvoAnalystUi_ChooseWidget::KelvoAnalystUi_ChooseWidget(QWidget* parent)
    : QWidget(parent)
{
    // Connected before the start, so no result is missed. The default connection type queues a
    // result emitted in the worker's thread into this widget's, so m_rows changes in the GUI
    // thread alone.
    connect(&m_worker, &KelvoAnalyst_MerpChooseThread::signal_Return, this,
            &KelvoAnalystUi_ChooseWidget::slot_Return);
    // The pool belongs to the GUI thread: its commodities are copied here,
    // before the worker runs.
    m_worker.takeSnapshot(KelvoAnalyst_DataPool::instance());
    m_worker.start();
    m_worker.wakeUp();
}

KelvoAnalystUi_ChooseWidget::~KelvoAnalystUi_ChooseWidget() = default;

void KelvoAnalystUi_ChooseWidget::setSearchText(const QString& text)
{
    m_worker.setText(text.toLower());
}

tMerp* KelvoAnalystUi_ChooseWidget::selectedMerp() const
{
    if (!m_scrollBar || m_selected < 0)
        return nullptr;
    // The selection is relative to the page: scrolled to 5 with selection 2, the commodity is that
    // of m_rows[7]. A click below the last result can leave a row past the end, which gives null.
    const int row = m_scrollBar->value() + m_selected;
    return row < m_rows.size() ? m_worker.merpAt(m_rows.at(row)) : nullptr;
}

void KelvoAnalystUi_ChooseWidget::moveSelection(int delta)
{
    if (!m_scrollBar || m_scrollBar->pageStep() <= 0)
        return;
    const int value = m_scrollBar->value();
    const int page = m_scrollBar->pageStep();
    m_selected += delta;
    // An empty list makes this -1, which the next test turns into 0.
    if (m_selected >= m_rows.size())
        m_selected = m_rows.size() - 1;
    // Past an edge the selection stays on the edge row and the list scrolls instead. With a page
    // of 11 rows, selection 10 and delta +1 give 11, so the selection returns to 10 and the scroll
    // value grows by one, up to its maximum.
    if (m_selected < 0) {
        m_selected = 0;
        m_scrollBar->setValue(qMax(0, value + delta));
    } else if (m_selected >= page) {
        m_selected = page - 1;
        m_scrollBar->setValue(qMin(value + delta, m_scrollBar->maximum()));
    }
    update();
}

int KelvoAnalystUi_ChooseWidget::rowAt(int y) const
{
    if (!m_scrollBar || m_scrollBar->pageStep() <= 0)
        return -1;
    // The same stretched row height as in paintEvent(), so a click meets the row painted there.
    // The floor matters above the rows: a y inside the header gives a negative row, where plain
    // truncation could give 0.
    const float pitch = float(height() - m_headerHeight) / float(m_scrollBar->pageStep());
    return int(std::floor(float(y - m_headerHeight) / pitch));
}

void KelvoAnalystUi_ChooseWidget::slot_Return(QString, QVector<int> list)
{
    m_rows = list;
    fitScrollRange();
    update();
    // A shorter result pulls the selection back: with 3 rows, selection 8 becomes 2. update() only
    // schedules the paint, so it already sees this value. An empty result leaves the selection as
    // it is, and selectedMerp() returns null.
    if (!m_rows.isEmpty() && m_selected >= m_rows.size())
        m_selected = m_rows.size() - 1;
}

void KelvoAnalystUi_ChooseWidget::fitScrollRange()
{
    if (!m_scrollBar)
        return;
    // The highest first row that still fills the page: 30 rows with a page of 11 give 19.
    // setRange() also pulls a value beyond it back into the range.
    const int last = qMax(0, m_rows.size() - m_scrollBar->pageStep());
    m_scrollBar->setRange(0, last);
    m_scrollBar->setVisible(last != 0);
}

void KelvoAnalystUi_ChooseWidget::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->pos().y());
    if (row >= 0) {
        m_selected = row;
        update();
    }
}

void KelvoAnalystUi_ChooseWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = rowAt(event->pos().y());
    if (row < 0)
        return;
    m_selected = row;
    update();
    // The dialog may be several parents up; the nearest one is accepted, with the selection
    // already set for its reader.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(up)) {
            dialog->accept();
            return;
        }
    }
}

void KelvoAnalystUi_ChooseWidget::paintEvent(QPaintEvent*)
{
    if (!m_scrollBar)
        return;
    const int value = m_scrollBar->value();
    const int page = m_scrollBar->pageStep();
    const int w = width();
    const int h = height();
    // The columns share the width left by the scroll bar, so they widen when it is hidden.
    const int column = (w - (m_scrollBar->isVisible() ? m_scrollBarWidth : 0)) / 2;

    QPainter painter(this);
    painter.fillRect(0, 0, column, m_headerHeight, kHeaderFill);
    painter.fillRect(column, 0, column, m_headerHeight, kHeaderFill);
    painter.save();
    painter.setPen(Qt::white);
    QFont bold = painter.font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.drawText(QRect(0, 0, column, m_headerHeight), Qt::AlignCenter, QStringLiteral("商品编码"));
    painter.drawText(QRect(column, 0, column, m_headerHeight), Qt::AlignCenter, QStringLiteral("商品名称"));
    painter.restore();

    if (page > 0) {
        // The rows stretch to fill the height below the header: at a height of 300, 274 pixels
        // over 11 rows give about 24.9 each instead of 23.
        const double pitch = double(h - m_headerHeight) / page;
        for (int i = 0; i < page && value + i < m_rows.size(); ++i) {
            const int index = m_rows.at(value + i);
            const QRectF left(0, m_headerHeight + i * pitch, column, pitch);
            const QRectF right(column, left.y(), column, pitch);
            const QColor fill = i == m_selected ? kSelectedFill : QColor(Qt::white);
            painter.fillRect(left, fill);
            painter.fillRect(right, fill);
            if (i != 0) {
                painter.save();
                painter.setPen(kGridLine);
                painter.drawLine(0, int(left.y()), w, int(left.y()));
                painter.restore();
            }
            painter.drawText(left, Qt::AlignCenter, m_worker.codeAt(index));
            painter.drawText(right, Qt::AlignCenter, m_worker.nameAt(index));
        }
    }
    painter.setPen(kGridLine);
    painter.drawLine(column, m_headerHeight, column, h);
    // Drawn last, over the row fills. A one-pixel outline covers one pixel more than the size
    // given, hence the -1.
    painter.setPen(kBorder);
    painter.drawRect(0, 0, w - 1, h - 1);
}

void KelvoAnalystUi_ChooseWidget::resizeEvent(QResizeEvent* event)
{
    if (!m_scrollBar) {
        m_scrollBar = new QScrollBar(Qt::Vertical, this);
        connect(m_scrollBar, &QScrollBar::valueChanged, this, QOverload<>::of(&QWidget::update));
        // Whole rows only: a height of 300 gives (300 - 26) / 23 = 11. Later resizes keep this
        // count and change only the height of the rows.
        m_scrollBar->setPageStep((height() - m_headerHeight) / m_rowHeight);
        m_scrollBar->show();
        m_scrollBar->raise();
        // Rows that came before the first resize get their range now.
        fitScrollRange();
    }
    m_scrollBar->setGeometry(width() - 1 - m_scrollBarWidth, 1, m_scrollBarWidth, height() - 2);
    QWidget::resizeEvent(event);
}
