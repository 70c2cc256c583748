/*
 * Shows the account's funds as eight captioned cells and works them out again when the session
 * signals a change or a reset. The constructor lays out the table and connects the signals, and
 * slot_bankRollChange() does the rest: it derives margins, available funds and risk rate, then
 * writes the cells whose text differs. The slot also sets availableFunds, so it matters beyond
 * this table.
 */
#include "QPeltClient_BankrollWindow.h"

#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "QKelvoTrade.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradePriceText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

QPeltClient_BankrollWindow::QPeltClient_BankrollWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_BankrollWindow"));
    setWindowTitle(QStringLiteral("Form"));
    resize(792, 382);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Only headers get items here; the cells stay empty until slot_bankRollChange() first runs.
    BWTable = new QTableWidget(2, 4, this);
    BWTable->setObjectName(QStringLiteral("BWTable"));
    BWTable->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < 4; ++c)
        BWTable->setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("New Column")));
    for (int r = 0; r < 2; ++r)
        BWTable->setVerticalHeaderItem(r, new QTableWidgetItem(QStringLiteral("New Row")));
    verticalLayout->addWidget(BWTable);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Makes a new spacer per call, because the layout takes ownership of each item added.
    const auto spacer = [] { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); };
    horizontalLayout->addItem(spacer());
    m_serverPushButton = new QPushButton(QStringLiteral("刷新余额(服务端)"), this);
    m_serverPushButton->setObjectName(QStringLiteral("m_serverPushButton"));
    horizontalLayout->addWidget(m_serverPushButton);
    horizontalLayout->addItem(spacer());
    m_clientPushButton = new QPushButton(QStringLiteral("刷新(客户端)"), this);
    m_clientPushButton->setObjectName(QStringLiteral("m_clientPushButton"));
    horizontalLayout->addWidget(m_clientPushButton);
    horizontalLayout->addItem(spacer());
    verticalLayout->addLayout(horizontalLayout);
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/trade0/myStyle.qss")));
    // Without a session nothing is connected, and neither button has an effect.
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        connect(session, &QKelvoTrade::signal_bankRollChange, this, &QPeltClient_BankrollWindow::slot_bankRollChange);
        // Runs the same calculation on bankRoll as it stands after the reset, so that old figures
        // do not stay on screen.
        connect(session, &QKelvoTrade::signal_accountReset, this, [this] { slot_bankRollChange(bankRoll); });
        connect(m_serverPushButton, &QPushButton::clicked, session, &QKelvoTrade::slot_refreshAccount);
        connect(m_clientPushButton, &QPushButton::clicked, session, &QKelvoTrade::slot_refreshAccount);
    }
    BWTable->verticalHeader()->hide();
    BWTable->horizontalHeader()->hide();
    BWTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    BWTable->setSelectionMode(QAbstractItemView::SingleSelection);
    BWTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BWTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BWTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The hidden vertical header still governs row height: 20 pixels, fixed.
    BWTable->verticalHeader()->setDefaultSectionSize(20);
}

// Only the balance is read from the parameter; the margins and the floating profit come from the
// calc functions, which are not passed it.
void QPeltClient_BankrollWindow::slot_bankRollChange(BankRoll& bankRoll)
{
    double floating = 0, positionMargin = 0, orderMargin = 0;
    const double zero = 0;
    calcFloatingProfit(floating, zero, zero);
    calcPositionMargin(positionMargin, zero, zero);
    calcOrderMargin(orderMargin, zero, zero);
    const double balance = bankRoll.price;
    // Balance 10000, margins 2000 and 500, floating -300: frozen is 2500, available 10000 - 2500 -
    // 300 = 7200, and the risk rate 9700 * 100 / 2500 = 388, so a larger frozen sum lowers the
    // rate.
    const double frozen = orderMargin + positionMargin;
    const double available = balance - frozen + floating;
    // Nothing is known of the account before its first answer; what the
    // floating profit takes part in waits for every held commodity's
    // current price too: the order dialogs' maxima as well.
    QKelvoTrade* session = QKelvoTrade::instance();
    // With no session the account counts as read; priced can hold only when read does.
    const bool read = !session || session->accountRead();
    const bool priced = read && floatingProfitComplete();
    // NaN marks the funds as unknown. Ordered comparisons with it are false, so a reader has to
    // test for it explicitly.
    availableFunds = priced ? available : std::numeric_limits<double>::quiet_NaN();
    // With nothing frozen the rate is set to 0 instead of dividing by zero.
    const double risk = frozen != 0 ? (floating + balance) * 100 / frozen : 0;

    const auto money = [read](double value) { return read ? QString::number(value, 'f', 2) : noPriceFigure(); };
    // Figures that include the floating profit need priced; the others show as soon as the account
    // is read.
    const auto floatingMoney = [&](double value) { return priced ? money(value) : noPriceFigure(); };
    // arg() replaces the lowest-numbered marker present, so a lone %2, %3 or %4 is filled just as
    // %1 is.
    const QString texts[2][4] = {
        {QStringLiteral("余额:%1").arg(money(balance)), QStringLiteral("可取:%2").arg(floatingMoney(available)),
         QStringLiteral("真实姓名:%3").arg(session ? session->holderName : QString()),
         QStringLiteral("银行卡号:%4").arg(session ? session->cardNumber : QString())},
        {QStringLiteral("总冻结:%1").arg(money(frozen)), QStringLiteral("委托冻结:%2").arg(money(orderMargin)),
         QStringLiteral("订单冻结:%3").arg(money(positionMargin)), QStringLiteral("风险率%4").arg(floatingMoney(risk))},
    };
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 2; ++row) {
            QTableWidgetItem* item = BWTable->item(row, column);
            // The first run creates each item and hands it to the table; later runs reuse it.
            if (!item) {
                item = new QTableWidgetItem;
                BWTable->setItem(row, column, item);
            }
            if (item->text() != texts[row][column])
                item->setText(texts[row][column]);
        }
    }
}
