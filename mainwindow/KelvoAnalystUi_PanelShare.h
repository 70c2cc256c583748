#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Keeps the page above the bottom panels usable at every window size: the
// panel asks for its minimum height where the column has room for it twice,
// and takes no more than half the column where it has not. The column's
// other fixed panels are left out of the share.
class KelvoAnalystUi_PanelShare : public QObject
{
    Q_OBJECT

public:
    // column: the widget holding the page and the panels; panel: the one
    // whose height gives way; fixed: panels of fixed height in the column.
    KelvoAnalystUi_PanelShare(QWidget* column, QWidget* panel, QList<QWidget*> fixed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void share();

    QWidget* m_column;
    QWidget* m_panel;
    const QList<QWidget*> m_fixed;
    const int m_minimum;
};
