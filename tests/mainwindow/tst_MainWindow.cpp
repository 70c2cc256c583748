/*
 * Exercises the main window through its public calls, its form widgets and simulated input,
 * against a real window system where exposure or state matters. Each case runs on a GBK
 * Configs.xml written to a temporary directory and loaded into a config helper. The window is
 * never handed that helper, yet its form and menu follow it, so the helper has to exist before the
 * window is built. init() supplies a default configuration before each data row and cleanup()
 * drops it; a case needing other flags or sections calls makeConfig() first. A login is played by
 * setting flags on the helper and calling initAfterLogin().
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_FrameLayer.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_SubUiHelper.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoAnalystUi_TcpSpeedIndicator.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalystUi_WebView.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoMessageForm.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace KelvoAnalystUi_FrameZones;

// Lets Zone travel through QTest::addColumn and QFETCH, which store values in a QVariant. The
// macro specialises a Qt template, so it has to stand at global scope and before the first use of
// the type.
Q_DECLARE_METATYPE(KelvoAnalystUi_FrameZones::Zone)

namespace {

// Kept as narrow text and decoded with fromUtf8 wherever it is used. Being Chinese, it makes the
// window title check in formByFlags cover the GBK path through the file as well.
const char kName[] = "凯沃测试窗口";

// A Configs.xml (GBK) with the name, the flag elements set to 1 and the
// sections; innerWeb non-empty gives an inner web address.
QString writeConfig(const QTemporaryDir& dir, const QStringList& flags, const QString& sections,
                    const QString& innerWeb = QString())
{
    // The two-argument arg() fills both places in one pass, so a percent sign inside the web
    // address is not taken for another placeholder.
    QString sysInfo = QStringLiteral("<name>%1</name><pinyin>kelvotest</pinyin><version>1.0</version>"
                                     "<innerWebUrl>%2</innerWebUrl>")
                          .arg(QString::fromUtf8(kName), innerWeb);
    // Both %1 places take the same flag: F_NO_GUEST becomes <F_NO_GUEST>1</F_NO_GUEST>. The values
    // are inserted without XML escaping, so callers pass plain element names.
    for (const QString& flag : flags)
        sysInfo += QStringLiteral("<%1>1</%1>").arg(flag);
    // The declared encoding has to agree with the bytes written below; GBK contains gb2312, so the
    // Chinese text stays readable under this header.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                                       "<allConfigs><sysInfo>%1</sysInfo>%2</allConfigs>")
                            .arg(sysInfo, sections);
    // The name is the same for every call, so a second configuration within one test replaces the
    // one init() wrote; Truncate drops what remains of a longer old file.
    const QString path = dir.filePath(QStringLiteral("Configs.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(GbkCodec::fromUnicode(xml));
    return path;
}

// Lists the pages by stack index, so a comparison with the result checks their order as well as
// their presence.
QStringList pageNames(const QStackedWidget* stack)
{
    QStringList names;
    for (int i = 0; i < stack->count(); ++i)
        names << stack->widget(i)->objectName();
    return names;
}

// Gives the point in window coordinates, the system zoneAt() is asked in. mapTo() requires the
// window to be an ancestor of the child, and the child must already be laid out for the centre to
// mean anything.
QPoint centreIn(QWidget* window, QWidget* child)
{
    return child->mapTo(window, child->rect().center());
}

// A link as the window sees one: its state signal only.
class LinkDouble : public QObject
{
    Q_OBJECT

signals:
    // The tests send 1 for a link that is up and 0 for one that is down.
    void signal_NetStateChanged(int state);
};

// Whether a colour is a grey (no hue left).
bool isGrey(const QColor& colour)
{
    // The tolerance of 2 absorbs rounding in the grey conversion: (128, 127, 127) passes, pure red
    // with a difference of 255 does not. Red and blue are compared only by way of green, so they
    // may differ by up to 4.
    return qAbs(colour.red() - colour.green()) <= 2 && qAbs(colour.green() - colour.blue()) <= 2;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name without the suffix, which then runs once per row, with
// init() and cleanup() around each run.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formByFlags_data();
    void formByFlags();
    void namedFormWidgets();
    void styleSheetIsReadAsGbk();
    void updateButtonHiddenUntilShown();
    void informationPageLinks_data();
    void informationPageLinks();
    void publishesItselfAndItsMessageBox();
    void childDestroyedFindsNoWindow();
    void raiseShowsTheWindow();
    void messagePageGetsTitleButtonsAndCodes();

    void headZonesFollowVisibleButtons_data();
    void headZonesFollowVisibleButtons();
    void borderShowsResizeCursor_data();
    void borderShowsResizeCursor();
    void doubleClickOnCaptionMaximizes();
    void maxButtonToggles();
    void maximizedBeforeTheFirstShowStaysMaximized();
    void restoredWindowGetsAUsablePlace();
    void pageKeepsItsShareBesideTheTradePanel_data();
    void pageKeepsItsShareBesideTheTradePanel();
    void closeButtonAsksFirst_data();
    void closeButtonAsksFirst();

    void panelCloseButtonFollowsResize_data();
    void panelCloseButtonFollowsResize();

    void greeting_data();
    void greeting();
    void userMenuRows();
    void forumPanelComesBackAfterItsClose();
    void userMenuIsReadable();
    void userMenuAcrossLogins_data();
    void userMenuAcrossLogins();
    void secondInitAfterLoginDoublesNothing();
    void quotePageIsCurrentAfterLogin();
    void tradePanelVisibility();
    void quotesGreyWhileTheirLinkIsDown();
    void chartsOfEveryWindowAreSubscribed_data();
    void chartsOfEveryWindowAreSubscribed();

private:
    // Stands outside the slots section so that Qt Test does not take it for a test.
    void makeConfig(const QStringList& flags, const QString& sections = QString(), const QString& innerWeb = QString());

    // The three depend on each other in this order: the configuration file lies in m_dir, and the
    // helper reads it while the data home is in place. Implicit destruction runs in reverse, as
    // cleanup() does.
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};

void tst_MainWindow::init()
{
    // The data home comes before the helper so that the helper is never built without it, and
    // m_dir has to be set before makeConfig() dereferences it.
    m_home.reset(new KelvoTest_DataHome);
    m_dir.reset(new QTemporaryDir);
    // No flags, no sections and no inner web address: the plain window that tests without a
    // makeConfig() call of their own rely on.
    makeConfig({});
}

void tst_MainWindow::cleanup()
{
    // The helper goes first, while its directory and data home still exist. Windows are locals of
    // the test functions, so they are already gone by now.
    m_config.reset();
    m_dir.reset();
    m_home.reset();
}

void tst_MainWindow::makeConfig(const QStringList& flags, const QString& sections, const QString& innerWeb)
{
    // Dropped in a step of its own because reset(new ...) constructs the new object before it
    // deletes the old one, which would leave two helpers alive at once for a moment.
    m_config.reset();
    m_config.reset(new KelvoAnalyst_ConfigHelper(writeConfig(*m_dir, flags, sections, innerWeb)));
}

void tst_MainWindow::messagePageGetsTitleButtonsAndCodes()
{
    // The two classes stand in the file in the opposite order to their priorities, 1000 before 10,
    // so file order and button order can be told apart below.
    makeConfig({}, QStringLiteral("<messageserver><classNode><name>消息</name><ico>msg</ico><priority>1000</priority>"
                                  "<items><item><name>消息</name><url>http://127.0.0.1:1/message/</url>"
                                  "<port>1</port></item></items></classNode>"
                                  "<classNode><name>公告</name><ico>none</ico><priority>10</priority></classNode>"
                                  "</messageserver><titlebtns/>"));
    KelvoAnalystUi_MainWindow window;
    Ui_KelvoAnalystUi_MainWindow* ui = window.form();
    QVERIFY(window.messagePage());
    // The page itself comes with the window, but its classes are filled in by initAfterLogin()
    // only.
    QVERIFY(window.messageClassNames().isEmpty());
    // Every login builds the classes again: one button per class.
    window.initAfterLogin();
    window.initAfterLogin();
    // The names keep the order of the file, and the second login has replaced the list instead of
    // appending to it.
    QCOMPARE(window.messageClassNames(), (QStringList{"消息", "公告"}));
    QStringList captions;
    QList<int> funcs;
    for (int i = 0; i < ui->horizontalLayout_2->count(); ++i) {
        // The layout also holds items without a widget or with another kind of widget; the cast
        // gives null for both and the next line skips them.
        auto* button = qobject_cast<QPushButton*>(ui->horizontalLayout_2->itemAt(i)->widget());
        // A button without a func property reads as 0, so it stays below the base and is left out
        // together with the form's ordinary title buttons.
        if (button && button->property("func").toInt() >= FUNC_MESSAGE_BASE) {
            captions << button->text();
            funcs << button->property("func").toInt();
        }
    }
    // Ordered by priority: 公告 (10) before 消息 (1000).
    QCOMPARE(captions, (QStringList{"公告", "消息"}));
    // The code follows the class's index in the file, not the button's place in the title bar: 公告
    // has index 1 and therefore base + 1, although its button comes first.
    QCOMPARE(funcs, (QList<int>{FUNC_MESSAGE_BASE + 1, FUNC_MESSAGE_BASE}));

    // Opening base + 1 turns the left tabs into the class list in file order: lbtn0 shows 消息, and
    // lbtn1, the 公告 class, is the checked one.
    window.execFunc(FUNC_MESSAGE_BASE + 1, QVariant());
    QCOMPARE(ui->stack->currentWidget(), static_cast<QWidget*>(window.messagePage()));
    QCOMPARE(ui->lbtn0->text(), QStringLiteral("消息"));
    QVERIFY(ui->lbtn1->isChecked());
    // A code past the classes is none of the page's.
    window.execFunc(FUNC_TREND, QVariant());
    // With two classes only base and base + 1 are valid. The trend page was selected just before,
    // so it still being current shows that this code was not handled by the message page.
    window.execFunc(FUNC_MESSAGE_BASE + 2, QVariant());
    QCOMPARE(ui->stack->currentWidget(), static_cast<QWidget*>(ui->trend));
}

// Each row gives the configuration and the form expected from it: the stack's pages in index order
// and whether the speed indicator shows. The trend and main pages are in every row; the others
// depend on the flags, sections or address.
void tst_MainWindow::formByFlags_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("sections");
    QTest::addColumn<QString>("innerWeb");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("speed");

    // Empty section elements are used here on purpose: the presence of a section, not its content,
    // is what this row varies. There is no forum element, so the forum panel is expected hidden.
    QTest::newRow("shipped-like") << QStringList{"F_USE_MEROC",      "F_USE_REGISTER",      "F_NO_GUEST",
                                                 "F_USE_MERP_CLASS", "F_REGISTER_SIMULATE", "F_USE_MOD_PWD"}
                                  << "<messageserver/><titlebtns/><trade0/>" << QString()
                                  << QStringList{"trend", "main", "messagepage", "merpclass"} << false;
    QTest::newRow("none") << QStringList() << QString() << QString() << QStringList{"trend", "main"} << false;
    QTest::newRow("forum with inner web")
        << QStringList{"F_INNER_WEBTOOLKIT_ONLYONESTEP"} << "<forum/>"
        << "http://127.0.0.1/news" << QStringList{"trend", "main", "webview"} << false;
    QTest::newRow("speed counter") << QStringList{"F_ENABLE_TCPSPEED_CALCULATER"} << QString() << QString()
                                   << QStringList{"trend", "main"} << true;
}

void tst_MainWindow::formByFlags()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, sections);
    QFETCH(QString, innerWeb);
    QFETCH(QStringList, pages);
    QFETCH(bool, speed);
    // Has to precede the window, since the pages checked below are those present straight after
    // construction, with no login step in between.
    makeConfig(flags, sections, innerWeb);

    KelvoAnalystUi_MainWindow window;
    Ui_KelvoAnalystUi_MainWindow* ui = window.form();
    QCOMPARE(pageNames(ui->stack), pages);
    // The view exists exactly when an inner web address was configured; without one webView()
    // returns null and the stack has no webview page.
    QCOMPARE(window.webView() != nullptr, !innerWeb.isEmpty());
    // isHidden() is used because the window is never shown here: isVisible() would be false for
    // all its widgets, while isHidden() tells an explicitly hidden one from one that would appear
    // with its parent.
    QVERIFY(ui->trade_container->isHidden());
    QVERIFY(ui->indicator_trade->isHidden());
    // The forum library's page fills the forum panel when there is a forum
    // section.
    QCOMPARE(ui->forum_container->isHidden(), !sections.contains(QStringLiteral("<forum")));
    QCOMPARE(ui->indicator_tcpspeed->isHidden(), !speed);
    // The window type bits are masked out so that the hints are compared on their own; an exact
    // match means that an added hint fails the test just as a lost one does.
    QCOMPARE(int(window.windowFlags() & ~Qt::WindowType_Mask), 0xC800);
    QVERIFY(window.isWindow());
    QCOMPARE(window.windowTitle(), QString::fromUtf8(kName));
    QCOMPARE(window.minimumSize(), QSize(400, 300));
    QVERIFY(ui->btn_update->isHidden());
    // An action keeps its own visible state, independent of whether a menu holding it is on
    // screen, so this is meaningful before anything is shown.
    QVERIFY(window.registerAction()->isVisible() == false);
}

void tst_MainWindow::namedFormWidgets()
{
    KelvoAnalystUi_MainWindow window;
    // Object names are what the style sheet selects by, as in QWidget#head, so renaming a widget
    // would leave its rules without effect and raise no error.
    const char* names[] = {"centralwidget",
                           "head",
                           "logo",
                           "btn_update",
                           "btn_sysmenu",
                           "btn_min",
                           "btn_max",
                           "btn_close",
                           "title",
                           "btn_return",
                           "btn_trend",
                           "btn_kline",
                           "btn_selselect",
                           "cent",
                           "left",
                           "lbtn0",
                           "lbtn1",
                           "lbtn2",
                           "lbtn3",
                           "widget",
                           "stack",
                           "forum_container",
                           "trade_container",
                           "bottom",
                           "indicator_tcpspeed",
                           "indicator_price",
                           "indicator_graph",
                           "indicator_trade",
                           "indicator_login",
                           "time"};
    // The search is recursive, so moving a widget to another parent in the form does not matter;
    // the name is passed as the message to tell which one is missing.
    for (const char* name : names)
        QVERIFY2(window.findChild<QWidget*>(QLatin1String(name)), name);

    Ui_KelvoAnalystUi_MainWindow* ui = window.form();
    // Minimum and maximum are equal, which fixes the head's height at 26. The frame tests count on
    // it when they aim at y = 10 as a point in the head.
    QCOMPARE(ui->head->minimumHeight(), 26);
    QCOMPARE(ui->head->maximumHeight(), 26);
    QCOMPARE(ui->title->maximumHeight(), 46);
    QCOMPARE(ui->forum_container->maximumHeight(), 190);
    QCOMPARE(ui->btn_close->maximumSize(), QSize(26, 26));
    QCOMPARE(ui->indicator_price->maximumSize(), QSize(17, 17));
    QCOMPARE(ui->btn_min->property("right"), QVariant(0));
    QCOMPARE(ui->btn_max->property("right"), QVariant(1));
    QCOMPARE(ui->btn_close->property("right"), QVariant(2));
    QCOMPARE(ui->btn_update->property("func"), QVariant(6));
    // This is the value before a login; initAfterLogin() changes it to -1, as greeting() checks.
    QCOMPARE(ui->btn_selselect->property("para"), QVariant(1));
    // The quote table's group: two tabs without the flags that add more.
    for (QPushButton* tab : {ui->lbtn0, ui->lbtn1, ui->lbtn2, ui->lbtn3}) {
        QVERIFY(tab->isCheckable());
        // Only lbtn2 and lbtn3 are expected hidden; the comparison yields true for those two and
        // false for the first two.
        QCOMPARE(tab->isHidden(), tab == ui->lbtn2 || tab == ui->lbtn3);
    }
}

void tst_MainWindow::styleSheetIsReadAsGbk()
{
    KelvoAnalystUi_MainWindow window;
    QVERIFY(window.styleSheet().contains(QStringLiteral("QWidget#head")));
    // The Chinese font name is the telling part: the ASCII selector above would survive a wrong
    // decoding, while these two characters would come out as others.
    QVERIFY(window.styleSheet().contains(QStringLiteral("\"黑体\"")));
}

void tst_MainWindow::updateButtonHiddenUntilShown()
{
    KelvoAnalystUi_MainWindow window;
    QVERIFY(window.form()->btn_update->isHidden());
    window.showUpdateButton();
    QVERIFY(!window.form()->btn_update->isHidden());
}

// With oneStep a click is handed over instead of followed, and only the http link may reach the
// launcher; file and mailto links lead nowhere. The last row shows that a view following its own
// links does not open a local file either.
void tst_MainWindow::informationPageLinks_data()
{
    QTest::addColumn<bool>("oneStep");
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<bool>("launched");
    QTest::newRow("one step, http") << true << QUrl("http://127.0.0.1:9/a") << true;
    QTest::newRow("one step, local file") << true << QUrl("file:///etc/passwd") << false;
    QTest::newRow("one step, mail") << true << QUrl("mailto:x") << false;
    QTest::newRow("in the view, local file") << false << QUrl("file:///etc/passwd") << false;
}

void tst_MainWindow::informationPageLinks()
{
    QFETCH(bool, oneStep);
    QFETCH(QUrl, link);
    QFETCH(bool, launched);
    // The address has to be non-empty even though the page is replaced below, because otherwise
    // the window has no view at all.
    makeConfig(oneStep ? QStringList{"F_INNER_WEBTOOLKIT_ONLYONESTEP"} : QStringList(), QString(),
               "http://127.0.0.1:9/news");
    // Set up before the window, so that launches are recorded from the start and none reaches a
    // real browser.
    KelvoTest_LauncherRecorder launcher;
    KelvoAnalystUi_MainWindow window;
    KelvoAnalystUi_WebView* view = window.webView();
    QVERIFY(view);
    // DelegateAllLinks makes the page report clicks by signal and not navigate itself;
    // DontDelegateLinks leaves navigation to the page.
    QCOMPARE(view->page()->linkDelegationPolicy(), oneStep ? QWebPage::DelegateAllLinks : QWebPage::DontDelegateLinks);
    // The spy is attached before setHtml() so that the end of loading cannot be missed.
    QSignalSpy loaded(view, &QWebView::loadFinished);
    // The http base address gives the page a web origin, so the file link is followed from a web
    // page, as it would be from real content.
    view->setHtml(QStringLiteral("<a id=\"a\" href=\"%1\">x</a>").arg(link.toString()), QUrl("http://127.0.0.1:9/"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, kKelvoTestPatienceMs);
    // Attached only after loading has finished, so the address change that comes with setHtml() is
    // not counted as a navigation.
    QSignalSpy navigations(view, &QWebView::urlChanged);
    // Clicking by script needs neither a shown view nor the link's position on the page.
    view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('a').click()"));
    if (launched)
        QTRY_COMPARE_WITH_TIMEOUT(launcher.urls, QList<QUrl>{link}, kKelvoTestPatienceMs);
    // Something that must not happen cannot be waited for, so the launch and the navigation get 50
    // ms to turn up. In the launched row this also catches a second launch of the same link.
    QTest::qWait(50);
    QCOMPARE(launcher.urls.size(), launched ? 1 : 0);
    // The view itself went nowhere.
    QCOMPARE(navigations.size(), 0);
}

// The window sits in an inner block so that its destructor has run before the last two checks look
// for what it left behind.
void tst_MainWindow::publishesItselfAndItsMessageBox()
{
    {
        KelvoAnalystUi_MainWindow window;
        QCOMPARE(KelvoAnalystUi_MainWindow::instance(), &window);
        const QVariant published = qApp->property("KelvoAnalystUi_MessageBoxHelper");
        // The helper is published as a bare void pointer, so a reader has to ask for exactly void*
        // and cast it back itself; storing another pointer type would make value<void*>() fail for
        // such readers.
        QCOMPARE(published.userType(), int(QMetaType::VoidStar));
        QVERIFY(published.value<void*>());
        QCOMPARE(published.value<void*>(), static_cast<void*>(KelvoAnalystUi_MessageBoxHelper::instance()));
        // Being the window's child ties the helper's lifetime to the window, so the published
        // address must be withdrawn along with it.
        QCOMPARE(KelvoAnalystUi_MessageBoxHelper::instance()->parent(), &window);
    }
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());
    // An invalid QVariant means the property is gone, not merely null, so nobody can pick up the
    // address of the deleted helper.
    QVERIFY(!qApp->property("KelvoAnalystUi_MessageBoxHelper").isValid());
}

void tst_MainWindow::childDestroyedFindsNoWindow()
{
    // Starts as true so that the test fails if the destroyed signal never arrives.
    bool windowSeen = true;
    {
        KelvoAnalystUi_MainWindow window;
        // A child goes with the window's QWidget part, after its own destructor.
        auto* child = new QObject(window.form()->stack);
        // Children are deleted by the QWidget base destructor, when the derived part of the window
        // no longer exists. Code running at that point and asking for instance() has to get null,
        // or it would call into an object already half gone.
        connect(child, &QObject::destroyed,
                [&windowSeen] { windowSeen = KelvoAnalystUi_MainWindow::instance() != nullptr; });
    }
    QVERIFY(!windowSeen);
}

void tst_MainWindow::raiseShowsTheWindow()
{
    KelvoAnalystUi_MainWindow window;
    window.resize(800, 600);
    QVERIFY(!window.isVisible());
    // The same slot has to serve two states: here a window never shown before, further down a
    // minimised one.
    window.slot_SetRaise();
    QVERIFY(window.isVisible());
    window.showMinimized();
    window.slot_SetRaise();
    // Polled, since the window system answers a change of window state only after the call has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMinimized(), kKelvoTestPatienceMs);
}

// The expected zone decides how the frame layer treats the point: Client leaves it to the button,
// Caption makes it part of the title bar. A hidden button must not leave a dead spot in the
// caption.
void tst_MainWindow::headZonesFollowVisibleButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("updateShown");
    QTest::addColumn<Zone>("zone");
    QTest::newRow("visible close button") << "btn_close" << false << Client;
    QTest::newRow("visible greeting button") << "btn_sysmenu" << false << Client;
    QTest::newRow("hidden update button") << "btn_update" << false << Caption;
    QTest::newRow("shown update button") << "btn_update" << true << Client;
}

void tst_MainWindow::headZonesFollowVisibleButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, updateShown);
    QFETCH(Zone, zone);
    KelvoAnalystUi_MainWindow window;
    // Shown before the window is, so the button already has its place when the head is first laid
    // out.
    if (updateShown)
        window.showUpdateButton();
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // The fixed points below presuppose this size, so a window system that forces another one is
    // reported here instead of as a wrong zone.
    QCOMPARE(window.size(), QSize(800, 600));
    auto* target = window.findChild<QPushButton*>(button);
    // A hidden button has no place of its own: take the middle of the head.
    const QPoint point = target->isVisible() ? centreIn(&window, target) : QPoint(window.width() / 2, 10);
    QCOMPARE(window.frameLayer()->zoneAt(point), zone);
    // The middle of the 800 pixel wide head stays caption whichever button shows. In the hidden
    // row this is the same point as the one just tested.
    QCOMPARE(window.frameLayer()->zoneAt(QPoint(400, 10)), Caption);
}

void tst_MainWindow::borderShowsResizeCursor_data()
{
    // The points belong to an 800 by 600 window, whose last pixel is (799, 599). The corner rows
    // lie within both borders at once and must give a diagonal cursor, not that of either side.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("cursor");
    QTest::newRow("left border") << QPoint(2, 300) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom border") << QPoint(400, 598) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom-right corner") << QPoint(799, 599) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right corner") << QPoint(798, 1) << int(Qt::SizeBDiagCursor);
}

void tst_MainWindow::borderShowsResizeCursor()
{
    QFETCH(QPoint, point);
    QFETCH(int, cursor);
    KelvoAnalystUi_MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // The move goes to the native window handle, so it takes Qt's normal route from window to
    // widget, and a child covering the border does not keep the frame from seeing it.
    QTest::mouseMove(window.windowHandle(), point);
    QTRY_COMPARE_WITH_TIMEOUT(int(window.cursor().shape()), cursor, kKelvoTestPatienceMs);
    // The middle of the window is away from all borders; the arrow has to return there, or a
    // resize cursor would stick after the pointer has left the edge.
    QTest::mouseMove(window.windowHandle(), QPoint(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(int(window.cursor().shape()), int(Qt::ArrowCursor), kKelvoTestPatienceMs);
}

void tst_MainWindow::doubleClickOnCaptionMaximizes()
{
    KelvoAnalystUi_MainWindow window;
    window.setGeometry(40, 50, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // Read back instead of reusing the requested rectangle, because the window system may place
    // the window elsewhere; the restore is compared with where it really was.
    const QRect normal = window.geometry();

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), kKelvoTestPatienceMs);
    // The maximized window has to fill the work area exactly, neither covering a task bar nor
    // leaving a margin. The geometry is polled apart from the state, since the two can arrive at
    // different times.
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), window.screen()->availableGeometry(), kKelvoTestPatienceMs);

    // Maximized, the head's top edge is caption too.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), normal, kKelvoTestPatienceMs);

    // A double click on the page area leaves the window alone.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    // A short pause lets a wrongly triggered maximize show up before the check, as there is no
    // signal to wait for when nothing happens.
    QTest::qWait(20);
    QVERIFY(!window.isMaximized());
}

void tst_MainWindow::maxButtonToggles()
{
    KelvoAnalystUi_MainWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    window.form()->btn_max->click();
    // The state has to be reached before the second click, because the button chooses between
    // maximizing and restoring by what the window is at that moment.
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), kKelvoTestPatienceMs);
    // The button paints its own image; grabbing runs that paint.
    QVERIFY(!window.form()->btn_max->grab().isNull());
    window.form()->btn_max->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), kKelvoTestPatienceMs);
}

void tst_MainWindow::maximizedBeforeTheFirstShowStaysMaximized()
{
    KelvoAnalystUi_MainWindow window;
    // A small ordinary size, equal to the window's minimum, so that falling back to it would
    // differ clearly from the work area checked below.
    window.resize(400, 300);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // Leaves time for late window system events after the exposure, which could otherwise undo the
    // maximized state unnoticed.
    QTest::qWait(50);
    QVERIFY(window.isMaximized());
    QCOMPARE(window.geometry(), window.screen()->availableGeometry());
    window.form()->btn_max->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), kKelvoTestPatienceMs);
}

void tst_MainWindow::restoredWindowGetsAUsablePlace()
{
    // Shown maximized at once, as after the login: the first restore gives
    // two thirds of the work area, centred; later ones the same place.
    KelvoAnalystUi_MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    const QRect area = window.screen()->availableGeometry();
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), area, kKelvoTestPatienceMs);

    // For a work area of 1920 by 1040 at the origin this gives 1280 by 693, the division rounding
    // down, and centring puts it at (320, 173).
    QRect usable(QPoint(0, 0), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    usable.moveCenter(area.center());
    // The first round checks the computed place; the second checks that it was kept as the normal
    // geometry and not overwritten by the maximized one in between.
    for (int round = 0; round < 2; ++round) {
        window.form()->btn_max->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), kKelvoTestPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), usable, kKelvoTestPatienceMs);
        // The window system's answers to the restore come in first.
        QTest::qWait(100);
        window.form()->btn_max->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), kKelvoTestPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), area, kKelvoTestPatienceMs);
    }
}

void tst_MainWindow::pageKeepsItsShareBesideTheTradePanel_data()
{
    QTest::addColumn<QSize>("size");
    // The sizes run from ample room down to the window's minimum of 400 by 300, so they cover
    // columns with space for two times 300 pixels as well as columns without it.
    for (const QSize& size : {QSize(1600, 900), QSize(1066, 600), QSize(800, 600), QSize(640, 480), QSize(621, 393),
                              QSize(400, 300)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

void tst_MainWindow::pageKeepsItsShareBesideTheTradePanel()
{
    // The trade panel asks for 300 pixels; where the column has no room for
    // that twice, page and panel share it.
    QFETCH(QSize, size);
    KelvoAnalystUi_MainWindow window;
    // Made visible before the first show so that the very first layout already has to divide the
    // column.
    window.setTradePanelVisible(true);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    Ui_KelvoAnalystUi_MainWindow* ui = window.form();
    // The column height is read once just after this, so the window must have its final size by
    // then; otherwise later heights would be compared with an outdated column.
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), size, kKelvoTestPatienceMs);
    const int column = ui->widget->height();
    QVERIFY(column > 0);
    // The two parts must fill the column without a gap. A column of 800 demands at least 400 for
    // the page and 300 for the panel; one of 500 demands at least 200 and 250. The lambda reads
    // the heights anew on each poll, so it can wait for the layout to settle.
    const auto shared = [&] {
        const int page = ui->stack->height();
        const int panel = ui->trade_container->height();
        return page + panel == column && page >= qMin(column / 2, column - 300) && panel >= qMin(300, column / 2);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shared(),
                              qPrintable(QStringLiteral("column %1, page %2, panel %3")
                                             .arg(column)
                                             .arg(ui->stack->height())
                                             .arg(ui->trade_container->height())),
                              kKelvoTestPatienceMs);
    // Grown again, the panel is back at its own height.
    window.resize(1600, 900);
    // Above 600 both halves have their 300 pixels, so the panel's full height is due. Waiting for
    // this first keeps the next check from judging the old, smaller layout.
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget->height() > 600, kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(ui->trade_container->height(), 300, kKelvoTestPatienceMs);
}

void tst_MainWindow::closeButtonAsksFirst_data()
{
    // loopResult tells who ended the event loop: 0 comes from the accepted question, 1 from the
    // give-up timer, which means the program would have run on.
    QTest::addColumn<bool>("byWindowSystem");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("loopResult");
    QTest::newRow("close button declined: the program runs on") << false << false << 1;
    QTest::newRow("close button accepted: the event loop ends with 0") << false << true << 0;
    // Alt+F4 and the task bar's close reach the window as a close event.
    QTest::newRow("window system's close declined") << true << false << 1;
    QTest::newRow("window system's close accepted") << true << true << 0;
}

void tst_MainWindow::closeButtonAsksFirst()
{
    QFETCH(bool, byWindowSystem);
    QFETCH(bool, answer);
    QFETCH(int, loopResult);
    // Stands in for the user: it answers each question with the row's answer and keeps the text.
    // Without it the question would wait for a real click.
    KelvoTest_MessageBoxRecorder boxes(answer);
    KelvoAnalystUi_MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // The application's own loop, as the program runs it.
    if (byWindowSystem)
        QTimer::singleShot(0, &window, &QWidget::close);
    else
        QTimer::singleShot(0, window.form()->btn_close, &QPushButton::click);
    // Ends the loop after 300 ms if nothing else does. In the declined rows this is the expected
    // way out; in the accepted rows exit code 0 has to come first.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(300);
    QCOMPARE(QCoreApplication::exec(), loopResult);
    // The comparison with a one-element list also shows that the question was asked once, although
    // a click and the close event may run through common code.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否确定退出？")});
    QVERIFY(boxes.boxes().at(0).withCancel);
    // Only the question's answer ends the program: the window stays open.
    QVERIFY(window.isVisible());
}

void tst_MainWindow::panelCloseButtonFollowsResize_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("300") << 300;
    QTest::newRow("517") << 517;
    QTest::newRow("1024") << 1024;
}

void tst_MainWindow::panelCloseButtonFollowsResize()
{
    QFETCH(int, width);
    KelvoAnalystUi_MainWindow window;
    QWidget container;
    container.resize(200, 190);
    // Shown because Qt puts off the resize event of a hidden widget until it appears; on a visible
    // one resize() delivers it at once, so the geometry below can be compared without waiting.
    container.show();
    KelvoAnalystUi_MainWindow::SubUiHelper helper(&window);
    // The filter is how the helper learns of the container's resizes; addCloseButton() alone would
    // leave the button at the place of its creation.
    container.installEventFilter(&helper);
    QPushButton* close = helper.addCloseButton(&container);
    QCOMPARE(close->objectName(), QStringLiteral("m_closeButton"));
    // A second call for the same container returns the existing button, so callers may repeat it
    // without stacking buttons on top of each other.
    QCOMPARE(helper.addCloseButton(&container), close);
    QCOMPARE(container.findChildren<QPushButton*>().size(), 1);

    container.resize(width, 190);
    // At width 300 the button stands at x = 275 and its last column is 275 + 18 - 1 = 292, which
    // leaves 300 - 292 - 1 = 7 pixels to the right edge, the margin the next check counts.
    QCOMPARE(close->geometry(), QRect(width - 25, 2, 18, 18));
    QCOMPARE(container.width() - close->geometry().right() - 1, 7);
    container.removeEventFilter(&helper);
}

void tst_MainWindow::greeting_data()
{
    // The visitor flag outranks the name: a visitor is greeted as 游客 even when a user name is
    // still stored from before.
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("visitor") << true << QString() << QStringLiteral("您好,游客");
    QTest::newRow("visitor with a remembered name") << true << "u1" << QStringLiteral("您好,游客");
    QTest::newRow("user u1") << false << "u1" << QStringLiteral("您好,u1");
}

void tst_MainWindow::greeting()
{
    QFETCH(bool, visitor);
    QFETCH(QString, user);
    QFETCH(QString, greeting);
    KelvoAnalystUi_MainWindow window;
    // Set after the window was built, which shows that the flag and name are read at login time
    // and not remembered from construction.
    m_config->setFlag(F_VISITOR, visitor);
    m_config->userName = user;
    window.initAfterLogin();
    QCOMPARE(window.form()->btn_sysmenu->text(), greeting);
    QCOMPARE(window.form()->btn_sysmenu->toolTip(), greeting);
    QCOMPARE(window.form()->btn_selselect->property("para"), QVariant(-1));
}

void tst_MainWindow::userMenuRows()
{
    KelvoAnalystUi_MainWindow window;
    QCOMPARE(window.form()->btn_sysmenu->menu(), window.userMenu());
    QStringList rows;
    for (QAction* action : window.userMenu()->actions())
        rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Compares all rows, including those currently invisible, since actions() does not filter
    // them; whether they are offered is a matter of each action's visible state.
    QCOMPARE(rows, (QStringList{"交易面板", "论坛面板", "注册", "修改密码", "-", "登录", "切换用户"}));
    for (QAction* action : {window.tradePanelAction(), window.forumPanelAction(), window.registerAction(), window.loginAction(),
                            window.modPwdAction(), window.changeUserAction()})
        QCOMPARE(action->statusTip(), action->text());
    QVERIFY(!window.registerAction()->isVisible());
    // Without a trading plug-in there is no panel to show, nor without a
    // forum section.
    window.initAfterLogin();
    QVERIFY(!window.tradePanelAction()->isVisible());
    QVERIFY(!window.forumPanelAction()->isVisible());
}

void tst_MainWindow::forumPanelComesBackAfterItsClose()
{
    makeConfig({}, QStringLiteral("<forum/>"));
    KelvoAnalystUi_MainWindow window;
    window.initAfterLogin();
    QWidget* panel = window.form()->forum_container;
    QVERIFY(!panel->isHidden());
    QVERIFY(window.forumPanelAction()->isVisible());
    // Stays null when no button matches, which the check after the loop turns into a failure in
    // place of a crash. The button is recognised by its function code, as the panel may hold other
    // buttons too.
    QPushButton* close = nullptr;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (button->property("func").toInt() == FUNC_FORUM_PANEL)
            close = button;
    }
    QVERIFY(close);
    // The click must only hide the panel, not delete it, as the same pointer is used again after
    // the menu action brings it back.
    close->click();
    QVERIFY(panel->isHidden());
    window.forumPanelAction()->trigger();
    QVERIFY(!panel->isHidden());
    // Shows, never toggles: a second time leaves it shown.
    window.forumPanelAction()->trigger();
    QVERIFY(!panel->isHidden());
}

namespace {

// Relative luminance of an sRGB colour, 0 for black and 1 for white. Each channel is made linear
// first, then weighted; the weights add up to 1, so a grey gets its channel's linear value: 57
// gives about 0.041.
double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

// The contrast of the lightest pixel of a rectangle against the given
// background, as readability guidelines count it.
double contrastIn(const QImage& image, const QRect& rect, QRgb background)
{
    // Looks for the lightest pixel because the menu has light text on a dark ground; the blended
    // edges of the letters are darker and would understate the contrast. An empty rectangle leaves
    // 0 here and thus a ratio no greater than 1.
    double lightest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            lightest = qMax(lightest, luminance(image.pixel(x, y)));
    return (lightest + 0.05) / (luminance(background) + 0.05);
}

} // namespace

void tst_MainWindow::userMenuIsReadable()
{
    // Without this flag the password row would not be offered, and there would be no row of its
    // own to measure.
    makeConfig({"F_USE_MOD_PWD"});
    KelvoAnalystUi_MainWindow window;
    window.initAfterLogin();
    QMenu* menu = window.userMenu();
    // popup() returns at once, unlike exec(), so the test can go on to grab the open menu.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu, kKelvoTestPatienceMs));
    const QRgb background = qRgb(57, 57, 57);
    for (QAction* row : {window.modPwdAction(), window.changeUserAction()}) {
        const QImage plain = menu->grab().toImage();
        const QRect rect = menu->actionGeometry(row);
        // One pixel in from the left edge lies clear of the text, so it shows the row's ground.
        // This has to match, as the contrast is computed against the assumed colour and not a
        // measured one.
        QCOMPARE(plain.pixel(rect.left() + 1, rect.center().y()), background);
        const double contrast = contrastIn(plain, rect, background);
        // 4.5 to 1 is the usual minimum for normal-sized text. Against grey 57 the lightest pixel
        // needs a luminance of about 0.36; pure white would reach roughly 11.5 to 1.
        QVERIFY2(contrast >= 4.5, qPrintable(row->text() + QStringLiteral(": %1 : 1").arg(contrast)));

        // The row under the pointer is highlighted.
        menu->setActiveAction(row);
        const QImage hovered = menu->grab().toImage();
        QCOMPARE(hovered.pixel(rect.left() + 1, rect.center().y()), qRgb(14, 73, 140));
        // Clears the highlight so that the next row's plain picture is taken with no row active.
        menu->setActiveAction(nullptr);
    }
    menu->hide();
}

void tst_MainWindow::userMenuAcrossLogins_data()
{
    // The flags say what the configuration offers, the two booleans which row a visitor or a user
    // then gets. Login and user change need no flag, so they have no column.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("registerForVisitor");
    QTest::addColumn<bool>("modPwdForUser");
    QTest::newRow("register and password change offered")
        << QStringList{"F_USE_REGISTER", "F_USE_MOD_PWD"} << true << true;
    QTest::newRow("neither offered") << QStringList() << false << false;
    QTest::newRow("password change only") << QStringList{"F_USE_MOD_PWD"} << false << true;
}

void tst_MainWindow::userMenuAcrossLogins()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, registerForVisitor);
    QFETCH(bool, modPwdForUser);
    makeConfig(flags);
    KelvoAnalystUi_MainWindow window;
    // Reads the four actions afresh on each call, in the order register, login, change password,
    // change user; the expected lists below use the same order.
    auto rows = [&window] {
        return QList<bool>{window.registerAction()->isVisible(), window.loginAction()->isVisible(),
                           window.modPwdAction()->isVisible(), window.changeUserAction()->isVisible()};
    };
    // Register and login are for visitors, password change and user change for users, so no action
    // is visible in both lists.
    const QList<bool> visitorRows{registerForVisitor, true, false, false};
    const QList<bool> userRows{false, false, modPwdForUser, true};

    // The same window goes visitor, user, visitor, user. Each direction is passed more than once,
    // so an action that was only ever hidden, or only ever shown, would be noticed.
    m_config->setFlag(F_VISITOR, true);
    window.initAfterLogin();
    QCOMPARE(rows(), visitorRows);
    m_config->setFlag(F_VISITOR, false);
    m_config->userName = QStringLiteral("u1");
    window.initAfterLogin();
    QCOMPARE(rows(), userRows);
    m_config->setFlag(F_VISITOR, true);
    window.initAfterLogin();
    QCOMPARE(rows(), visitorRows);
    m_config->setFlag(F_VISITOR, false);
    window.initAfterLogin();
    QCOMPARE(rows(), userRows);
}

void tst_MainWindow::secondInitAfterLoginDoublesNothing()
{
    // Turns on the menu rows, the forum panel and the web page together, so that each has its
    // chance to be built twice.
    makeConfig({"F_USE_REGISTER", "F_USE_MOD_PWD"}, "<forum/>", "http://127.0.0.1/news");
    KelvoAnalystUi_MainWindow window;
    window.initAfterLogin();
    // The baseline is taken after the first login, since that call may rightly add objects; only
    // the second one must add nothing.
    const int menuRows = window.userMenu()->actions().size();
    const int pages = window.form()->stack->count();
    const int titleItems = window.form()->horizontalLayout_2->count();
    // Counts all descendants, which also catches doubled objects that no menu, stack or layout
    // count would show.
    const int children = window.findChildren<QObject*>().size();
    window.initAfterLogin();
    QCOMPARE(window.userMenu()->actions().size(), menuRows);
    QCOMPARE(window.form()->stack->count(), pages);
    QCOMPARE(window.form()->horizontalLayout_2->count(), titleItems);
    QCOMPARE(window.findChildren<QObject*>().size(), children);
}

void tst_MainWindow::quotePageIsCurrentAfterLogin()
{
    makeConfig({}, QString(), "http://127.0.0.1/news");
    KelvoAnalystUi_MainWindow window;
    Ui_KelvoAnalystUi_MainWindow* ui = window.form();
    // Moves away from the trend page first, so that finding it current afterwards is the work of
    // initAfterLogin().
    ui->stack->setCurrentWidget(window.webView());
    window.initAfterLogin();
    QCOMPARE(ui->stack->currentWidget(), static_cast<QWidget*>(ui->trend));
    // Opening the page at login must not leave the window marked as busy with a function.
    QVERIFY(!window.isExecuting());
}

void tst_MainWindow::tradePanelVisibility()
{
    KelvoAnalystUi_MainWindow window;
    QCOMPARE(window.tradePanel(), window.form()->trade_container);
    QVERIFY(!window.tradePanelVisible());
    window.setTradePanelVisible(true);
    QVERIFY(window.tradePanelVisible());
    window.setTradePanelVisible(false);
    QVERIFY(!window.tradePanelVisible());
    // Showing and hiding the panel works without a trading plug-in; the interface stays null
    // throughout.
    QVERIFY(!window.tradeInterface());
}

void tst_MainWindow::quotesGreyWhileTheirLinkIsDown()
{
    KelvoAnalystUi_MainWindow window;
    QWidget* page = window.form()->trend;
    // The window is never shown, so no layout gives the page a size; it is set by hand to fit the
    // patch and the sampled point.
    page->resize(120, 80);
    // A red patch on the page stands for its prices.
    auto* patch = new QWidget(page);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, Qt::red);
    patch->setPalette(palette);
    patch->setGeometry(0, 0, 120, 80);
    // grab() renders the page even while it is hidden. The sampled point is the middle of the 120
    // by 80 page, well inside the patch.
    const auto colour = [page] { return page->grab().toImage().pixelColor(60, 40); };
    // Before any quote link is attached the page keeps its colours.
    QCOMPARE(colour(), QColor(Qt::red));

    // A new quote link: grey until it connects, live while connected, grey
    // again when it drops.
    LinkDouble link;
    window.attachLink(QStringLiteral("indicator_price"), QStringLiteral("报价网络"), &link);
    // Attaching is enough to turn the page grey, with no signal sent yet: a link counts as down
    // until it reports otherwise.
    QVERIFY(isGrey(colour()));
    emit link.signal_NetStateChanged(1);
    QCOMPARE(colour(), QColor(Qt::red));
    emit link.signal_NetStateChanged(0);
    QVERIFY(isGrey(colour()));

    // The chart-data link does not count; a later quote link replaces the
    // first, whose state no longer counts either.
    LinkDouble chart;
    window.attachLink(QStringLiteral("indicator_graph"), QStringLiteral("图形网络"), &chart);
    emit chart.signal_NetStateChanged(1);
    // The chart link is up while the quote link is still down, so the page would be red here if
    // any connected link were enough.
    QVERIFY(isGrey(colour()));
    LinkDouble second;
    window.attachLink(QStringLiteral("indicator_price"), QStringLiteral("报价网络"), &second);
    emit link.signal_NetStateChanged(1);
    // The replaced link reports a connection, but the second has not, so the page has to stay
    // grey.
    QVERIFY(isGrey(colour()));
    emit second.signal_NetStateChanged(1);
    QCOMPARE(colour(), QColor(Qt::red));
}

void tst_MainWindow::chartsOfEveryWindowAreSubscribed_data()
{
    // place tells the test where to put the second chart, counted whether its commodity is
    // expected in the result.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("counted");
    QTest::newRow("in the main window") << "main" << true;
    QTest::newRow("in a dialog of the main window") << "dialog" << true;
    QTest::newRow("in a window of its own") << "window" << true;
    QTest::newRow("a window itself") << "chart" << true;
    QTest::newRow("in a window not shown") << "hidden" << false;
    QTest::newRow("in a window minimised") << "minimised" << false;
}

void tst_MainWindow::chartsOfEveryWindowAreSubscribed()
{
    // The HK-stock subscription asks the main window for the commodities of
    // the charts on screen: a chart counts wherever it stands.
    QFETCH(QString, place);
    QFETCH(bool, counted);
    KelvoAnalystUi_MainWindow window;
    window.resize(800, 600);
    window.show();
    auto* inMain = new KelvoAnalystLua_GraphWidget(&window);
    // This chart is on screen in every row, so 5 is always expected; it shows that the search for
    // others does not lose those in the main window.
    inMain->setMerp(5);
    inMain->show();
    // Owns only windows without a parent; a chart or dialog below the main window is deleted by
    // that window.
    std::unique_ptr<QWidget> own;
    KelvoAnalystLua_GraphWidget* chart = nullptr;
    if (place == "main") {
        chart = new KelvoAnalystLua_GraphWidget(&window);
    } else if (place == "dialog") {
        auto* dialog = new QDialog(&window);
        chart = new KelvoAnalystLua_GraphWidget(dialog);
        dialog->show();
    } else if (place == "chart") {
        own.reset(new KelvoAnalystLua_GraphWidget);
        chart = static_cast<KelvoAnalystLua_GraphWidget*>(own.get());
    } else {
        own.reset(new QWidget);
        chart = new KelvoAnalystLua_GraphWidget(own.get());
    }
    chart->setMerp(7);
    // Set for the last four places only. In the hidden row nothing shows the window, so the chart
    // stays invisible in spite of its own show() call below.
    if (own) {
        own->resize(300, 200);
        // Qt still reports a minimised window as visible, so this row passes only if the window
        // state is considered as well.
        if (place == "minimised")
            own->showMinimized();
        else if (place != "hidden")
            own->show();
    }
    chart->show();
    // Charts are identified by the number given to setMerp(), and the result is a set, so the
    // order in which windows are searched does not matter.
    QCOMPARE(window.visibleChartMerps(), counted ? (QSet<int>{5, 7}) : QSet<int>{5});
}

// Supplies main() with a QApplication, which the widgets and the window property on qApp need. The
// moc output has to be included after it because the classes marked Q_OBJECT are defined in a
// source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
