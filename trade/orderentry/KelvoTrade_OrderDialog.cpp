/*
 * Runs the shared order form: it wires the controls, keeps the variety list in step with the
 * merchandise and sizes the frameless window to its content. A press of buy or sell goes through
 * placeOrder, which calls back here for the quantity, variety id and variety name. Subclasses call
 * connectAll from their constructor, then fill the combos. Changing the variety entry reaches
 * slot_merpInfoComboBox, and the ids behind the entries live in varietyIds, keyed by combo index.
 * Expanding, or any layout request, ends in fitSize.
 */
#include "KelvoTrade_OrderDialog.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoLogging.h"
#include "OrderCommodities.h"
#include "OrderImages.h"
#include "QKelvoTrade.h"
#include "TradeData.h"
#include "TradeSettings.h"
#include "TradeWebPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QUrl>

namespace {

// Six significant digits without trailing zeros: 12.50 gives "12.5", while 1234567 turns into
// "1.23457e+06".
QString feeText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

KelvoTrade_OrderDialog::KelvoTrade_OrderDialog(QWidget* parent, OrderForm::Variant variant, const Look& look,
                                               QuotePricing pricing)
    : KelvoTrade_OrderEntryDialog(parent, pricing)
    , m_look(look)
{
    registerOrderImages();
    m_form.setupUi(this, variant);
    new KelvoAnalystUi_HelperSelfDialog(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_form.m_synCheckBox->setChecked(true);
    m_form.checkBox_DefaultFlag->setChecked(false);
}

void KelvoTrade_OrderDialog::connectAll(const OrderProcedure::Rules& rules)
{
    startProcedure({m_form.m_buyPushButton, m_form.m_sellPushButton}, rules);
    setOrderWidgets(m_form.m_mpNameComoBox, m_form.m_synCheckBox, m_form.m_buyPriceDoubleSpinBox,
                    m_form.m_sellPriceDoubleSpinBox);
    connect(m_form.m_buyPushButton, &QPushButton::clicked, this, &KelvoTrade_OrderDialog::slot_addOrderBuy);
    connect(m_form.m_sellPushButton, &QPushButton::clicked, this, &KelvoTrade_OrderDialog::slot_addOrderSell);
    // activated comes only from the user's pick, so setting the index in code, as showCode and
    // fillCommodities do, never counts as a change of commodity.
    connect(m_form.m_mpNameComoBox, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // A close names its position's code: the commodity stays.
        if (orderKind == 1) {
            // The combo already stands on the picked entry here, so it has to be put back.
            showCode(merpCode);
            return;
        }
        slot_ChangeMerpCode(m_form.m_mpNameComoBox->itemText(index));
    });
    connect(m_form.Btn_Expand, &QPushButton::clicked, this, &KelvoTrade_OrderDialog::slot_Expand);
    connect(m_form.Btn_LookMerpPhoto, &QPushButton::clicked, this, &KelvoTrade_OrderDialog::slot_LookMerpPhoto);
    // The other detail combos change only as the variety's detail is shown.
    connect(m_form.m_merpComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Unlike activated, this signal also follows changes made in code: clearing the filled
        // combo gives index -1, so slot_merpInfoComboBox must accept an empty text.
        slot_merpInfoComboBox(index < 0 ? QString() : m_form.m_merpComboBox->itemText(index));
    });
    connect(m_form.checkBox_DefaultFlag, &QCheckBox::clicked, this, &KelvoTrade_OrderDialog::slot_SetCheckBox);
}

void KelvoTrade_OrderDialog::setMaxNumber(int number)
{
    m_form.m_buyNumberSpinBox->setValue(number);
    m_form.m_sellNumberSpinBox->setValue(number);
}

void KelvoTrade_OrderDialog::slot_addOrderBuy()
{
    placeOrder(1);
}

void KelvoTrade_OrderDialog::slot_addOrderSell()
{
    placeOrder(0);
}

// The second argument is ignored here: an order at the best quote takes its quantity from the same
// box as one at a typed price.
int KelvoTrade_OrderDialog::orderQuantity(int isBuy, bool) const
{
    return (isBuy == 1 ? m_form.m_buyNumberSpinBox : m_form.m_sellNumberSpinBox)->value();
}

QString KelvoTrade_OrderDialog::orderVarietyName() const
{
    return m_form.m_merpComboBox->currentText();
}

void KelvoTrade_OrderDialog::slot_Expand()
{
    // isVisibleTo ignores whether the dialog itself is on screen yet; isVisible would report a
    // collapsed panel until it is shown.
    setExpanded(!m_form.widget_MerpTableInfo->isVisibleTo(this));
}

// Stores the tick, not whether the panel is open now: ticking it while collapsed leaves this
// dialog as it is.
void KelvoTrade_OrderDialog::slot_SetCheckBox()
{
    *m_look.rememberedExpanded = m_form.checkBox_DefaultFlag->isChecked();
}

