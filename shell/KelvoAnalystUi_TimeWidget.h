#pragma once

#include <QWidget>

// The status bar's server clock, "hh:mm:ss" in yellow at the right, redrawn
// every second. It shows the price clock on the HK-stock path, else the
// login clock, and nothing while that clock does not exist.
class KelvoAnalystUi_TimeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_TimeWidget(QWidget* parent = nullptr);

    // What the clock shows now; empty without a clock.
    QString timeText() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_timerId;
};
