#pragma once

#include "KelvoAnalystUi_SpecialTooltipWidget.h"

// The status bar's icon of one link's state, with the link's caption and
// state in its balloon tool tip. A link reports through three signals,
// signal_NetStateChanged(int) (1 connected, anything else not),
// signal_ReconnectTimer(int) (the countdown to the next attempt) and
// signal_Reconnect() (an attempt starts), from whatever thread it runs in.
class KelvoAnalystUi_NetstateIndicator : public KelvoAnalystUi_SpecialTooltipWidget
{
    Q_OBJECT

public:
    enum State { NotConnected = 0, Connected = 1, Waiting = 2, Reconnecting = 3 };

    explicit KelvoAnalystUi_NetstateIndicator(QWidget* parent = nullptr);

    // Shows the caption and follows the link from its next signal on. A link
    // may be attached again; a deleted link's connections end with it.
    void attachLink(const QString& caption, QObject* link);

    QString caption() const { return m_caption; }
    int state() const { return m_state; }

public slots:
    void slot_NetStateChange(int state);
    void slot_Reconnect();
    void slot_ReconnectTimer(int countdown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState(int state, const QString& tip);

    QString m_caption;
    int m_state = NotConnected;
};
