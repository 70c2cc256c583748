#pragma once

#include "KelvoTrade_OrderDialog.h"

class QPeltClient_TradeOrderSelectWidget;

// The order dialog of builds with F_USE_MEROC: style 1 trades a commodity,
// its listings priced beside the best of their own side; style 0 closes a
// held position, priced to meet the other side (no listing-price check,
// always collapsed). Expanded it shows the merchandise detail with its
// description and the listing tables. Runs the whole order
// procedure: day limit, listing-price check, contract.
class QPeltClient_TradeWindow : public KelvoTrade_OrderDialog
{
    Q_OBJECT

public:
    // flag: a value-insured position (its close images); text: the pressed
    // button's text ("平仓" chooses the close images).
    QPeltClient_TradeWindow(int style, int flag, QWidget* parent, const QString& text);

    // Chooses the commodity; variety is the one to preselect.
    void setMerpInfo(const QString& code, const QString& name, int marketNumber, const QString& variety);
    void setOrderKind(int kind) override;

    // The state style-1 dialogs open in; true at start.
    static bool rememberedExpanded;

    // Set by the opener before setOrderKind: the close-position images.
    bool useCloseImages = false;
    // The add-order argument address; -1 unless the opener sets it.
    int addressValue = -1;

    QPeltClient_TradeOrderSelectWidget* listings() const { return listingTable; }

public slots:
    void slot_ChangeMerpCode(const QString& name) override;
    void slot_merpInfoComboBox(const QString& text) override;
    void slot_setprice(int state);

protected:
    void paintEvent(QPaintEvent*) override { }
    int orderAddress() const override { return addressValue; }
    void showMerp(const QString& code, double buy, double sell) override;
    void quotesPushed() override;

private:
    void selectMerp(const QString& code, const QString& name);
    void setMerpCode(const QString& code);
    void setCloseImages();

    bool closeStyle;
    QString defaultVariety;
    QPeltClient_TradeOrderSelectWidget* listingTable;
};
