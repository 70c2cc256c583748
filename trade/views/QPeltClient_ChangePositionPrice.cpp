/*
 * Builds a small form for one position and sends its changed stop-loss price through the session.
 * The constructor takes the span and decimals from merpMap; a click on the change button parses
 * the field, compares it with the live mark price in spanRefusal, and only then asks the session
 * to send. The request handed back is given to m_wait, whose signals either give the button back
 * or pass the result to slot_changeResponse. The position id is not a constructor argument, so
 * setPositionID has to be called before the user can click.
 */
#include "QPeltClient_ChangePositionPrice.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoTrade_ButtonStyle.h"
#include "QKelvoTrade.h"
#include "TradeAnswerText.h"
#include "TradeAnswerWait.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeNotSentText.h"
#include "TradePriceText.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Weight 75 is QFont::Bold on the Qt 5 scale. The label belongs to the parent passed in, so
// callers need not delete it.
QLabel* labelOf(const QString& text, QWidget* parent)
{
    QLabel* made = new QLabel(text, parent);
    QFont font(QStringLiteral("微软雅黑"), 10);
    font.setWeight(75);
    made->setFont(font);
    return made;
}

// One line of the form: a caption and its value label.
QLabel* addLine(QVBoxLayout* layout, const QString& caption, QWidget* parent, const QString& valueName)
{
    // The line layout has no parent until layout->addLayout takes it over. The labels are already
    // children of the window by then.
    QHBoxLayout* line = new QHBoxLayout;
    QLabel* head = labelOf(caption, parent);
    head->setMinimumWidth(100);
    line->addWidget(head);
    // The text is a placeholder; the constructor overwrites it on each label made here.
    QLabel* value = labelOf(QStringLiteral("TextLabel"), parent);
    value->setObjectName(valueName);
    line->addWidget(value);
    layout->addLayout(line);
    return value;
}

} // namespace

