#pragma once

#include "KelvoTrade_OrderEntryDialog.h"
#include "MerpDInfo.h"
#include "OrderForm.h"

#include <QMap>
#include <QString>

// What the two order dialogs share: the order form, the commodity combo
// whose entries carry their codes, the varieties and the detail panel,
// expanding and the photo. QPeltClient_TradeWindow and KelvoTradeWindow
// state their differences. Modal, on the opener's stack, run with exec().
// GUI thread only.
class KelvoTrade_OrderDialog : public KelvoTrade_OrderEntryDialog
{
    Q_OBJECT

public:
    // Width of the expanded and the collapsed dialog (the height follows
    // the content), and the state new dialogs open in (the process-wide
    // rememberedExpanded).
    struct Look
    {
        int expandedWidth;
        int collapsedWidth;
        bool* rememberedExpanded;
    };

    // Sets the kind (0 opens, 1 closes); a close shows only the side that
    // closes the position of side positionIsBuy and holds its commodity.
    virtual void setOrderKind(int kind) = 0;
    // Puts number into both quantity boxes, held to their range.
    virtual void setMaxNumber(int number);

    OrderForm& form() { return m_form; }

public slots:
    void slot_addOrderBuy();
    void slot_addOrderSell();
    void slot_Expand();
    void slot_LookMerpPhoto();
    void slot_SetCheckBox();
    virtual void slot_ChangeMerpCode(const QString& name) = 0;
    virtual void slot_merpInfoComboBox(const QString& text) = 0;

protected:
    KelvoTrade_OrderDialog(QWidget* parent, OrderForm::Variant variant, const Look& look, QuotePricing pricing);

    // Connects the form, the session and the procedure; called by the
    // subclass's constructor once its state is set.
    void connectAll(const OrderProcedure::Rules& rules);
    int orderQuantity(int isBuy, bool atBestQuote) const override;
    int orderVarietyId() const override { return currentVarietyId(); }
    QString orderVarietyName() const override;
    // Photo of a variety without merchandise detail.
    virtual void photoWithoutDetail() { }

    bool event(QEvent* event) override;

    void setExpanded(bool on);
    void restoreExpanded(bool on);
    // The width of the state, at least the content's, and the height the
    // content asks: no empty band, nothing cut, whichever rows are shown.
    void fitSize();

    // Fills the commodity combo with the merchandise in code order, each
    // entry carrying its code, and makes code's entry current (else the
    // entry named name, else the first).
    void fillCommodities(const QString& code, const QString& name);
    // Rebuilds varietyIds and the variety combo from the merchandise
    // details of code, selecting the entry named preferred when given.
    void fillVarieties(const QString& code, const QString& preferred = QString());
    // The SMid of the current variety; -1 when it has none.
    int currentVarietyId() const;
    // The merchandise detail of id; SMid -100 with empty fields when none.
    static MerpDInfo lookupMerpInfo(int id);
    // The fee and delivery texts and the one-entry combos of detail.
    void showDetail(const MerpDInfo& detail, const QString& feeUnit, const QString& qualityText);

    OrderForm m_form;
    Look m_look;
    QMap<int, int> varietyIds;
};
