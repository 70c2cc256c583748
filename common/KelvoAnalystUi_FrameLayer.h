#pragma once

#include "KelvoAnalystUi_FrameZones.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;
class QWindow;

// Gives a frameless window the behaviour of a frame: the cursor turns into
// the resize cursor over the 4-pixel border, a press there resizes the
// window through the window system, a drag from the caption moves it and a
// double click on the caption asks for maximize or restore. It watches the
// window's native window, so it sees the mouse before any child widget does,
// also where children cover the border.
class KelvoAnalystUi_FrameLayer : public QObject
{
    Q_OBJECT

public:
    // head: the window's head bar; its visible push buttons stay clickable.
    // Without a head the window has no caption (its own title bar moves it).
    KelvoAnalystUi_FrameLayer(QWidget* window, QWidget* head);

    // The zone under a point of the window, as it stands now.
    KelvoAnalystUi_FrameZones::Zone zoneAt(const QPoint& point) const;

signals:
    void signal_ToggleMaximized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchNativeWindow();
    bool mouseEvent(QMouseEvent* event);
    void showCursorFor(KelvoAnalystUi_FrameZones::Zone zone);

    QWidget* m_window;
    QWidget* m_head;
    QPointer<QWindow> m_native;
    bool m_resizeCursor = false;
    bool m_movePending = false;
    QPoint m_pressedAt;
};
