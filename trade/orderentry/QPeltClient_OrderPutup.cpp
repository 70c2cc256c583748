/*
 * Asks for a quantity and sends an order that takes that much of one listing. setListing must come
 * first: it stores the listing and bounds the quantity box. slot_OK then checks the quantity, runs
 * the contract step and hands the order to the session, on the side opposite to the listing. A
 * send that fails keeps the dialog open, while a sent take, a refused contract or a lost session
 * closes it; sent() tells these apart. m_finished records that the dialog has closed, which may
 * happen while the contract is still showing.
 */
#include "QPeltClient_OrderPutup.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "OrderContract.h"
#include "OrderImages.h"
#include "QKelvoTrade.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeNotSentText.h"
#include "TradeSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QString kLabelStyle = QStringLiteral("font: 75 10pt \"微软雅黑\";");

// The button rules match by object name, so renaming Btn_OK or Btn_Canncel in the constructor
// would lose their colours. The grey disabled rule shows when setListing finds nothing open.
const QString kSheet = QStringLiteral(
    "QSpinBox { border: 1px solid grey; background: white; } "
    "QSpinBox::up-arrow { image: url(:/images/Spinbox-Normal-Up.png); } "
    "QSpinBox::up-arrow:pressed { image: url(:/images/SpinBox-Press-Up.png); } "
    "QSpinBox::down-arrow { image: url(:/images/Spinbox-Normal-Down.png); } "
    "QSpinBox::down-arrow:pressed { image: url(:/images/SpinBox-Press-Down.png); } "
    "QPushButton#Btn_OK { color: white; font: 11pt; border: none; min-width: 65px; background: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(71, 184, 201, 255), stop:1 rgba(58, 150, 164, 255)); } "
    "QPushButton#Btn_OK:hover { background: rgba(96, 200, 215, 255); } "
    "QPushButton#Btn_OK:pressed { background: rgba(48, 126, 138, 255); } "
    "QPushButton#Btn_OK:disabled { background: rgba(170, 170, 170, 255); } "
    "QPushButton#Btn_Canncel { color: white; font: 11pt; border: none; min-width: 65px; background: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(70, 208, 161, 255), stop:1 rgba(58, 172, 133, 255)); } "
    "QPushButton#Btn_Canncel:hover { background: rgba(98, 222, 180, 255); } "
    "QPushButton#Btn_Canncel:pressed { background: rgba(46, 146, 112, 255); }");

// There is no layout here: each child sits at the fixed rectangle given, within the 335 by 195
// dialog.
template <typename T>
T* placed(QWidget* parent, const char* name, const QRect& geometry)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

QPeltClient_OrderPutup::QPeltClient_OrderPutup(QWidget* parent)
    : QDialog(parent)
{
    registerOrderImages();
    setObjectName(QStringLiteral("QPeltClient_OrderPutup"));
    setWindowTitle(QStringLiteral("摘牌"));
    resize(335, 195);
    label = placed<QLabel>(this, "label", QRect(90, 64, 54, 12));
    label->setText(QStringLiteral("摘牌数量："));
    label->setStyleSheet(kLabelStyle);
    mOrdernumSpB = placed<QSpinBox>(this, "mOrdernumSpB", QRect(160, 61, 62, 22));
    // A provisional range until setListing sets the real maximum. Before that maxNumber is 0, so
    // slot_OK sends nothing whatever the box holds.
    mOrdernumSpB->setRange(1, 101);
    mOrdernumSpB->setValue(1);
    label_2 = placed<QLabel>(this, "label_2", QRect(230, 65, 54, 12));
    label_2->setText(unitText);
    label_2->setStyleSheet(kLabelStyle);
    // Without a unit nothing follows the quantity: no empty box.
    label_2->setVisible(!unitText.isEmpty());
    Btn_OK = placed<QPushButton>(this, "Btn_OK", QRect(70, 117, 75, 23));
    Btn_OK->setText(QStringLiteral("确定"));
    Btn_Canncel = placed<QPushButton>(this, "Btn_Canncel", QRect(190, 117, 75, 23));
    Btn_Canncel->setText(QStringLiteral("取消"));
    new KelvoAnalystUi_HelperSelfDialog(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(kSheet);
    // On a visible dialog close() goes through reject(), which emits finished, so the flag below
    // is set on this path too.
    connect(Btn_Canncel, &QPushButton::clicked, this, &QDialog::close);
    connect(Btn_OK, &QPushButton::clicked, this, &QPeltClient_OrderPutup::slot_OK);
    // The flag is never reset: a dialog that has finished once sends no more takes, so each take
    // needs a new one.
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });
}

void QPeltClient_OrderPutup::setListing(int number, const QString& code, double price, bool isBuy, int id,
                                        int variety, const QString& comname, const QString& userName)
{
    maxNumber = number;
    merpCode = code;
    listingPrice = price;
    listingIsBuy = isBuy;
    listingId = id;
    varietyId = variety;
    listingComname = comname;
    listingUserName = userName;
    // Nothing left open: nothing to take (a 0..0 box would send 0).
    const bool open = number >= 1;
    // The box never goes below 1. With 0 open its range is 1..1 and it is disabled along with the
    // button. With 5 open, a 7 left in the box is cut to 5.
    mOrdernumSpB->setMaximum(qMax(1, number));
    mOrdernumSpB->setEnabled(open);
    Btn_OK->setEnabled(open);
}

void QPeltClient_OrderPutup::slot_OK()
{
    const int quantity = mOrdernumSpB->value();
    // Checked again because slot_OK is a public slot and can be called while the button is
    // disabled. With nothing open the box still reads 1, so it is the maxNumber test that stops
    // the take.
    if (maxNumber < 1 || quantity < 1 || quantity > maxNumber)
        return;
    if (CompanyName == QLatin1String("wd") && checkOrderQuantity(merpCode, quantity, true) == 1) {
        QKelvoTrade::showTradeMessage(QStringLiteral("超过该商品最大下单手数！"));
        return;
    }
    // The take is the counter order, with 1 for buy and 0 for sell. Taking a buy listing gives 0
    // and the prefix SD; taking a sell listing gives 1 and BD.
    const int isBuy = listingIsBuy ? 0 : 1;

    OrderContract contract;
    contract.parent = this;
    contract.prefix = isBuy == 1 ? QStringLiteral("BD") : QStringLiteral("SD");
    contract.smId = varietyId;
    contract.code = merpCode;
    contract.quantity = quantity;
    contract.price = listingPrice;
    contract.isBuy = isBuy;
    contract.withListingUser = true;
    contract.listingUser = listingUserName;
    contract.tellWithoutDetail = false;
    // The session is fetched after this step, not before, so the null test below holds for the
    // moment of sending.
    const bool agreed = checkContract(contract);
    // Closed under the contract: the user left, nothing goes out.
    QKelvoTrade* session = QKelvoTrade::instance();
    if (agreed && !m_finished && session) {
        session->currentOrderCode = merpCode;
        TradeRequest* take = session->slot_addOrder(merpCode, isBuy, quantity, listingPrice, 0, 0, 0, 0, 2, 0, 0, 0,
                                                    listingId, varietyId, listingComname, 0);
        // Set before takeSent is emitted, so a receiver that asks sent() already gets true.
        m_sent = take != nullptr;
        // Nothing went out: the window stays with what was typed for
        // another try, as the order dialogs do.
        if (!m_sent) {
            session->showMessage(tradeNotSentText(TradeAction::Take));
            return;
        }
        emit takeSent(take);
    }
    // Also reached when the contract was not agreed to or there is no session; m_sent is then
    // still false.
    close();
}
