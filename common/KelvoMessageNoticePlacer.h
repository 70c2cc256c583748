#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Keeps a notice in a free place of the work area: places it when it
// opens (a slide up to its rest, or hidden to wait when no place is free),
// and looks again whenever a window of the program (or a title-bar button)
// shows, hides, moves or resizes: a waiting notice then shows once there is
// room, a resting one moves off a popup, modal dialog or title-bar button
// that came over it and back to the corner once that went. A child of the
// notice; it does nothing between those events.
class KelvoMessageNoticePlacer : public QObject
{
    Q_OBJECT

public:
    explicit KelvoMessageNoticePlacer(QWidget* notice);
    ~KelvoMessageNoticePlacer() override;

    void place();
    bool isWaiting() const { return m_waiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookAgain();
    void slideTo(const QRect& rest);
    void moveTo(const QRect& rest);
    void wait();
    void stopSlide();

    QWidget* m_notice;
    bool m_waiting = false;
    bool m_lookPending = false;
};
