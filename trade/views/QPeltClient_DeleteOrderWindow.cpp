/*
 * Asks for confirmation and has the session cancel one pending order. A confirming click passes
 * m_orderID to the session; the request that comes back is handed to m_wait, and the window
 * switches to its waiting look. From there an answer closes the window, while expired or lost
 * brings the question back. setOrderID has to be called before the user confirms, because the id
 * starts at 0.
 */
#include "QPeltClient_DeleteOrderWindow.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoTrade_ButtonStyle.h"
#include "QKelvoTrade.h"
#include "TradeAnswerWait.h"
#include "TradeNotSentText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The first argument is left unnamed because nothing here reads it; only the second becomes the Qt
// parent.
QPeltClient_DeleteOrderWindow::QPeltClient_DeleteOrderWindow(QWidget*, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_DeleteOrderWindow"));
    setWindowModality(Qt::ApplicationModal);
    resize(218, 120);
    setMinimumSize(218, 120);
    // With the minimum above, the height is fixed at 120 and the width can vary by ten pixels.
    setMaximumSize(228, 120);
    // The styles are tied to the buttons by object name, so these strings and the setObjectName
    // calls below must change together.
    setStyleSheet(tealButtonStyle(QStringLiteral("m_okPushButton"))
                  + greenButtonStyle(QStringLiteral("m_cancelPushButton")));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Only top and bottom are set; left and right keep the values the platform style gives the
    // layout.
    const QMargins margins = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(margins.left(), 16, margins.right(), 14);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label = new QLabel(QStringLiteral("确定撤销订单？"), this);
    label->setObjectName(QStringLiteral("label"));
    QFont font(QStringLiteral("微软雅黑"), 12);
    font.setBold(true);
    label->setFont(font);
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(20);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okPushButton = new QPushButton(QStringLiteral("确定"), this);
    m_okPushButton->setObjectName(QStringLiteral("m_okPushButton"));
    horizontalLayout->addWidget(m_okPushButton);
    m_cancelPushButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelPushButton->setObjectName(QStringLiteral("m_cancelPushButton"));
    horizontalLayout->addWidget(m_cancelPushButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout_2->addLayout(verticalLayout);

    new KelvoAnalystUi_HelperSelfDialog(this);
    setWindowTitle(tr("撤单"));
    // Opened over the pending orders and never waited for: it goes when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(m_okPushButton, &QPushButton::clicked, this, &QPeltClient_DeleteOrderWindow::slot_deleteOrder);
    connect(m_cancelPushButton, &QPushButton::clicked, this, &QWidget::close);
    m_wait = new TradeAnswerWait(this);
    // Both endings without an answer in time restore the question and the buttons, so the cancel
    // can be sent again.
    connect(m_wait, &TradeAnswerWait::expired, this, [this] { showWaiting(false); });
    connect(m_wait, &TradeAnswerWait::lost, this, [this] { showWaiting(false); });
    // Its own cancel's answer ends the question.
    connect(m_wait, &TradeAnswerWait::answer, this, &QPeltClient_DeleteOrderWindow::slot_deleteOrderResponse);
}

QPeltClient_DeleteOrderWindow::~QPeltClient_DeleteOrderWindow() = default;

void QPeltClient_DeleteOrderWindow::slot_deleteOrder()
{
    // Not sent, the order stays live: the window stays for another try.
    QKelvoTrade* session = QKelvoTrade::instance();
    // A null request covers both a missing session and a cancel that was not sent; in either case
    // no wait is started and the buttons stay enabled.
    TradeRequest* cancel = session ? session->slot_deleteOrder(m_orderID) : nullptr;
    if (!cancel) {
        QKelvoTrade::showTradeMessage(tradeNotSentText(TradeAction::Cancel));
        return;
    }
    // The wait is bound to this very request, so the answer to a different order's cancel does not
    // close this window.
    m_wait->start(cancel);
    showWaiting(true);
}

// Shows nothing itself, and closing also deletes the window.
void QPeltClient_DeleteOrderWindow::slot_deleteOrderResponse()
{
    close();
}

// Sets the text and both buttons together so they cannot disagree. Disabled buttons prevent a
// second cancel during the wait, while the title bar can still close the window.
void QPeltClient_DeleteOrderWindow::showWaiting(bool waiting)
{
    label->setText(waiting ? QStringLiteral("正在撤单，等待回应…") : QStringLiteral("确定撤销订单？"));
    m_okPushButton->setEnabled(!waiting);
    m_cancelPushButton->setEnabled(!waiting);
}
