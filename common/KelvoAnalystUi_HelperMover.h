#pragma once

#include <QObject>
#include <QPoint>

// Lets the user drag a frameless window with the left mouse button. Presses
// count only in the top `dragHeight` pixels of the window, or anywhere when
// dragHeight is below 1. Every event passes on to the window.
class KelvoAnalystUi_HelperMover : public QObject
{
    Q_OBJECT

public:
    KelvoAnalystUi_HelperMover(QObject* target, int dragHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_dragging = false;
    int m_dragHeight;
    QPoint m_lastPos;
};
