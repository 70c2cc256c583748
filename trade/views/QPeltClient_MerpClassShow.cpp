/*
 * Lists the products of merpDInfoMap in a table and opens order dialogs or detail pages from the
 * buttons in each row. showMerpClass empties the table and has addRow build each row. The buttons
 * carry the product's id, code and name as dynamic properties, and the click slots read them back
 * through sender(), so no row index is needed. The global QuickTrade setting decides which trade
 * buttons a row gets. The order dialog is described in a struct and run by the KelvoTrade_Windows
 * object given at construction.
 */
#include "QPeltClient_MerpClassShow.h"

#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTrade_Windows.h"
#include "QKelvoTrade.h"
#include "TopMostParent.h"
#include "TradeData.h"
#include "TradeLog.h"
#include "TradeSettings.h"
#include "TradeWebPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QUrl>

namespace {

// Columns 0 to 19 hold text, and the last two hold button cells. kTradeColumn therefore doubles as
// the number of text columns in addRow.
const int kColumnCount = 22;
const int kTradeColumn = 20;
const int kLookColumn = 21;

// Names how a fee is counted: 0 is a fixed amount, 100 a percentage, 1000 a per-mille share. Other
// values are shown as unknown.
QString kindText(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("定值");
    case 100:
        return QStringLiteral("百分比");
    case 1000:
        return QStringLiteral("千方比");
    default:
        return QStringLiteral("未知");
    }
}

// Adds the sign that fits the kind: a cost of 12.5 reads 12.5 for kind 0, with a full-width
// percent sign for 100 and a per-mille sign for 1000. An unknown kind gives an empty text, so no
// misleading number appears. Six significant digits are kept, so 1234567 would read 1.23457e+06.
QString amountText(int kind, double cost)
{
    const QString amount = QString::number(cost, 'g', 6);
    switch (kind) {
    case 0:
        return amount;
    case 100:
        return amount + QChar(0xFF05);
    case 1000:
        return amount + QChar(0x2030);
    default:
        return QString();
    }
}

// The button has no parent yet; a caller must put it in a layout or delete it. The property names
// are the ones the click slots look up, so both sides have to change together.
QPushButton* rowButton(const QString& text, const MerpDInfo& detail)
{
    QPushButton* button = new QPushButton(text);
    button->setFixedHeight(26);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("smId", detail.SMid);
    button->setProperty("Code", detail.SMMcode);
    return button;
}

} // namespace

