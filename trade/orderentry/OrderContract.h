#pragma once

#include <QString>
#include <functional>

class QWidget;

// The contract step of an order: the order's side, variety and size, and the
// dialog the user agrees in. The order dialogs pass "BL"/"SL" as prefix,
// the listing takes "BD"/"SD" with the lister's name.
struct OrderContract
{
    QWidget* parent = nullptr;
    QString prefix;
    int smId = -1;
    QString code;
    int quantity = 0;
    double price = 0;
    int isBuy = 1;
    bool withListingUser = false;
    QString listingUser;
    // A variety without merchandise detail is told to the user; a take
    // only logs it.
    bool tellWithoutDetail = true;
};

// What the contract dialog shows of the order, in the order its filler takes.
struct IndentureInfo
{
    QString code;
    QString mpname;
    int isBuy = 1;
    int number = 0;
    double price = 0;
    QString pack;
    QString daysText;
    QString quality;
    QString address;
    QString merpName;
    double processCost = 0;
    double freight = 0;
    double qualityCost = 0;
    double packCost = 0;
    double dealCost = 0;
    double weight = 0;
    bool withListingUser = false;
    QString listingUser;
};

// Runs the contract dialog modally; true when the user agreed.
using ContractRunner
    = std::function<bool(QWidget* parent, const QString& prefix, int smId, const IndentureInfo& info)>;

// The contract step: true lets the order go on. A variety below 1 or
// without a merchandise detail has no contract (the user is told so, true);
// a code without merchandise needs no dialog (true); otherwise the runner
// decides.
bool checkContract(const OrderContract& contract);

// Replaces the runner (tests); an empty one restores the contract dialog.
void setContractRunner(const ContractRunner& runner);
