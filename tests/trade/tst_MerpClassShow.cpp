/*
 * Fills the session's merchandise map with made-up details, lets the class window build its table
 * from them, then reads the table back or clicks its buttons. The tests share global state:
 * merpDInfoMap, merpMap, QuickTrade and MerpPropertyMerpUrl are set after the TradeSessionFixture
 * is built and before the window is filled. Static helpers hide where a cell's text and buttons
 * sit, so the fixed column numbers 20 and 21 appear mainly there. The effects of clicks are read
 * from the fixture, which records order dialogs, launched addresses, user messages and the log.
 */
#include "KelvoTest_WaitFor.h"
#include "QPeltClient_MerpClassShow.h"
#include "TradeLog.h"
#include "TradeSessionFixture.h"
#include "TradeSettings.h"

#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The commodity class window over the session's merchandise details: rows,
// fee texts, the buttons QuickTrade chooses, the order dialogs and detail
// pages they open, and the column widths.
class tst_MerpClassShow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object. A slot whose name ends in _data supplies
    // the rows for its namesake, which then runs once per row, so the two names must change
    // together.
    void init();
    void rowsInSmidOrder();
    void feeTexts_data();
    void feeTexts();
    void buttonsOfQuickTrade_data();
    void buttonsOfQuickTrade();
    void refillReplacesEverything();
    void emptyDetailsLogOnly();
    void orderDialogs_data();
    void orderDialogs();
    void untradeableCode();
    void detailPage_data();
    void detailPage();
    void widths_data();
    void widths();
    void hiddenColumns();

private:
    static MerpDInfo detail(int smid, const QString& code, const QString& name);
    static QString cell(const QPeltClient_MerpClassShow& window, int row, int column);
    // The buttons of a row's trade cell, left to right.
    static QList<QPushButton*> tradeButtons(const QPeltClient_MerpClassShow& window, int row);
    static QPushButton* lookButton(const QPeltClient_MerpClassShow& window, int row);
};

// Runs before every test row. QuickTrade is a global that some tests overwrite, so it goes back to
// "2", the setting that shows both trade buttons; orderDialogs() counts on finding two.
void tst_MerpClassShow::init()
{
    QuickTrade = QStringLiteral("2");
}

// Derives the ids and the maker's name from smid, so a value in the wrong row or column shows up:
// smid 30 gives SMMUid 3000 and a name ending in 30. The fee kinds and costs are not set here;
// feeTexts() fills them in.
MerpDInfo tst_MerpClassShow::detail(int smid, const QString& code, const QString& name)
{
    MerpDInfo d;
    d.SMid = smid;
    d.SMMcode = code;
    d.SMName = name;
    d.MUName = QStringLiteral("加工商%1").arg(smid);
    d.SMMUid = smid * 100;
    d.SDDays = 30;
    d.SPPack = QStringLiteral("箱装");
    d.SQQuality = QStringLiteral("99.9");
    return d;
}