// The windows object is kept by reference and must outlive this dialog. The table starts empty;
// rows come with showMerpClass.
QPeltClient_MerpClassShow::QPeltClient_MerpClassShow(KelvoTrade_Windows& windows, QWidget* parent)
    : QDialog(parent)
    , m_windows(windows)
{
    // Registers the compiled-in resource explicitly, which Qt needs when it is linked from a
    // static library. It has to run before the style sheet is read from :/trade0 below.
    Q_INIT_RESOURCE(trade0Style);
    setObjectName(QStringLiteral("QPeltClient_MerpClassShow"));
    resize(854, 300);
    setWindowTitle(QStringLiteral("QPeltClient_MerpClassShow"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_MerpClassTableWidget = new QTableWidget(this);
    m_MerpClassTableWidget->setObjectName(QStringLiteral("m_MerpClassTableWidget"));
    m_MerpClassTableWidget->setColumnCount(kColumnCount);
    const QStringList headers{
        QStringLiteral("产品名称"), QStringLiteral("产品编号"),     QStringLiteral("加工商ID"),
        QStringLiteral("加工商名称"), QStringLiteral("商品码"),     QStringLiteral("加工费类型"),
        QStringLiteral("加工费"),   QStringLiteral("描述"),         QStringLiteral("发货方式"),
        QStringLiteral("发货费用类型"), QStringLiteral("发货费"),   QStringLiteral("交割天数"),
        QStringLiteral("交割天数费用类型"), QStringLiteral("交割延期费"), QStringLiteral("包装描述"),
        QStringLiteral("包装费用类型"), QStringLiteral("包装费"),   QStringLiteral("成色描述"),
        QStringLiteral("成色费用类型"), QStringLiteral("成色费"),   QStringLiteral("操作"),
        QStringLiteral("查看操作")};
    // The order of these captions must match the order of the texts array in addRow.
    m_MerpClassTableWidget->setHorizontalHeaderLabels(headers);
    m_MerpClassTableWidget->setEnabled(true);
    m_MerpClassTableWidget->setFocusPolicy(Qt::NoFocus);
    m_MerpClassTableWidget->horizontalHeader()->setVisible(true);
    m_MerpClassTableWidget->horizontalHeader()->setHighlightSections(true);
    gridLayout->addWidget(m_MerpClassTableWidget, 0, 0);

    setStyleSheet(gbkStyleSheet(QStringLiteral(":/trade0/Style.qss")));
    m_MerpClassTableWidget->verticalHeader()->hide();
    m_MerpClassTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_MerpClassTableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_MerpClassTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The hidden columns are still filled for each row, so showing one only takes removing its
    // number here.
    for (int column : {1, 2, 5, 7, 8, 9, 12, 13, 15, 18, 19})
        m_MerpClassTableWidget->setColumnHidden(column, true);
}

// The argument is not used; the whole map is listed on each call. Old rows go first, so an empty
// map leaves an empty table and a log entry.
void QPeltClient_MerpClassShow::showMerpClass(QString)
{
    m_MerpClassTableWidget->clearContents();
    m_MerpClassTableWidget->setRowCount(0);
    if (merpDInfoMap.isEmpty()) {
        writeTradeLog(QStringLiteral("m_MerpDInfoMap is NUll error"));
        return;
    }
    int row = 0;
    for (const MerpDInfo& detail : qAsConst(merpDInfoMap))
        addRow(row++, detail);
}

// The row must not exceed the current row count, since insertRow ignores a larger one.
// showMerpClass ensures this by counting up from an empty table.
void QPeltClient_MerpClassShow::addRow(int row, const MerpDInfo& d)
{
    QTableWidget* table = m_MerpClassTableWidget;
    table->insertRow(row);
    // The processing fee's kind cell stays empty for the two shares.
    const QString processingKind = d.SMCale == 100 || d.SMCale == 1000 ? QString() : kindText(d.SMCale);
    // The array size is fixed to the text columns: one initializer too many does not compile,
    // while a missing one would leave the last cell empty and shift those after the gap.
    const QString texts[kTradeColumn] = {
        d.SMName,
        QString::number(d.SMid),
        QString::number(d.SMMUid),
        d.MUName,
        d.SMMcode,
        processingKind,
        amountText(d.SMCale, d.SMCost),
        d.SMDescription,
        d.SAAddr,
        kindText(d.SACale),
        amountText(d.SACale, d.SACost),
        QString::number(d.SDDays),
        kindText(d.SDCale),
        amountText(d.SDCale, d.SDCost),
        d.SPPack,
        kindText(d.SPCale),
        amountText(d.SPCale, d.SPCost),
        d.SQQuality,
        kindText(d.SQCale),
        amountText(d.SQCale, d.SQCost),
    };
    for (int column = 0; column < kTradeColumn; ++column) {
        QTableWidgetItem* item = new QTableWidgetItem(texts[column]);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setForeground(QColor(15, 255, 23));
        item->setFont(QFont(QStringLiteral("微软雅黑"), 12));
        item->setTextAlignment(Qt::AlignCenter);
        // Qt guesses whether a tool tip is rich text, so the product's text goes through
        // plainToolTip instead of being set raw.
        item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(texts[column]));
        table->setItem(row, column, item);
    }

    QPushButton* trade = rowButton(QStringLiteral("交易"), d);
    QPushButton* quick = rowButton(QStringLiteral("快速交易"), d);
    // Both buttons share one slot, and the Quicky property tells it which of them was clicked.
    for (QPushButton* button : {trade, quick}) {
        button->setProperty("codeName", d.SMName);
        button->setProperty("Quicky", button == quick);
        connect(button, &QPushButton::clicked, this, &QPeltClient_MerpClassShow::slot_StartTrade);
    }
    quick->setStyleSheet(QStringLiteral("QPushButton{background-color:red;}QPushButton:hover{ "
                                        "background-color:rgb(255,100,0)}QPushButton:hover{ "
                                        "background-color:rgb(255,201,0)}"));
    QWidget* tradeCell = new QWidget;
    QHBoxLayout* tradeLayout = new QHBoxLayout(tradeCell);
    tradeLayout->setSpacing(6);
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    // "0" keeps only the normal button, "1" only the quick one, and any other value keeps both.
    // The button left out has no parent at this point and would leak if it were not deleted here.
    if (QuickTrade == QLatin1String("0")) {
        tradeLayout->addWidget(trade);
        delete quick;
    } else if (QuickTrade == QLatin1String("1")) {
        tradeLayout->addWidget(quick);
        delete trade;
    } else {
        tradeLayout->addWidget(trade);
        tradeLayout->addWidget(quick);
    }
    // The table takes ownership of the cell widget, so the buttons go with the row when the table
    // is emptied.
    table->setCellWidget(row, kTradeColumn, tradeCell);

    QPushButton* look = rowButton(QStringLiteral("查看商品详情"), d);
    connect(look, &QPushButton::clicked, this, &QPeltClient_MerpClassShow::slot_LookPhoto);
    QWidget* lookCell = new QWidget;
    QHBoxLayout* lookLayout = new QHBoxLayout(lookCell);
    lookLayout->setContentsMargins(0, 0, 0, 0);
    lookLayout->addWidget(look, 0, Qt::AlignCenter);
    table->setCellWidget(row, kLookColumn, lookCell);
}

// Turns a click into an order dialog. The product's market code is looked up in merpMap, which
// supplies the name and market; the kind of dialog then depends on the button and on a
// configuration flag.
void QPeltClient_MerpClassShow::slot_StartTrade()
{
    const QObject* button = sender();
    // sender() is null when the slot is called directly instead of through a signal; there is no
    // product to trade then.
    if (!button)
        return;
    const bool quick = button->property("Quicky").toBool();
    const int smId = button->property("smId").toInt();
    const QString codeName = button->property("codeName").toString();
    const QString code = button->property("Code").toString();

    const auto merp = merpMap.constFind(code);
    // A product can be listed in merpDInfoMap while its code is absent from merpMap. No dialog
    // opens in that case, and the user is told through the session if there is one.
    if (merp == merpMap.constEnd()) {
        writeTradeLog(QStringLiteral("---<<在所有商品中没有找到此商品---->>"));
        if (QKelvoTrade* session = QKelvoTrade::instance())
            session->showMessage(QStringLiteral("用户对应市场的交易权限没有找到，请联系代理商！"));
        return;
    }
    KelvoTrade_Windows::OrderDialog dialog;
    dialog.code = code;
    dialog.name = merp->mpname;
    dialog.market = merp->mpmart;
    dialog.orderKind = 0;
    // The quick button wins over the configuration flag, which only chooses between the two
    // ordinary trade windows. Only the quick dialog receives the product id.
    if (quick) {
        dialog.kind = KelvoTrade_Windows::QPeltClient_QuickTradeWindow;
        dialog.parent = topMostParent(this);
        dialog.detail = codeName;
        dialog.smId = smId;
    } else if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_MEROC)) {
        dialog.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
        dialog.parent = topMostParent(this);
        dialog.style = 1;
        dialog.flag = 0;
        dialog.detail = codeName;
    } else {
        dialog.kind = KelvoTrade_Windows::KelvoTradeWindow;
        dialog.parent = topMostParent(this);
    }
    m_windows.runOrderDialog(dialog);
}

