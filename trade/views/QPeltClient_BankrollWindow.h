#pragma once

#include "BankRoll.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The funds page "资金信息": balance, withdrawable funds, holder, bank card,
// and what orders and positions freeze with the risk rate, recomputed on
// every funds change; it also keeps availableFunds for the order dialogs.
// Both buttons ask the server for the account again.
class QPeltClient_BankrollWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit QPeltClient_BankrollWindow(QWidget* parent = nullptr);

    QTableWidget* table() const { return BWTable; }

public slots:
    void slot_bankRollChange(BankRoll& bankRoll);

private:
    QVBoxLayout* verticalLayout = nullptr;
    QTableWidget* BWTable = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_serverPushButton = nullptr;
    QPushButton* m_clientPushButton = nullptr;
};