// Widgets are made first, then the answer wiring, then what depends on the commodity. A code that
// merpMap does not know ends the constructor after the three captions are filled in.
QPeltClient_ChangePositionPrice::QPeltClient_ChangePositionPrice(const QString& code, const QString& name,
                                                                 const QString& direction, double lowePrice,
                                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_ChangePositionPrice"));
    setWindowModality(Qt::ApplicationModal);
    resize(299, 198);
    // The selectors go by object name, so the names set on the buttons and the line edit below
    // must stay the same as the ones written here.
    setStyleSheet(tealButtonStyle(QStringLiteral("m_changePushButton"))
                  + greenButtonStyle(QStringLiteral("m_cancelPushButton"))
                  + QStringLiteral("#m_lowePriceLineEdit{border:1px solid gray;color:gray;}"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setContentsMargins(15, 25, 15, 15);
    verticalLayout = new QVBoxLayout;
    m_merpCodeLabel = addLine(verticalLayout, QStringLiteral("   商品编码:"), this, QStringLiteral("m_merpCodeLabel"));
    m_merpNameLabel = addLine(verticalLayout, QStringLiteral("   商品名:"), this, QStringLiteral("m_merpNameLabel"));
    m_isBuyLabel = addLine(verticalLayout, QStringLiteral("   成交类型:"), this, QStringLiteral("m_isBuyLabel"));
    QHBoxLayout* priceLine = new QHBoxLayout;
    priceLine->setSpacing(7);
    QLabel* priceCaption = labelOf(QStringLiteral("   止损价:"), this);
    priceCaption->setMinimumWidth(100);
    priceLine->addWidget(priceCaption);
    m_lowePriceLineEdit = new QLineEdit(this);
    m_lowePriceLineEdit->setObjectName(QStringLiteral("m_lowePriceLineEdit"));
    priceLine->addWidget(m_lowePriceLineEdit);
    priceLine->addItem(new QSpacerItem(31, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    verticalLayout->addLayout(priceLine);
    QHBoxLayout* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelPushButton = new QPushButton(QStringLiteral("放弃"), this);
    m_cancelPushButton->setObjectName(QStringLiteral("m_cancelPushButton"));
    m_cancelPushButton->setMinimumWidth(80);
    buttons->addWidget(m_cancelPushButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_changePushButton = new QPushButton(QStringLiteral("修改"), this);
    m_changePushButton->setObjectName(QStringLiteral("m_changePushButton"));
    m_changePushButton->setMinimumWidth(80);
    buttons->addWidget(m_changePushButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(buttons);
    verticalLayout_2->addLayout(verticalLayout);

    new KelvoAnalystUi_HelperSelfDialog(this);
    // The window frees itself on close, so a caller must not keep a plain pointer to it beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改止损价格"));
    m_wait = new TradeAnswerWait(this);
    // Both endings without an answer in time only make the button usable again; the typed price
    // stays in the field.
    connect(m_wait, &TradeAnswerWait::expired, m_changePushButton, [this] { m_changePushButton->setEnabled(true); });
    connect(m_wait, &TradeAnswerWait::lost, m_changePushButton, [this] { m_changePushButton->setEnabled(true); });
    // Only the result code is passed on. The request itself is not needed, since m_wait was
    // started with the one this window sent.
    connect(m_wait, &TradeAnswerWait::answer, this, [this](TradeRequest*, int result) { slot_changeResponse(result); });
    m_code = code;
    m_isBuy = direction == QStringLiteral("买") ? 1 : 0;
    KelvoAnalystUi_SafeRichText::setLabelText(m_merpCodeLabel, code);
    KelvoAnalystUi_SafeRichText::setLabelText(m_merpNameLabel, name);
    m_isBuyLabel->setText(direction);

    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd())
        return;
    m_span = merp->span;
    // Held to 0 to 8 decimals, the limits spanRefusal uses too: a precision of 10 becomes 8 and -1
    // becomes 0.
    m_precision = qBound(0, merp->mpprecision, 8);
    m_validator = new QDoubleValidator(this);
    m_validator->setDecimals(m_precision);
    // Prices are typed with a decimal point, whatever the desktop's locale.
    m_validator->setLocale(QLocale::c());
    m_lowePriceLineEdit->setValidator(m_validator);
    m_lowePriceLineEdit->setText(priceText(lowePrice, m_precision));

    QKelvoTrade* session = QKelvoTrade::instance();
    // Without a session the signal stays unconnected and emitting it later does nothing.
    if (session)
        connect(this, &QPeltClient_ChangePositionPrice::signal_loadUserInfo, session, &QKelvoTrade::slot_loadUserInfo);
    connect(m_changePushButton, &QPushButton::clicked, this, &QPeltClient_ChangePositionPrice::slot_changeLowePrice);
    connect(m_cancelPushButton, &QPushButton::clicked, this, &QWidget::close);
}

QPeltClient_ChangePositionPrice::~QPeltClient_ChangePositionPrice() = default;

QString QPeltClient_ChangePositionPrice::spanRefusal(bool isBuy, double price, double current, double span,
                                                     int precision)
{
    // A price of 0 is not measured against the span for either direction.
    if (price == 0)
        return QString();
    // Enough decimals for the commodity's prices and for its span.
    int decimals = qBound(0, precision, 8);
    double scale = std::pow(10.0, decimals);
    // Adds decimals until the span is a whole number of steps, stopping at 8. The tolerance of
    // 1e-6 absorbs the binary rounding of products such as span * scale.
    while (decimals < 8 && std::abs(span * scale - std::round(span * scale)) > 1e-6) {
        ++decimals;
        scale *= 10.0;
    }
    const double steps = std::round(span * scale);
    const double now = std::round(current * scale);
    const double asked = std::round(price * scale);
    const QString head = QStringLiteral("止损价格必须与现价跨度%1\n").arg(priceText(steps / scale, decimals));
    // For a buy the stop must lie at least the span below the current price, so a stop above it
    // gives a negative distance and is refused as well.
    if (isBuy && now - asked < steps)
        return head + QStringLiteral("当前建议价格小于%1").arg(priceText((now - steps) / scale, decimals));
    // The mirror case for a sell: the stop must lie at least the span above the current price.
    if (!isBuy && asked - now < steps)
        return head + QStringLiteral("当前建议价格大于%1").arg(priceText((now + steps) / scale, decimals));
    return QString();
}

void QPeltClient_ChangePositionPrice::slot_changeLowePrice()
{
    const double price = m_lowePriceLineEdit->text().toDouble();
    // Without a current price (no quote, or one whose mark price is 0) the
    // span has nothing to be kept from.
    if (!hasCurrentPrice(m_code))
        return;
    // The pointer is used without a test of its own, so the hasCurrentPrice check has to stay in
    // front of this line.
    const double current = priceMap.value(m_code)->markPrice;
    const QString refusal = spanRefusal(m_isBuy == 1, price, current, m_span, m_precision);
    if (!refusal.isEmpty()) {
        QKelvoTrade::showTradeMessage(refusal);
        return;
    }
    // Not sent, no answer will come: the button stays for another try.
    QKelvoTrade* session = QKelvoTrade::instance();
    TradeRequest* change = session ? session->slot_changePositionPrice(m_positionID, price, 0) : nullptr;
    if (!change) {
        QKelvoTrade::showTradeMessage(tradeNotSentText(TradeAction::StopLoss));
        return;
    }
    // Disabled while the request is under way so that a second click cannot send another change;
    // expired or lost undoes it.
    m_changePushButton->setEnabled(false);
    m_wait->start(change);
}

// The message comes first because it uses this window as its parent, then the reload is requested,
// and the close comes last since it leads to deletion.
void QPeltClient_ChangePositionPrice::slot_changeResponse(int result)
{
    // Over this window, not the one in use when the answer came.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showRequestMessage(stopLossResultText(result), this);
    emit signal_loadUserInfo();
    close();
}
