/*
 * Checks the two rows of navigation in the main window: the title bar's buttons and the tabs on
 * the left. Every window is built over the shipped configuration, small Lua pages and the fake
 * trading plug-in. The title tests set the kind of user first and then run initAfterLogin(), which
 * puts the configured buttons in the row, where captionsOf() reads them back. The tab tests select
 * a function code and look at captions, checks and hidden tabs. Painting is tested by rendering
 * into a recording device and comparing what was drawn.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_LeftTabBtn.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_LeftBtnHelper.h"
#include "KelvoAnalystUi_MainWindow_TitleBtnHelper.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_TitleBtn.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_PluginFolder.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QDomDocument>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Pages that answer what the window asks of them.
const char kPages[] = R"lua(
local Page = setmetatable({}, {__index = _G['widget.meta']})
Page.__index = Page
function Page:setCurrentPage(n) end
function Page:currentPage() return 1 end
function Page:setMarketsInfo() end
function Page:setOneGraphInfo() end
function Page:setMoreMerpInfo() end
function Page:setMorePeriodInfo() end
local function make() return Page.new(setmetatable({}, Page)) end
TrendWindow = {new = make}
MainWindow = {new = make}
)lua";

const QStringList kFixed{"返回", "行情", "K线", "自选"};
// In the order expected in the row, which is by priority and not by caption. The rows of
// titleRow_data() are derived from this list.
const QStringList kConfigured{"出入金申请", "供货商注册", "加工商注册", "用户中心", "交易", "快速交易", "交易面板"};

// The captions of the title row, left to right; "|" for the stretch.
QStringList captionsOf(const Ui_KelvoAnalystUi_MainWindow* ui)
{
    QStringList row;
    for (int i = 0; i < ui->horizontalLayout_2->count(); ++i) {
        // A spacer item has no widget and gives null here. Whatever widget does stand in the row
        // is cast without a check, so the row may hold push buttons and nothing else.
        QWidget* widget = ui->horizontalLayout_2->itemAt(i)->widget();
        row << (widget ? static_cast<QPushButton*>(widget)->text() : QStringLiteral("|"));
    }
    return row;
}

// Gives the first button under the title bar with this caption, or null when there is none. The
// search goes by caption, so it is meant for captions that occur once.
QPushButton* titleButton(const Ui_KelvoAnalystUi_MainWindow* ui, const QString& caption)
{
    for (QPushButton* button : ui->title->findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// The document belongs to the caller, so the parsed tree stays alive for as long as the returned
// element is used.
QDomElement titleBtns(QDomDocument* document, const QString& xml)
{
    document->setContent(QStringLiteral("<titlebtns>%1</titlebtns>").arg(xml));
    return document->documentElement();
}

// The tests tell the normal and the hover image apart by size alone, so one colour is enough.
QPixmap filled(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::red);
    return pixmap;
}

// Translates the left tab key "6" only.
class TabTranslator : public QTranslator
{
public:
    // A null result makes Qt fall back to the source text or the next translator, so the other
    // captions stay as they are.
    QString translate(const char*, const char* sourceText, const char* disambiguation, int) const override
    {
        return QByteArray(sourceText) == "tr" && QByteArray(disambiguation) == "6" ? QStringLiteral("新闻")
                                                                                   : QString();
    }
    // No file is loaded into this translator, so the base class would report it as empty.
    bool isEmpty() const override { return false; }
};

// Draws its text as the left tabs should: one character a line, each
// centred (flags 132) on a line of the font's height, the lines centred.
class VerticalCaption : public QWidget
{
public:
    explicit VerticalCaption(const QString& text)
        : m_text(text)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int h = painter.fontMetrics().height();
        // With a height of 100, three characters and lines of 20, the block starts at (100 - 60) /
        // 2 = 20 and the lines lie at 20, 40 and 60.
        const int top = (height() - m_text.size() * h) / 2;
        // A QRect made from two corners includes both, hence the -1 at the right and at the
        // bottom: the line at 20 ends at 39.
        for (int i = 0; i < m_text.size(); ++i)
            painter.drawText(QRect(QPoint(0, top + i * h), QPoint(width() - 1, top + i * h + h - 1)), 132,
                             m_text.mid(i, 1));
    }

private:
    QString m_text;
};

} // namespace

// The title bar's configured buttons from the shipped configuration, their
// painting, and the left tabs following the functions: on the fake trading
// plug-in, so a test user can be told.
class tst_NavigationButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleRow_data();
    void titleRow();
    void reloginRebuildsTheRow();
    void quickTradeIsOrange();
    void badEntriesReadAsZero();

    void imageDrawnAboveCentre();
    void klineImagesSwapped();
    void tabCaptionReadsDownwards();

    void pageGroups_data();
    void pageGroups();
    void klineGroup();
    void entryOutsideTheGroupKeepsTheCheck();
    void messageClasses();
    void translatedCaption();
    void dispatchMovesTheTabs();
    void pagesKeepTheirPlaceFromGroupToGroup();

private:
    void makeWindow(unsigned int flags);
    Ui_KelvoAnalystUi_MainWindow* ui() const { return m_window->form(); }

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

void tst_NavigationButtons::init()
{
    // Reads the configuration built into the program, so the captions and priorities tested here
    // are the ones that ship.
    m_market.reset(new KelvoTest_MarketFixture(QString::fromLatin1(KelvoAnalyst_ConfigHelper::kResourcePath)));
    QVERIFY(m_market->rebuild());
    // The pages have to be defined before a window is built. Run hands back an empty text when the
    // script went through.
    QCOMPARE(KelvoTest_Lua::run(KelvoAnalystLua_ScriptHost::instance()->interpreter(), QString::fromUtf8(kPages)),
             QByteArray());
    m_plugins.reset(new KelvoTest_PluginFolder);
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem0.so"), KelvoTest_PluginFolder::FakeTrade));
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    // A window without extra flags serves most tests; those that need others call makeWindow()
    // again.
    makeWindow(0);
}

void tst_NavigationButtons::cleanup()
{
    m_window.reset();
    m_boxes.reset();
    m_plugins.reset();
    m_market.reset();
}

// The trading flag is added to whatever the test asks for, since every test here may reach the
// fake plug-in. The flags are set between the two resets so that the new window is built with them
// and the old one is gone by then.
void tst_NavigationButtons::makeWindow(unsigned int flags)
{
    m_window.reset();
    m_market->config().flags = F_HAS_TRADE0 | flags;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QVERIFY(m_window->tradeHelper());
}

void tst_NavigationButtons::titleRow_data()
{
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<bool>("testUser");
    QTest::addColumn<int>("pagePriority");
    QTest::addColumn<QStringList>("row");

    const QStringList user = kFixed + kConfigured + QStringList{"|"};
    QTest::newRow("user: configured buttons after 自选, by priority") << false << false << 0 << user;
    QStringList noPayment = user;
    // Visitors and test users lose the same button, though by different settings, so the two rows
    // share one expected list.
    noPayment.removeOne(QStringLiteral("出入金申请"));
    QTest::newRow("visitor: no guesthide 1") << true << false << 0 << noPayment;
    QTest::newRow("test user: no simulatehide") << false << true << 0 << noPayment;
    QStringList withPage = user;
    // 交易 has index 8, after the four fixed captions and four configured ones, so the page's button
    // is expected at index 9, before 快速交易.
    withPage.insert(withPage.indexOf(QStringLiteral("交易")) + 1, QStringLiteral("页"));
    QTest::newRow("a page's button at 1000 made first stands right of 交易") << false << false << 1000 << withPage;
    // A priority below all others places the button even before the fixed ones.
    QTest::newRow("a negative priority goes far left")
        << false << false << -5 << (QStringList{"页"} + user);
}

void tst_NavigationButtons::titleRow()
{
    QFETCH(bool, visitor);
    QFETCH(bool, testUser);
    QFETCH(int, pagePriority);
    QFETCH(QStringList, row);

    // Both kinds of user are set before initAfterLogin(), which decides then what to hide.
    m_market->config().setFlag(F_VISITOR, visitor);
    KelvoTest_FakeTrade(m_window->tradeHelper()->root()).setTestUser(testUser);
    // Zero stands for no page button in this table. A page's button is made before the login, so
    // the configured ones have to find their places around it.
    if (pagePriority != 0) {
        QPushButton* page = nullptr;
        m_window->slot_CreateTitleBtn(&page, pagePriority);
        QVERIFY(page);
        page->setText(QStringLiteral("页"));
        // The priority is kept on the button as a property, where it can be read for the sorting
        // of later ones.
        QCOMPARE(page->property("priority"), QVariant(pagePriority));
    }
    m_window->initAfterLogin();
    QCOMPARE(captionsOf(ui()), row);
}

void tst_NavigationButtons::reloginRebuildsTheRow()
{
    // Logs in three times, as user, test user and user again, so the row must first lose a button
    // and then get it back without doubles.
    m_window->initAfterLogin();
    KelvoTest_FakeTrade(m_window->tradeHelper()->root()).setTestUser(true);
    m_window->initAfterLogin();
    // Seven are configured and the test user does not see 出入金申请, which leaves six.
    QCOMPARE(m_window->titleBtnHelper()->configuredButtons().size(), 6);
    KelvoTest_FakeTrade(m_window->tradeHelper()->root()).setTestUser(false);
    m_window->initAfterLogin();
    // An object given to deleteLater() lives until its deferred delete is processed. Sending these
    // events now keeps such buttons out of the count below, which should be 4 + 7 = 11.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(captionsOf(ui()), kFixed + kConfigured + QStringList{"|"});
    QCOMPARE(ui()->title->findChildren<KelvoAnalystUi_TitleBtn*>().size(), kFixed.size() + kConfigured.size());

    // The configured buttons dispatch their function with their para.
    QPushButton* payment = titleButton(ui(), QStringLiteral("出入金申请"));
    QVERIFY(payment);
    QCOMPARE(payment->property("func"), QVariant(int(FUNC_SELFCONF_1)));
    // The placeholders are still unfilled in the property, so they have to be replaced when the
    // button is pressed.
    QVERIFY(payment->property("para").toString().contains(QLatin1String("Payment.aspx?logname=%1&pwd=%2")));
    QVERIFY(!payment->property("ico").value<QPixmap>().isNull());
}

void tst_NavigationButtons::quickTradeIsOrange()
{
    m_window->initAfterLogin();
    QPushButton* quick = titleButton(ui(), QStringLiteral("快速交易"));
    QVERIFY(quick);
    QCOMPARE(quick->property("func"), QVariant(int(FUNC_QUICK_TRADE)));
    QCOMPARE(quick->styleSheet(), QStringLiteral("background:rgb(239,101,8)"));
    // The build has no images for Qtrade: caption only.
    QVERIFY(quick->property("ico").value<QPixmap>().isNull());
    // The colour belongs to the one button; its neighbour in the same list keeps the plain style.
    QVERIFY(titleButton(ui(), QStringLiteral("交易"))->styleSheet().isEmpty());
}

void tst_NavigationButtons::badEntriesReadAsZero()
{
    QDomDocument document;
    // The comment and the foreign element are skipped, which leaves two entries: one with
    // unreadable values and one that is empty. "1e3" is no integer here and reads as 0, not as
    // 1000.
    const QDomElement list = titleBtns(
        &document, QStringLiteral("<!-- a comment --><other/><btn><name>坏</name><func>x</func><priority>1e3</priority>"
                                  "<ico>missing</ico><guesthide>yes</guesthide></btn><btn/>"));
    // As a visitor the button would be hidden if "yes" counted as a set guesthide.
    m_market->config().setFlag(F_VISITOR, true);
    m_window->titleBtnHelper()->loadButtons(list);
    // Priority 0 with nothing lower goes far left; guesthide "yes" hides
    // nothing.
    QCOMPARE(captionsOf(ui()).mid(0, 2), (QStringList{"", "坏"}));
    QPushButton* bad = titleButton(ui(), QStringLiteral("坏"));
    QCOMPARE(bad->property("func"), QVariant(0));
    QCOMPARE(bad->property("priority"), QVariant(0));
    QCOMPARE(bad->property("para"), QVariant(QString()));
    QVERIFY(bad->property("ico").value<QPixmap>().isNull());
    // The button is shown and painted once to take the missing image through the paint code as
    // well.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kKelvoTestPatienceMs));
    bad->repaint();
}

void tst_NavigationButtons::imageDrawnAboveCentre()
{
    KelvoAnalystUi_TitleBtn button;
    button.resize(60, 46);
    button.setProperty("ico", filled(20, 20));
    button.setProperty("icoh", filled(20, 18));
    KelvoTest_RecordingPaintDevice device(60, 46);

    // The position of the cursor decides between the two images, so it is first moved well outside
    // the 60 by 46 button.
    QCursor::setPos(button.mapToGlobal(QPoint(200, 200)));
    button.render(&device);
    // The style's own bevel comes first, as a pixmap of the whole button.
    QCOMPARE(device.entries(QStringLiteral("pixmap")).last(), QStringLiteral("pixmap 20,7 39,26 20x20"));

    // The hover image, with the cursor on the last pixel inside.
    device.clear();
    QCursor::setPos(button.mapToGlobal(QPoint(59, 45)));
    button.render(&device);
    // The same rule with a height of 18: centred at 14, drawn at 8, with the last pixel at 8 + 17
    // = 25.
    QCOMPARE(device.entries(QStringLiteral("pixmap")).last(), QStringLiteral("pixmap 20,8 39,25 20x18"));

    // The images are read on the first paint only.
    button.setProperty("icoh", QVariant());
    device.clear();
    button.render(&device);
    QCOMPARE(device.entries(QStringLiteral("pixmap")).last(), QStringLiteral("pixmap 20,8 39,25 20x18"));
}

void tst_NavigationButtons::klineImagesSwapped()
{
    const QImage dark = QPixmap(QStringLiteral(":/res/t_kline_h.png")).toImage();
    const QImage bright = QPixmap(QStringLiteral(":/res/t_kline_n.png")).toImage();
    // If the two pictures were equal or missing, the comparisons below would pass without proving
    // the swap.
    QVERIFY(!dark.isNull() && dark != bright);
    QCOMPARE(ui()->btn_kline->property("ico").value<QPixmap>().toImage(), dark);
    QCOMPARE(ui()->btn_kline->property("icoh").value<QPixmap>().toImage(), bright);
    // The neighbouring button uses its _n picture as the normal one, so the swap concerns the
    // K-line button alone.
    QCOMPARE(ui()->btn_trend->property("ico").value<QPixmap>().toImage(),
             QPixmap(QStringLiteral(":/res/t_trend_n.png")).toImage());
    QVERIFY(qobject_cast<QPushButton*>(ui()->lbtn0));
    QVERIFY(dynamic_cast<KelvoAnalystUi_LeftTabBtn*>(ui()->lbtn0));
}

void tst_NavigationButtons::tabCaptionReadsDownwards()
{
    m_window->resize(800, 600);
    m_window->show();
    // The tabs get their real size from the layout once the window is on the screen; the recording
    // devices are sized after it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kKelvoTestPatienceMs));
    // Selects the K-line group for its second tab, whose caption has three characters and so must
    // give three lines.
    m_window->leftBtnHelper()->select(FUNC_KLINE);
    QPushButton* tab = ui()->lbtn1;
    QCOMPARE(tab->text(), QStringLiteral("K线图"));

    KelvoTest_RecordingPaintDevice device(tab->width(), tab->height());
    tab->render(&device);
    const QStringList texts = device.entries(QStringLiteral("text"));

    // What three centred one-character lines look like in the tab's font,
    // drawn through the same route.
    VerticalCaption reference(tab->text());
    // The same font and size as the tab make the two recordings comparable without fixed pixel
    // numbers, which would change with the fonts installed.
    reference.setFont(tab->font());
    reference.resize(tab->size());
    KelvoTest_RecordingPaintDevice expected(tab->width(), tab->height());
    reference.render(&expected);
    // Just the first three fields of each entry are kept, so that what follows them does not take
    // part in the comparison.
    QStringList positions;
    for (const QString& entry : expected.entries(QStringLiteral("text")))
        positions << entry.section(QLatin1Char(' '), 0, 2);
    QStringList drawn;
    for (const QString& entry : texts)
        drawn << entry.section(QLatin1Char(' '), 0, 2);
    QCOMPARE(drawn, positions);
    // Two empty lists would also be equal, so the number of lines is checked too.
    QCOMPARE(drawn.size(), 3);
}

void tst_NavigationButtons::pageGroups_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("neither flag: two tabs") << 0u << QStringList{"参考行情汇总", "多品种同列"};
    QTest::newRow("inner web: 资讯") << 0x40u << QStringList{"参考行情汇总", "多品种同列", "资讯"};
    QTest::newRow("commodity classes: 发布商品列表") << 0x400u << QStringList{"参考行情汇总", "多品种同列", "发布商品列表"};
    // 0x440 is 0x40 and 0x400 together. Each flag adds its own tab after the two common ones, 资讯
    // before 发布商品列表.
    QTest::newRow("both: four tabs") << 0x440u << QStringList{"参考行情汇总", "多品种同列", "资讯", "发布商品列表"};
}

void tst_NavigationButtons::pageGroups()
{
    QFETCH(unsigned int, flags);
    QFETCH(QStringList, captions);
    makeWindow(flags);
    const QList<QPushButton*> tabs{ui()->lbtn0, ui()->lbtn1, ui()->lbtn2, ui()->lbtn3};
    // The constructor selects the quote table's group.
    for (int pass = 0; pass < 2; ++pass) {
        // The first round sees the group as the constructor left it. The selects at the end of the
        // loop leave for the K-line group and come back, so the second round proves that a return
        // restores the same tabs and check.
        QStringList shown;
        for (QPushButton* tab : tabs) {
            // The window is not shown in this test, so isVisible() would be false for every tab.
            // isHidden() tells whether the tab itself was hidden.
            if (!tab->isHidden())
                shown << tab->text();
        }
        QCOMPARE(shown, captions);
        QVERIFY(ui()->lbtn0->isChecked());
        QCOMPARE(ui()->lbtn1->property("func"), QVariant(int(FUNC_MORE_MERP)));
        m_window->leftBtnHelper()->select(FUNC_KLINE);
        m_window->leftBtnHelper()->select(FUNC_TREND);
    }
}

// The K-line group has three tabs, so the fourth is hidden. The check goes to the tab of the
// selected function, not to the first.
void tst_NavigationButtons::klineGroup()
{
    m_window->leftBtnHelper()->select(FUNC_KLINE);
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("分时图"));
    QCOMPARE(ui()->lbtn1->text(), QStringLiteral("K线图"));
    QCOMPARE(ui()->lbtn2->text(), QStringLiteral("多周期同列"));
    QVERIFY(ui()->lbtn1->isChecked());
    QVERIFY(!ui()->lbtn0->isChecked());
    QVERIFY(ui()->lbtn3->isHidden());
    QCOMPARE(ui()->lbtn2->property("func"), QVariant(int(FUNC_MORE_PERIOD)));
}

void tst_NavigationButtons::entryOutsideTheGroupKeepsTheCheck()
{
    m_window->leftBtnHelper()->select(FUNC_MORE_MERP);
    QVERIFY(ui()->lbtn1->isChecked());
    // The function belongs to the quote table's group, but its own tab is missing without the flag
    // 0x400. No tab can take the check, so it stays on 多品种同列.
    m_window->leftBtnHelper()->select(FUNC_MERP_CLASS);
    QVERIFY(ui()->lbtn1->isChecked());
    QVERIFY(ui()->lbtn2->isHidden());
    // A code of no group changes nothing.
    m_window->leftBtnHelper()->select(FUNC_UPDATE);
    QVERIFY(ui()->lbtn1->isChecked());
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("参考行情汇总"));
}

void tst_NavigationButtons::messageClasses()
{
    // Starts from the K-line group, so that the captions left untouched below can be recognised.
    m_window->leftBtnHelper()->select(FUNC_KLINE);
    // A single class replaces the first tab and takes the check. The tabs beyond the given classes
    // keep what they had.
    m_window->leftBtnHelper()->showMessageClasses(17, {QStringLiteral("消息")});
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("消息"));
    QCOMPARE(ui()->lbtn0->property("func"), QVariant(17));
    QVERIFY(ui()->lbtn0->isChecked());
    QVERIFY(!ui()->lbtn1->isChecked());
    QCOMPARE(ui()->lbtn1->text(), QStringLiteral("K线图"));
    QCOMPARE(ui()->lbtn2->text(), QStringLiteral("多周期同列"));
    QVERIFY(ui()->lbtn3->isHidden());

    // More classes than tabs: the first four.
    const QStringList many{"a", "b", "c", "d", "e", "f"};
    // The tabs count their functions from 17, so the fourth has 17 + 3 = 20. The selected 22 would
    // be the sixth class, which has no tab, and the check stays on the first.
    m_window->leftBtnHelper()->showMessageClasses(22, many);
    QCOMPARE(ui()->lbtn3->text(), QStringLiteral("d"));
    QCOMPARE(ui()->lbtn3->property("func"), QVariant(20));
    QVERIFY(!ui()->lbtn3->isHidden());
    QVERIFY(ui()->lbtn0->isChecked());
}

void tst_NavigationButtons::translatedCaption()
{
    TabTranslator translator;
    // Installed before the window is built, because the constructor fills in the captions. It is
    // removed again before the check, so the translated text must be held by the tab itself.
    QCoreApplication::installTranslator(&translator);
    // 0x40 brings the 资讯 tab, the one whose caption the translator replaces.
    makeWindow(0x40);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(ui()->lbtn2->text(), QStringLiteral("新闻"));
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("参考行情汇总"));
}

void tst_NavigationButtons::dispatchMovesTheTabs()
{
    m_window->initAfterLogin();
    // Clicks go through the whole route from button to function to tabs, where the other tests
    // call select() directly.
    ui()->btn_kline->click();
    QCOMPARE(ui()->lbtn1->text(), QStringLiteral("K线图"));
    QVERIFY(ui()->lbtn1->isChecked());
    // A tab runs its function: 分时图 keeps the group and moves the check.
    ui()->lbtn0->click();
    QVERIFY(ui()->lbtn0->isChecked());
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("分时图"));
    // The quote table's function changes the group and not just the check: the first tab gets its
    // old caption back.
    ui()->btn_trend->click();
    QCOMPARE(ui()->lbtn0->text(), QStringLiteral("参考行情汇总"));
    QVERIFY(ui()->lbtn0->isChecked());
}

// The tabs read downwards, one character a line: their captions' lengths
// do not move the pages beside them.
void tst_NavigationButtons::pagesKeepTheirPlaceFromGroupToGroup()
{
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kKelvoTestPatienceMs));
    QList<int> lefts;
    // Goes through both groups, with a move inside the K-line group, and ends where it began, so a
    // shift that builds up would show as well.
    for (int func : {FUNC_TREND, FUNC_KLINE, FUNC_MORE_PERIOD, FUNC_TREND}) {
        m_window->leftBtnHelper()->select(func);
        // The tabs' layout first, then the row it stands in.
        for (int level = 0; level < 3; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The left edge of the pages beside the tabs, taken after the layouts have settled.
        // Without the events above it could be the position of the group before.
        lefts << ui()->widget->x();
    }
    // All four positions are compared with the first at once, so a failure points to the step that
    // moved.
    QCOMPARE(lefts, (QList<int>{lefts.first(), lefts.first(), lefts.first(), lefts.first()}));
}

int main(int argc, char* argv[])
{
    // The test object is made before the application exists, so it must not create widgets in its
    // constructor; init() does that for each test.
    tst_NavigationButtons test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_NavigationButtons.moc"