void KelvoTrade_OrderDialog::slot_LookMerpPhoto()
{
    const MerpDInfo detail = lookupMerpInfo(currentVarietyId());
    if (detail.SMid == -100) {
        photoWithoutDetail();
        return;
    }
    // The picture's path is the server's: it is shown as a page of the
    // merchandise service in the browser, never handed to a program.
    if (detail.SMImg.trimmed().isEmpty())
        return;
    // A relative path is joined to MerpPropertyUrl, but a full address replaces it together with
    // its scheme, which is why the scheme is checked on the result.
    const QUrl url = QUrl(MerpPropertyUrl).resolved(QUrl(detail.SMImg.trimmed()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCDebug(lcTrade) << "no web address for the merchandise picture";
        return;
    }
    openTradeWebPage(url);
}

void KelvoTrade_OrderDialog::setExpanded(bool on)
{
    m_form.widget_MerpInfo->setVisible(on);
    m_form.widget_MerpTableInfo->setVisible(on);
    m_form.Btn_Expand->setIcon(
        QIcon(on ? QStringLiteral(":/res/Trade/UnExpand.png") : QStringLiteral(":/res/Trade/Expand.png")));
    m_form.Btn_Expand->setIconSize(QSize(17, 17));
    m_form.Btn_Expand->setStyleSheet(QStringLiteral("border: 0px solid #aaaaaa;"));
    fitSize();
}

void KelvoTrade_OrderDialog::fitSize()
{
    // Inner layouts first, now rather than at their posted requests: a row
    // hidden in the left column changes what the dialog's layout measures.
    const QList<QWidget*> inner = findChildren<QWidget*>();
    // findChildren lists a parent before its children, so walking backwards settles the innermost
    // layouts before those that measure them.
    for (auto widget = inner.crbegin(); widget != inner.crend(); ++widget) {
        if (QLayout* own = (*widget)->layout())
            own->activate();
    }
    QLayout* content = layout();
    content->activate();
    const bool expanded = m_form.widget_MerpTableInfo->isVisibleTo(this);
    const QSize least = content->totalMinimumSize();
    // Widened for the content up to the work area at most: beyond it the
    // content is squeezed, not cut off.
    const QRect area = screen()->availableGeometry();
    // Only the widening is capped by the screen: with a look of 400, content of 450 gives 450, and
    // content of 2500 on a 1920 wide area gives 1920. A look wider than the area stays as it is.
    const int width = qMax(expanded ? m_look.expandedWidth : m_look.collapsedWidth, qMin(least.width(), area.width()));
    const int height = qMin(qMax(content->totalSizeHint().height(), least.height()), area.height());
    // Layout requests keep coming back here, and this ends them once nothing changes. The second
    // test lets the first call through to fix the size even if it happens to match already.
    if (size() == QSize(width, height) && minimumSize() == maximumSize())
        return;
    // Placed over its opener already: it stays centred where it was, on
    // the work area.
    QRect placed(QPoint(0, 0), QSize(width, height));
    // The old centre must be read before setFixedSize changes the geometry.
    placed.moveCenter(geometry().center());
    setFixedSize(width, height);
    // A dialog not yet moved is left to Qt's placing on show. QRect::right is the last column
    // inside, hence the + 1: an area of 0 to 1919 and a width of 500 allow a left edge up to 1420.
    if (testAttribute(Qt::WA_Moved))
        move(qBound(area.left(), placed.left(), area.right() + 1 - width),
             qBound(area.top(), placed.top(), area.bottom() + 1 - height));
}

bool KelvoTrade_OrderDialog::event(QEvent* event)
{
    const bool handled = KelvoTrade_OrderEntryDialog::event(event);
    // A row shown or hidden (a close's one side) changes the content.
    if (event->type() == QEvent::LayoutRequest)
        fitSize();
    return handled;
}

// setChecked emits no clicked, so restoring the state does not write rememberedExpanded.
void KelvoTrade_OrderDialog::restoreExpanded(bool on)
{
    setExpanded(on);
    m_form.checkBox_DefaultFlag->setChecked(on);
}

void KelvoTrade_OrderDialog::fillCommodities(const QString& code, const QString& name)
{
    fillCommodityBox(m_form.m_mpNameComoBox, code, name);
}

void KelvoTrade_OrderDialog::fillVarieties(const QString& code, const QString& preferred)
{
    QStringList names;
    // Set before the box is touched, because clear and insertItems already fire the index change
    // that may read currentVarietyId. With names A and B and preferred B, the slot sees A first,
    // then B.
    varietyIds = varietiesOf(code, &names);
    QComboBox* box = m_form.m_merpComboBox;
    box->clear();
    box->insertItems(0, names);
    if (!preferred.isEmpty()) {
        const int index = box->findText(preferred, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->setCurrentIndex(index);
    }
}

// An empty combo has index -1, which is no key of varietyIds, so the result is -1 as well.
int KelvoTrade_OrderDialog::currentVarietyId() const
{
    return varietyIds.value(m_form.m_merpComboBox->currentIndex(), -1);
}

MerpDInfo KelvoTrade_OrderDialog::lookupMerpInfo(int id)
{
    MerpDInfo missing;
    missing.SMid = -100;
    return merpDInfoMap.value(id, missing);
}

// qualityText needs a %1 for the quality fee. A cost of 2.5 with the unit "g" makes the first
// label read 2.5元/g.
void KelvoTrade_OrderDialog::showDetail(const MerpDInfo& detail, const QString& feeUnit, const QString& qualityText)
{
    m_form.label_8->setText(QStringLiteral("(加工费为%1元/%2)").arg(feeText(detail.SMCost), feeUnit));
    m_form.label_9->setText(QStringLiteral("(运费为%1元/笔)").arg(feeText(detail.SACost)));
    m_form.label_10->setText(qualityText.arg(feeText(detail.SQCost)));
    m_form.label_11->setText(QStringLiteral("(包装总量%1元/笔)").arg(feeText(detail.SPCost)));
    const auto single = [](QComboBox* box, const QString& text) {
        box->clear();
        box->addItem(text);
    };
    single(m_form.m_wrapperComboBox, detail.SPPack);
    single(m_form.m_qualityComboBox, detail.SQQuality);
    single(m_form.m_numberDayComboBox, QString::number(detail.SDDays));
    single(m_form.m_addressComboBox, detail.SAAddr);
}