QString tst_MerpClassShow::cell(const QPeltClient_MerpClassShow& window, int row, int column)
{
    const QTableWidgetItem* item = window.table()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Walks the layout instead of calling findChildren(), because the layout's order is the order on
// screen. Spacers have no widget and drop out at the cast. A row without a cell widget or layout
// gives an empty list.
QList<QPushButton*> tst_MerpClassShow::tradeButtons(const QPeltClient_MerpClassShow& window, int row)
{
    QList<QPushButton*> buttons;
    QWidget* cell = window.table()->cellWidget(row, 20);
    if (!cell || !cell->layout())
        return buttons;
    for (int i = 0; i < cell->layout()->count(); ++i) {
        if (QPushButton* button = qobject_cast<QPushButton*>(cell->layout()->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

// Returns null when the row has no cell widget or the widget holds no button; callers dereference
// the result directly.
QPushButton* tst_MerpClassShow::lookButton(const QPeltClient_MerpClassShow& window, int row)
{
    QWidget* cell = window.table()->cellWidget(row, 21);
    return cell ? cell->findChild<QPushButton*>() : nullptr;
}

void tst_MerpClassShow::rowsInSmidOrder()
{
    TradeSessionFixture f;
    merpDInfoMap.clear();
    // The ids go in unsorted, so a table filled in insertion order would start with 30 and fail.
    for (int smid : {30, 10, 20})
        merpDInfoMap.insert(smid, detail(smid, QStringLiteral("C%1").arg(smid), QStringLiteral("品%1").arg(smid)));
    QPeltClient_MerpClassShow window(f.ui);
    // No detail carries this name, yet all three rows are expected: the argument must not filter
    // the table.
    window.showMerpClass(QStringLiteral("ignored"));
    QCOMPARE(window.table()->rowCount(), 3);
    QCOMPARE(window.table()->columnCount(), 22);
    for (int row = 0; row < 3; ++row) {
        // Rows 0, 1 and 2 must hold the ids 10, 20 and 30.
        const int smid = 10 * (row + 1);
        QCOMPARE(cell(window, row, 0), QStringLiteral("品%1").arg(smid));
        QCOMPARE(cell(window, row, 1), QString::number(smid));
        QCOMPARE(cell(window, row, 2), QString::number(smid * 100));
        QCOMPARE(cell(window, row, 3), QStringLiteral("加工商%1").arg(smid));
        QCOMPARE(cell(window, row, 4), QStringLiteral("C%1").arg(smid));
        QCOMPARE(cell(window, row, 11), QStringLiteral("30"));
        QCOMPARE(cell(window, row, 14), QStringLiteral("箱装"));
        QCOMPARE(cell(window, row, 17), QStringLiteral("99.9"));
        const QTableWidgetItem* item = window.table()->item(row, 0);
        QCOMPARE(item->foreground().color(), QColor(15, 255, 23));
        QCOMPARE(item->toolTip(), item->text());
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
        QList<QPushButton*> buttons = tradeButtons(window, row);
        buttons << lookButton(window, row);
        for (QPushButton* button : qAsConst(buttons)) {
            // The id and code travel with each button as dynamic properties, so they must match
            // the button's own row, whatever order the details were inserted in.
            QCOMPARE(button->property("smId").toInt(), smid);
            QCOMPARE(button->property("Code").toString(), QStringLiteral("C%1").arg(smid));
            QCOMPARE(button->height(), 26);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }
}

void tst_MerpClassShow::feeTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("amount");
    // 100000 has exactly six significant digits and stays in plain notation; the "six digits" row
    // below has seven and turns into 1.23457e+06.
    QTest::newRow("fixed") << 0 << 100000.0 << "定值" << "100000";
    QTest::newRow("per cent, full-width sign") << 100 << 1.5 << "百分比" << "1.5％";
    QTest::newRow("per mille") << 1000 << 2.0 << "千方比" << "2‰";
    // The cost is 3 here and in the next row, yet the amount must be empty: without a known kind
    // the number has no unit to be shown in.
    QTest::newRow("unknown kind: no amount") << 7 << 3.0 << "未知" << "";
    QTest::newRow("negative kind") << -1 << 3.0 << "未知" << "";
    QTest::newRow("six digits") << 0 << 1234567.0 << "定值" << "1.23457e+06";
}

void tst_MerpClassShow::feeTexts()
{
    QFETCH(int, kind);
    QFETCH(double, cost);
    QFETCH(QString, kindText);
    QFETCH(QString, amount);
    TradeSessionFixture f;
    merpDInfoMap.clear();
    MerpDInfo d = detail(1, "AG01", "银条");
    // All five fees get the same kind and cost, so one data row checks every fee column at once.
    d.SMCale = d.SACale = d.SDCale = d.SPCale = d.SQCale = kind;
    d.SMCost = d.SACost = d.SDCost = d.SPCost = d.SQCost = cost;
    merpDInfoMap.insert(d.SMid, d);
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    // Kind and amount columns of the processing, dispatch, delay, packing
    // and quality fees.
    for (int column : {6, 10, 13, 16, 19})
        QCOMPARE(cell(window, 0, column), amount);
    // These columns name the kind for all values, shares included. Column 5 differs: kind 100
    // gives "百分比" here but an empty text there, while kind 0 gives "定值" in both.
    for (int column : {9, 12, 15, 18})
        QCOMPARE(cell(window, 0, column), kindText);
    // The processing fee's kind stays empty for the two shares.
    QCOMPARE(cell(window, 0, 5), kind == 100 || kind == 1000 ? QString() : kindText);
}

void tst_MerpClassShow::buttonsOfQuickTrade_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("0: trade") << "0" << QStringList{"交易"};
    QTest::newRow("1: quick trade") << "1" << QStringList{"快速交易"};
    QTest::newRow("2: both") << "2" << QStringList{"交易", "快速交易"};
    // A value beyond the three named settings behaves like "2".
    QTest::newRow("3: both") << "3" << QStringList{"交易", "快速交易"};
}

void tst_MerpClassShow::buttonsOfQuickTrade()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, buttons);
    TradeSessionFixture f;
    merpDInfoMap.insert(5, detail(5, "AG01", "银条"));
    QuickTrade = setting;
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    QStringList texts;
    for (QPushButton* button : tradeButtons(window, 0)) {
        texts << button->text();
        QCOMPARE(button->property("codeName").toString(), QStringLiteral("银条"));
        // Quicky must be true on the quick trade button and false on the plain one, as both
        // otherwise carry the same properties.
        QCOMPARE(button->property("Quicky").toBool(), button->text() == QStringLiteral("快速交易"));
    }
    QCOMPARE(texts, buttons);
    // Counts every button below the cell, including one that was created but never put in the
    // layout, which tradeButtons() would not see.
    QCOMPARE(window.table()->cellWidget(0, 20)->findChildren<QPushButton*>().size(), buttons.size());
    QCOMPARE(lookButton(window, 0)->text(), QStringLiteral("查看商品详情"));
}

void tst_MerpClassShow::refillReplacesEverything()
{
    TradeSessionFixture f;
    merpDInfoMap.clear();
    merpDInfoMap.insert(1, detail(1, "AG01", "银条"));
    merpDInfoMap.insert(2, detail(2, "CU02", "铜板"));
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    // A QPointer turns null when its widget is destroyed, so it can show later whether the first
    // fill's cell was really deleted.
    QPointer<QWidget> oldCell = window.table()->cellWidget(0, 20);
    merpDInfoMap.clear();
    merpDInfoMap.insert(7, detail(7, "ZN07", "锌锭"));
    window.showMerpClass(QString());
    QCOMPARE(window.table()->rowCount(), 1);
    QCOMPARE(cell(window, 0, 0), QStringLiteral("锌锭"));
    QCOMPARE(tradeButtons(window, 0).value(0)->property("Code").toString(), QStringLiteral("ZN07"));
    // Replaced cell widgets are deleted through deleteLater(), and no event loop runs here to
    // carry that out. Without this call the old cell would still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldCell.isNull());
}

void tst_MerpClassShow::emptyDetailsLogOnly()
{
    TradeSessionFixture f;
    // The table is filled once first, so the row count of 0 proves that the second call removed a
    // row and not just that nothing was added.
    merpDInfoMap.insert(1, detail(1, "AG01", "银条"));
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    merpDInfoMap.clear();
    window.showMerpClass(QString());
    QCOMPARE(window.table()->rowCount(), 0);
    // The text is matched letter for letter, including its odd capitals.
    QVERIFY(TradeSessionFixture::tradeLog().contains("m_MerpDInfoMap is NUll error"));
    QVERIFY(f.messages().isEmpty());
}

// The flag only chooses between the two plain order dialogs; the quick button leads to the same
// dialog with or without it.
void tst_MerpClassShow::orderDialogs_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<bool>("meroc");
    QTest::addColumn<int>("kind");
    using Ui = KelvoTrade_Windows;
    QTest::newRow("交易 with F_USE_MEROC") << false << true << int(Ui::QPeltClient_TradeWindow);
    QTest::newRow("交易 without") << false << false << int(Ui::KelvoTradeWindow);
    QTest::newRow("快速交易 even with F_USE_MEROC") << true << true << int(Ui::QPeltClient_QuickTradeWindow);
    QTest::newRow("快速交易 without") << true << false << int(Ui::QPeltClient_QuickTradeWindow);
}

void tst_MerpClassShow::orderDialogs()
{
    QFETCH(bool, quick);
    QFETCH(bool, meroc);
    QFETCH(int, kind);
    TradeSessionFixture f;
    f.config.config().setFlag(F_USE_MEROC, meroc);
    CMerpDTO merp;
    merp.mpcode = QStringLiteral("AG01");
    merp.mpname = QStringLiteral("白银");
    merp.mpmart = 3;
    // The entry shares its code with the detail but has another name, "白银" against "银条". That lets
    // the checks below tell which map each text in the dialog came from.
    merpMap.insert(merp.mpcode, merp);
    merpDInfoMap.insert(5, detail(5, "AG01", "银条"));
    QWidget host;
    // Allocated on the heap because host is its parent and deletes it when the test ends.
    QPeltClient_MerpClassShow* window = new QPeltClient_MerpClassShow(f.ui, &host);
    window->showMerpClass(QString());
    // Index 1 is the quick button, as QuickTrade "2" places it after the plain one.
    tradeButtons(*window, 0).value(quick ? 1 : 0)->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = f.ui.dialogs.at(0);
    QCOMPARE(int(dialog.kind), kind);
    QCOMPARE(dialog.code, QStringLiteral("AG01"));
    QCOMPARE(dialog.name, QStringLiteral("白银"));
    QCOMPARE(dialog.market, 3);
    QCOMPARE(dialog.orderKind, 0);
    const bool plain = kind == KelvoTrade_Windows::KelvoTradeWindow;
    // The dialog must hang on the window's parent, not on the class window itself.
    QCOMPARE(dialog.parent, &host);
    QCOMPARE(dialog.detail, plain ? QString() : QStringLiteral("银条"));
    // Only the quick dialog is told the detail's id; the others keep -1.
    QCOMPARE(dialog.smId, quick ? 5 : -1);
    if (kind == KelvoTrade_Windows::QPeltClient_TradeWindow) {
        QCOMPARE(dialog.style, 1);
        QCOMPARE(dialog.flag, 0);
        QCOMPARE(dialog.text, QString());
    }
}

void tst_MerpClassShow::untradeableCode()
{
    TradeSessionFixture f;
    // This code is not put into merpMap, so a click finds no merchandise to trade.
    merpDInfoMap.insert(5, detail(5, "XX99", "未授权"));
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    for (QPushButton* button : tradeButtons(window, 0))
        button->click();
    QVERIFY(f.ui.dialogs.isEmpty());
    const QString refusal = QStringLiteral("用户对应市场的交易权限没有找到，请联系代理商！");
    // Each of the two buttons must refuse on its own, hence the same message twice.
    QCOMPARE(f.messages(), (QStringList{refusal, refusal}));
    QVERIFY(TradeSessionFixture::tradeLog().contains("---<<在所有商品中没有找到此商品---->>"));
}

void tst_MerpClassShow::detailPage_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("smid");
    QTest::addColumn<QString>("opened");
    // The id is appended to the base as it stands, so the base has to end in its question mark. An
    // empty "opened" in the later rows means the click launches nothing.
    QTest::newRow("http") << "http://127.0.0.1:9480/merp/product.aspx?" << 10
                          << "http://127.0.0.1:9480/merp/product.aspx?productId=10";
    QTest::newRow("negative id") << "https://example.invalid/p?" << -3 << "https://example.invalid/p?productId=-3";
    QTest::newRow("a program is never started") << "file:///usr/bin/xterm?" << 10 << "";
    QTest::newRow("nor a relative path") << "./PeltBrowse.exe?" << 10 << "";
}

