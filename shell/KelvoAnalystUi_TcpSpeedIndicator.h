#pragma once

#include "KelvoAnalystUi_SpecialTooltipWidget.h"

#include <QTimer>

// The status bar's network speed: the bytes per second of all the network
// library's connections in yellow text, refreshed every second once
// started, with speeds and totals per direction in its balloon tool tip.
class KelvoAnalystUi_TcpSpeedIndicator : public KelvoAnalystUi_SpecialTooltipWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_TcpSpeedIndicator(QWidget* parent = nullptr);

    void start();
    QString text() const { return m_text; }

    // "1023b", "1.50k", "1.00m", "5.00G": binary steps, two decimals above bytes.
    static QString formatBytes(quint64 count);

public slots:
    void slot_Timeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QTimer m_timer;
};
