#pragma once

#include <QObject>

class QWidget;

// Paints the busy wheel over a widget in place of the widget's own painting,
// without a widget of its own: black, one step every 40 ms, shown only while
// turning. It lives as a child of the widget it paints, and its timer runs
// only while that widget is visible.
class KelvoAnalystUi_HelperPi : public QObject
{
    Q_OBJECT

public:
    // Paints over the descendant of `parent` named `childName`, or over
    // `parent` itself when the name is empty. Without such a descendant the
    // helper does nothing.
    KelvoAnalystUi_HelperPi(QWidget* parent, const QString& childName);

    // Turning continues from the current angle.
    void start();
    void stop();
    bool isAnimated() const { return m_animated; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void repaintTarget();
    void startTicking();
    void stopTicking();

    QWidget* m_target = nullptr;
    bool m_animated = false;
    int m_angle = 0;
    int m_timerId = -1;
};