void tst_MerpClassShow::detailPage()
{
    QFETCH(QString, base);
    QFETCH(int, smid);
    QFETCH(QString, opened);
    TradeSessionFixture f;
    MerpPropertyMerpUrl = base;
    merpDInfoMap.insert(smid, detail(smid, "AG01", "银条"));
    QPeltClient_MerpClassShow window(f.ui);
    window.showMerpClass(QString());
    lookButton(window, 0)->click();
    // Comparing the whole list also catches an address launched twice.
    QCOMPARE(f.launcher.urls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

void tst_MerpClassShow::widths_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("QuickTrade 2") << "2";
    QTest::newRow("QuickTrade 1 leaves the trade column") << "1";
}

void tst_MerpClassShow::widths()
{
    QFETCH(QString, setting);
    TradeSessionFixture f;
    QuickTrade = setting;
    QPeltClient_MerpClassShow window(f.ui);
    // 63 is a marker set before the window is shown. With setting "1" it must survive, and with
    // "2" it must be replaced by 120.
    window.table()->setColumnWidth(20, 63);
    window.resize(1000, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // Checked before the columns, so a table that does not fill the window is reported as such and
    // not as a wrong column width.
    QCOMPARE(window.table()->width(), 1000);
    // Column 13 is hidden and shows no width.
    const QList<QPair<int, int>> expected{{0, 150}, {3, 200}, {4, 110}, {6, 80}, {10, 90}, {14, 90}, {16, 100}, {17, 100}};
    for (const auto& column : expected)
        QCOMPARE(window.table()->columnWidth(column.first), column.second);
    QCOMPARE(window.table()->columnWidth(20), setting == "1" ? 63 : 120);
}

// The window is never filled here, so headers and hidden columns must be in place from
// construction. Hidden columns still carry data: rowsInSmidOrder() reads the ids from columns 1
// and 2.
void tst_MerpClassShow::hiddenColumns()
{
    TradeSessionFixture f;
    QPeltClient_MerpClassShow window(f.ui);
    QList<int> hidden;
    for (int column = 0; column < window.table()->columnCount(); ++column) {
        if (window.table()->isColumnHidden(column))
            hidden << column;
    }
    QCOMPARE(hidden, (QList<int>{1, 2, 5, 7, 8, 9, 12, 13, 15, 18, 19}));
    QCOMPARE(window.table()->horizontalHeaderItem(20)->text(), QStringLiteral("操作"));
    QVERIFY(!window.styleSheet().isEmpty());
}

QTEST_MAIN(tst_MerpClassShow)
#include "tst_MerpClassShow.moc"
