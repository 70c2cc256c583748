#pragma once

#include <QColor>
#include <QWidget>

// The busy wheel as a widget: twelve spokes stepping 30 degrees clockwise on
// every tick of its timer. Drawn only while turning, unless
// displayedWhenStopped is set. By default the timer runs only while the
// wheel is visible, so a turning wheel on a hidden page costs no wake-ups;
// a wheel whose every tick matters (a script's spinner hears each one) keeps
// its timer while hidden.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit QProgressIndicator(QWidget* parent = nullptr);

    // From a stopped wheel only: the angle starts again at 0.
    void startAnimation();
    // Stopping a stopped wheel does nothing, not even a repaint.
    void stopAnimation();
    bool isAnimated() const { return m_animated; }

    // A running wheel restarts its timer with the new interval and keeps its
    // angle; a stopped one uses it at the next start.
    void setAnimationDelay(int delay);
    int animationDelay() const { return m_delay; }

    void setDisplayedWhenStopped(bool state);
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // Whether a turning wheel keeps its timer while hidden; false by default.
    void setTicksWhileHidden(bool ticks);
    bool ticksWhileHidden() const { return m_ticksWhileHidden; }

    // Rotation of the leading spoke in degrees, a multiple of 30.
    int angle() const { return m_angle; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTicking();
    void stopTicking();

    bool m_animated = false;
    int m_angle = 0;
    int m_timerId = -1;
    int m_delay = 40;
    bool m_displayedWhenStopped = false;
    bool m_ticksWhileHidden = false;
    double m_radiusFactor = 0.7;
    QColor m_color = Qt::white;
};
