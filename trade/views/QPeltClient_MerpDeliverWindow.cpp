/*
 * Builds the delivery form for one position and carries a single request through to its answer.
 * The constructor stores the position's values, lays out the widgets and connects the signals. A
 * press of the button runs slot_startDelive, which asks the session to send and hands the returned
 * request to m_wait. From then on m_wait decides what comes next: an answer goes to
 * slot_merpDeliverResponse, while an expired or lost wait only gives the button back. The button
 * is therefore disabled exactly while m_wait is running on a request.
 */
#include "QPeltClient_MerpDeliverWindow.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoTrade_ButtonStyle.h"
#include "QKelvoTrade.h"
#include "TradeAnswerText.h"
#include "TradeAnswerWait.h"
#include "TradeData.h"
#include "TradeNotSentText.h"
#include "TradeSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Only large labels get the 12-point font; the others keep the font they inherit from parent.
QLabel* labelOf(const QString& text, const QString& name, QWidget* parent, bool large)
{
    QLabel* made = new QLabel(text, parent);
    made->setObjectName(name);
    if (large)
        made->setFont(QFont(QStringLiteral("新宋体"), 12));
    return made;
}

} // namespace

QPeltClient_MerpDeliverWindow::QPeltClient_MerpDeliverWindow(const QString& merpCode, const QString& direction,
                                                             int number, int positionID, int kind, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_MerpDeliverWindow"));
    setWindowModality(Qt::ApplicationModal);
    resize(383, 188);
    // The name in this style is the object name the button is given further down; renaming one
    // means renaming both.
    setStyleSheet(tealButtonStyle(QStringLiteral("m_deliverPushButton"))
                  + QStringLiteral("QSpinBox{border:1px solid gray;}"
                                   "QSpinBox::up-button{image:url(:/images/Spinbox-Normal-Up.png);}"
                                   "QSpinBox::up-button:pressed{image:url(:/images/SpinBox-Press-Up.png);}"
                                   "QSpinBox::down-button{image:url(:/images/Spinbox-Normal-Down.png);}"
                                   "QSpinBox::down-button:pressed{image:url(:/images/SpinBox-Press-Down.png);}"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    const QMargins margins = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(margins.left(), 18, margins.right(), margins.bottom());
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label = labelOf(QStringLiteral("商品码："), QStringLiteral("label"), this, true);
    m_merpCodeLabel = labelOf(QStringLiteral("TextLabel"), QStringLiteral("m_merpCodeLabel"), this, true);
    label_3 = labelOf(QStringLiteral("买/卖："), QStringLiteral("label_3"), this, true);
    m_isBuyLabel = labelOf(QStringLiteral("TextLabel"), QStringLiteral("m_isBuyLabel"), this, true);
    for (QLabel* each : {label, m_merpCodeLabel, label_3, m_isBuyLabel})
        horizontalLayout_2->addWidget(each);
    verticalLayout->addLayout(horizontalLayout_2);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    label_5 = labelOf(QStringLiteral("数量："), QStringLiteral("label_5"), this, true);
    label_5->setMinimumWidth(30);
    label_5->setMaximumWidth(130);
    horizontalLayout->addWidget(label_5);
    m_numberSpinBox = new QSpinBox(this);
    m_numberSpinBox->setObjectName(QStringLiteral("m_numberSpinBox"));
    m_numberSpinBox->setMinimumHeight(22);
    m_numberSpinBox->setRange(0, 99);
    horizontalLayout->addWidget(m_numberSpinBox);
    label_2 = labelOf(QStringLiteral("公斤"), QStringLiteral("label_2"), this, false);
    horizontalLayout->addWidget(label_2);
    verticalLayout->addLayout(horizontalLayout);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    label_6 = labelOf(QStringLiteral("点击确定后等待回应！"), QStringLiteral("label_6"), this, false);
    horizontalLayout_3->addWidget(label_6);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_deliverPushButton = new QPushButton(QStringLiteral("确定交割"), this);
    m_deliverPushButton->setObjectName(QStringLiteral("m_deliverPushButton"));
    horizontalLayout_3->addWidget(m_deliverPushButton);
    verticalLayout->addLayout(horizontalLayout_3);
    verticalLayout_2->addLayout(verticalLayout);

    // Replaces the text given when label_2 was made, so the unit shown is the one in unitText.
    label_2->setText(unitText);
    new KelvoAnalystUi_HelperSelfDialog(this);
    m_deliverPushButton->resize(100, 24);
    // A close destroys the window, so it has to be created with new, and no pointer to it may be
    // used after close() has taken effect.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("申请交割"));
    m_positionID = positionID;
    m_wait = new TradeAnswerWait(this);
    // Both endings without an answer only enable the button. The window stays open with its
    // quantity, so the user can send again.
    connect(m_wait, &TradeAnswerWait::expired, m_deliverPushButton, [this] { m_deliverPushButton->setEnabled(true); });
    connect(m_wait, &TradeAnswerWait::lost, m_deliverPushButton, [this] { m_deliverPushButton->setEnabled(true); });
    // Only the result is passed on; the request pointer that comes with the signal is not needed,
    // as this window waits for its own delivery.
    connect(m_wait, &TradeAnswerWait::answer, this,
            [this](TradeRequest*, int result) { slot_merpDeliverResponse(result); });
    m_merpCode = merpCode;
    m_direction = direction;
    m_number = number;
    m_kind = kind;
    KelvoAnalystUi_SafeRichText::setLabelText(m_merpCodeLabel, merpCode);
    m_isBuyLabel->setText(direction);
    // Set before valueChanged is connected, so filling in the starting quantity cannot run
    // slot_numberChange.
    m_numberSpinBox->setValue(number);

    connect(m_numberSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &QPeltClient_MerpDeliverWindow::slot_numberChange);
    connect(m_deliverPushButton, &QPushButton::clicked, this, &QPeltClient_MerpDeliverWindow::slot_startDelive);
    // Without a session at construction the reload signal stays unconnected, and emitting it later
    // does nothing.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        connect(this, &QPeltClient_MerpDeliverWindow::signal_reloadUserInfo, session, &QKelvoTrade::slot_loadUserInfo);
}

QPeltClient_MerpDeliverWindow::~QPeltClient_MerpDeliverWindow() = default;

// Holds the spin box to the held quantity. With 5 held and 7 entered, the message is shown and
// setValue(5) follows. That emits valueChanged again, and the nested call returns at the first
// test because 5 <= 5, so the message appears once for the entry.
void QPeltClient_MerpDeliverWindow::slot_numberChange(int i)
{
    if (i <= m_number)
        return;
    QKelvoTrade::showTradeMessage(QStringLiteral("以达到您的最大持仓数"));
    m_numberSpinBox->setValue(m_number);
}

void QPeltClient_MerpDeliverWindow::slot_startDelive()
{
    // For this company setting the user gets a message instead, before a request is made, so the
    // button stays enabled.
    if (CompanyName == QLatin1String("vq")) {
        QKelvoTrade::showTradeMessage(QStringLiteral("请联系客服手动交割!"));
        return;
    }
    const int quantity = m_numberSpinBox->value();
    // The comparison is exact: "买" and "Buy" give 1, and any other text, an empty one included,
    // gives 0 and goes out as a sell.
    const int isBuy = m_direction == QStringLiteral("买") || m_direction == QLatin1String("Buy") ? 1 : 0;
    // Not sent, no answer will come: nothing to wait for.
    QKelvoTrade* session = QKelvoTrade::instance();
    // A missing session and a session that returns no request both end as null and get the same
    // "not sent" message.
    TradeRequest* delivery = session ? session->slot_deliver(m_merpCode, isBuy, quantity, m_positionID, m_kind) : nullptr;
    if (!delivery) {
        QKelvoTrade::showTradeMessage(tradeNotSentText(TradeAction::Delivery));
        return;
    }
    // Disabled only once a request exists, because only m_wait's signals enable it again; on the
    // early returns above it would stay disabled.
    m_deliverPushButton->setEnabled(false);
    m_wait->start(delivery);
}

void QPeltClient_MerpDeliverWindow::slot_merpDeliverResponse(int result)
{
    // Enabled whatever the result, so a refused delivery can be changed and sent again from the
    // same window.
    m_deliverPushButton->setEnabled(true);
    // Over this window, not the one in use when the answer came.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showRequestMessage(deliveryResultText(result), this);
    // Zero is success. The reload is asked for before close(), as closing leads to the window's
    // deletion; any other result leaves it open.
    if (result == 0) {
        emit signal_reloadUserInfo();
        close();
    }
}
