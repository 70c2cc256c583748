#pragma once

#include "TradeRequest.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QSpinBox;

// Asks how much of a listing to take: up to its open quantity, at its price,
// on the other side. On "确定" it checks the quantity ("wd"), runs the
// contract step with the lister's name ("BD"/"SD") and sends the take
// (modetype 2, matchid the listing's id); then it closes, unless the take
// did not go out: it stays open with its quantity. The answer goes to the
// order dialog that hosts the listing table, which takeSent tells at once.
// Modal, GUI thread only.
class QPeltClient_OrderPutup : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_OrderPutup(QWidget* parent = nullptr);

    // The listing to take; maxNumber is its open quantity, below 1 nothing
    // can be taken.
    void setListing(int maxNumber, const QString& code, double price, bool listingIsBuy, int listingId, int varietyId,
                    const QString& comname, const QString& userName);

    // True once the take went out.
    bool sent() const { return m_sent; }

    QSpinBox* quantityBox() const { return mOrdernumSpB; }
    QPushButton* okButton() const { return Btn_OK; }
    QPushButton* cancelButton() const { return Btn_Canncel; }

signals:
    // The take went out as the session's request take.
    void takeSent(TradeRequest* take);

public slots:
    void slot_OK();

private:
    QLabel* label = nullptr;
    QSpinBox* mOrdernumSpB = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Canncel = nullptr;

    int maxNumber = 0;
    QString merpCode;
    double listingPrice = 0;
    bool listingIsBuy = false;
    int listingId = 0;
    int varietyId = -1;
    QString listingComname;
    QString listingUserName;
    bool m_sent = false;
    bool m_finished = false;
};
