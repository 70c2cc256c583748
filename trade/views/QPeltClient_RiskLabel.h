#pragma once

#include <QLabel>

// The risk line above the trade widget's pages: balance, net value, used and
// available margin and the risk rate, orange-red below 50. The first time
// the rate falls below 100 it asks once for the account again.
class QPeltClient_RiskLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit QPeltClient_RiskLabel(QWidget* parent = nullptr);

    bool reloadAsked = false;

signals:
    void signal_loadUserInfo();

public slots:
    void slot_ChangeRiskLabel();
};
