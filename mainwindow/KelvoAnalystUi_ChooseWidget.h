#pragma once

#include "KelvoAnalyst_MerpChooseThread.h"

#include <QVector>
#include <QWidget>

class QScrollBar;
class tMerp;

// The commodity chooser's result list: a painted table of code and name
// under a blue header, one page of rows at a time, with a scroll bar made
// at the first resize. Its worker searches off the GUI thread; every result
// replaces the rows as it arrives. The selection counts from the first
// visible row.
class KelvoAnalystUi_ChooseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_ChooseWidget(QWidget* parent = nullptr);
    // Waits for the worker's current pass; its result is not shown.
    ~KelvoAnalystUi_ChooseWidget() override;

    // Set before the first resize (the page step is fixed then).
    void setRowHeight(int height) { m_rowHeight = height; }
    // Searches the text in lower case.
    void setSearchText(const QString& text);
    // The commodity of the selected row; null without one, or once the pool
    // no longer holds it.
    tMerp* selectedMerp() const;
    // delta -1 or +1: up or down a row, scrolling at the page's edges.
    void moveSelection(int delta);
    // The row under y, counted from the first visible row; -1 before the
    // scroll bar exists.
    int rowAt(int y) const;

    int rowCount() const { return m_rows.size(); }
    const QVector<int>& rows() const { return m_rows; }
    int selectedRow() const { return m_selected; }
    QScrollBar* scrollBar() const { return m_scrollBar; }
    const KelvoAnalyst_MerpChooseThread& worker() const { return m_worker; }

public slots:
    void slot_Return(QString code, QVector<int> list);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scrolls over the rows that do not fit the page; hidden when all do.
    void fitScrollRange();

    QVector<int> m_rows;
    QScrollBar* m_scrollBar = nullptr;
    int m_scrollBarWidth = 13;
    int m_headerHeight = 26;
    int m_rowHeight = 23;
    KelvoAnalyst_MerpChooseThread m_worker;
    int m_selected = 0;
};