void QPeltClient_MerpClassShow::slot_LookPhoto()
{
    const QObject* button = sender();
    if (!button)
        return;
    // The parameter is appended without a separator, so the configured address has to end in its
    // own question mark or ampersand. An id of 7 adds productId=7.
    const QUrl page(MerpPropertyMerpUrl + QStringLiteral("productId=%1").arg(button->property("smId").toInt()));
    // Only web pages leave the program; a configured address of another
    // kind opens nothing.
    openTradeWebPage(page);
}

// Spreads the visible columns by a tenth of the table width. At a width of 1000 b is 100, so the
// name gets 150, the processor's name 200, the code 110 and the processing fee 80.
void QPeltClient_MerpClassShow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QTableWidget* table = m_MerpClassTableWidget;
    const int b = table->width() / 10;
    table->setColumnWidth(0, b + 50);
    table->setColumnWidth(3, b + 100);
    table->setColumnWidth(4, b + 10);
    table->setColumnWidth(6, int(b * 0.8));
    for (int column : {10, 13, 14})
        table->setColumnWidth(column, int(b * 0.9));
    table->setColumnWidth(16, b);
    table->setColumnWidth(17, b);
    // With "1" the cell holds a single button, so the column keeps its width; otherwise it is
    // widened.
    if (QuickTrade != QLatin1String("1"))
        table->setColumnWidth(kTradeColumn, b + 20);
}
