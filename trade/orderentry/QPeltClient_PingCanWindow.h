#pragma once

#include "KelvoTrade_OrderEntryDialog.h"
#include "PingCanForm.h"

#include <QMap>
#include <QString>

// The close-position dialog: shows the side that closes a held position
// (the sell row for a bought one), priced to meet the other side's first
// level and kept in step with the quotes, and sends one close order on "确定" without
// a question or a contract; a result 1 closes it silently. The commodity is
// the position's and cannot be changed. Modal, on the opener's stack.
class QPeltClient_PingCanWindow : public KelvoTrade_OrderEntryDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_PingCanWindow(QWidget* parent);

    // Shows code (chosen by name when its entry is missing); nothing here
    // uses the market number or the text.
    void setMerpInfo(const QString& code, const QString& name, int marketNumber, const QString& text);
    // Sets the kind (0 opens, 1 closes); a close hides the side that does
    // not close the position of side positionIsBuy.
    void setOrderKind(int kind);
    // Puts number into both quantity boxes, held to their range.
    void setMaxNumber(int number);

    PingCanForm& form() { return m_form; }

    // Set by the opener: the address argument; -1 unless set.
    int addressValue = -1;

public slots:
    void slot_addOrderBuy();
    void slot_addOrderSell();
    void slot_ChangeMerpCode(const QString& name);
    void slot_setprice(int state);

protected:
    int orderQuantity(int isBuy, bool atBestQuote) const override;
    int orderAddress() const override { return addressValue; }
    int orderVarietyId() const override;
    QString orderVarietyName() const override;
    void showMerp(const QString& code, double buy, double sell) override;

private:
    void selectMerp(const QString& code, const QString& name);
    void setMerpCode(const QString& code);

    PingCanForm m_form;
    QMap<int, int> varietyIds;
};
