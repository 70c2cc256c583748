#include "DemoProgram.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTest_XWindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

// The shipped program in process on a virtual X display of 1600 x 900 under
// a window manager (openbox), against the centre on free ports: the order
// and quick dialogs opened from the title bar's buttons and their question
// box, all clicked through the X server. The window manager's stacking says
// what the user sees on top; a window or box of the trading plug-in stays
// above the window it was opened from.
class tst_TradeWindowsOnX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tradeWindowsStayOverTheirWindow();
    void boxesOpenOverTheirWindow();

private:
    // A box seen over a window, both where the X server has them.
    struct BoxPlace
    {
        QString name;
        QString text;
        QRect box;
        QRect owner;
        bool ownedByIt = false;
    };
    // One step of a run: true once done; it may name a picture to take
    // before the next step.
    using Step = std::function<bool(QString* photo)>;
    using Check = void (tst_TradeWindowsOnX::*)(KelvoAnalystUi_MainWindow* window);
    // Logs in as the demo user, waits for the maximised window with its
    // trade panel shown and runs the checks in turn until one fails.
    void runChecks(const QList<Check>& checks);
    // Clicks the shown title-bar button of `func` through the X server and
    // tries the steps in turn every 50 ms, also inside the dialogs it
    // opens, until the last is done or the tests' patience runs out.
    void clickTitleButton(QWidget* window, int func, const QList<Step>& steps);
    // Clicks `button` through the X server and steps as above.
    void clickAndStep(QWidget* button, const QList<Step>& steps);
    static void photograph(const QString& name);
    void orderDialog(KelvoAnalystUi_MainWindow* window);
    void collapsedOrderDialogExpands(KelvoAnalystUi_MainWindow* window);
    void quickDialog(KelvoAnalystUi_MainWindow* window);
    // A holding's stop-loss window (a window without a dialog's modal
    // loop) and the box its change brings.
    void stopLossWindow(KelvoAnalystUi_MainWindow* window);
    // The holdings table on its tab, rows loaded.
    QTableWidget* holdings(KelvoAnalystUi_MainWindow* window);
    // Records the shown modal box, once the window manager manages it, as a
    // box over `owner` (with a picture); false until then.
    bool boxShown(const QString& name, QWidget* owner, QPointer<QWidget>* box, QString* photo);
    // A delivery's question over the main window, the delivery window's
    // answer over it, and the account's fall over the main window.
    void mainWindowBoxes(KelvoAnalystUi_MainWindow* window);
    // The order dialog's question and, its order unanswered, its no answer.
    void orderDialogBoxes(KelvoAnalystUi_MainWindow* window);
    // The login dialog's refusal, opened from the user menu.
    void loginDialogBox(KelvoAnalystUi_MainWindow* window);

    QTemporaryDir m_runtime;
    DemoProgram m_program;
    KelvoTest_MemoryKeyring m_keyring;
    QProcess m_windowManager;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    QList<BoxPlace> m_boxPlaces;
};

namespace {

const QString kPictures = QStringLiteral(KELVO_PICTURE_FOLDER "/tst_TradeWindowsOnX-");

quint64 xWindow(const QWidget* widget)
{
    return widget ? quint64(widget->winId()) : 0;
}

// A click through the X server on the middle of a widget.
bool clickOn(const QWidget* widget)
{
    return widget && KelvoTest_XWindows::click(widget->mapToGlobal(widget->rect().center()));
}

QString place(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The shown modal window of that object name, null when another is in use.
QWidget* modal(const char* objectName)
{
    QWidget* widget = QApplication::activeModalWidget();
    return widget && widget->isVisible() && widget->objectName() == QLatin1String(objectName) ? widget : nullptr;
}

// The window manager stacks `upper` above `lower`, both managed.
bool stackedAbove(const QWidget* upper, const QWidget* lower)
{
    const QList<quint64> stack = KelvoTest_XWindows::stacking();
    const int top = stack.indexOf(xWindow(upper));
    const int bottom = stack.indexOf(xWindow(lower));
    return top >= 0 && bottom >= 0 && top > bottom;
}

// The window manager has placed the window and the program knows where:
// managed, and where the program has it is where the X server has it (a
// window is framed at the screen's corner first, and the program hears of
// its place after the window manager placed it).
bool placed(const QWidget* window)
{
    return KelvoTest_XWindows::stackIndex(xWindow(window)) >= 0
        && window->geometry() == KelvoTest_XWindows::geometry(xWindow(window));
}

// Cancel where the box asks, else OK.
bool answerNo(QWidget* box)
{
    QPushButton* cancel = box->findChild<QPushButton*>(QStringLiteral("btn_cancel"));
    return clickOn(cancel->isVisible() ? cancel : box->findChild<QPushButton*>(QStringLiteral("btn_ok")));
}

bool centredOn(const QRect& inner, const QRect& outer)
{
    return (inner.center() - outer.center()).manhattanLength() <= 2;
}

// The column of holdings whose header reads `header`, -1 without one.
int columnOf(const QTableWidget* table, const QString& header)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c) && table->horizontalHeaderItem(c)->text() == header)
            return c;
    }
    return -1;
}

} // namespace

void tst_TradeWindowsOnX::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run on X (scripts/with-xvfb.sh)");
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    const QString managerFailure = KelvoTest_XWindows::startWindowManager(m_windowManager);
    QVERIFY2(managerFailure.isEmpty(), qPrintable("openbox did not take the display: " + managerFailure));
    m_program.start(QStringLiteral(KELVO_CONFIGS_XML));
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
}

void tst_TradeWindowsOnX::cleanupTestCase()
{
    m_windowManager.terminate();
    m_windowManager.waitForFinished(kKelvoTestPatienceMs);
}

void tst_TradeWindowsOnX::tradeWindowsStayOverTheirWindow()
{
    runChecks({&tst_TradeWindowsOnX::stopLossWindow, &tst_TradeWindowsOnX::orderDialog,
               &tst_TradeWindowsOnX::collapsedOrderDialogExpands, &tst_TradeWindowsOnX::quickDialog});
}

void tst_TradeWindowsOnX::runChecks(const QList<Check>& checks)
{
    DemoProgram::runAsDemoUser(
        [this, &checks](KelvoAnalystUi_MainWindow* window) {
            // However the checks end, the program's close question is
            // answered yes.
            const std::unique_ptr<void, std::function<void(void*)>> atEnd(
                this, [this](void*) { m_boxes.reset(new KelvoTest_MessageBoxRecorder(true)); });
            const QRect screen = window->screen()->availableGeometry();
            QVERIFY(QTest::qWaitFor([&] { return window->isMaximized() && screen.contains(window->frameGeometry()); },
                                    kKelvoTestPatienceMs));
            QWidget* panel = window->tradePanel();
            if (panel->isHidden())
                window->tradePanelAction()->trigger();
            QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, kKelvoTestPatienceMs));
            for (const Check check : checks) {
                (this->*check)(window);
                if (QTest::currentTestFailed())
                    return;
            }
        },
        kKelvoTestPatienceMs);
}

void tst_TradeWindowsOnX::photograph(const QString& name)
{
    KelvoTest_XWindows::run(QStringLiteral("import"), {"-window", "root", "png:" + kPictures + name + ".png"});
}

void tst_TradeWindowsOnX::clickTitleButton(QWidget* window, int func, const QList<Step>& steps)
{
    QPushButton* button = nullptr;
    for (QPushButton* each : window->findChildren<QPushButton*>()) {
        if (each->isVisible() && each->property("func").toInt() == func)
            button = each;
    }
    QVERIFY2(button, qPrintable(QString::number(func)));
    clickAndStep(button, steps);
}

void tst_TradeWindowsOnX::clickAndStep(QWidget* button, const QList<Step>& steps)
{
    int next = 0;
    bool outOfTime = false;
    QString photo;
    QTimer probe;
    QElapsedTimer running;
    running.start();
    connect(&probe, &QTimer::timeout, [&] {
        // Out of time: the windows still open close, so that the modal loops
        // they run end and the wait below sees the step that was not done.
        if (running.elapsed() > kKelvoTestPatienceMs) {
            if (next < steps.size() && !outOfTime)
                photograph(QStringLiteral("step-%1-not-done").arg(next));
            outOfTime = true;
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
            return;
        }
        // A picture asked for at the last tick, now that what it shows has
        // painted.
        if (!photo.isEmpty()) {
            photograph(photo);
            photo.clear();
        } else if (next < steps.size() && steps.at(next)(&photo)) {
            ++next;
        }
    });
    probe.start(50);
    QVERIFY(clickOn(button));
    QVERIFY2(QTest::qWaitFor([&] { return next == steps.size() || outOfTime; }, 2 * kKelvoTestPatienceMs)
                 && next == steps.size(),
             qPrintable(QStringLiteral("step %1 was not done").arg(next)));
    // The dialog has gone again.
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, kKelvoTestPatienceMs));
}

void tst_TradeWindowsOnX::orderDialog(KelvoAnalystUi_MainWindow* window)
{
    // The order dialog over the main window, centred on it; its question
    // box over the dialog while the dialog stays over the main window.
    QWidget* dialog = nullptr;
    QString title;
    QRect frame;
    bool boxOnTop = false;
    bool dialogStays = false;
    QCheckBox* remembered = nullptr;
    clickTitleButton(
        window, FUNC_TRADE,
        {[&](QString* photo) {
             dialog = modal("QPeltClient_TradeWindow");
             if (!dialog || !placed(dialog) || !stackedAbove(dialog, window))
                 return false;
             title = KelvoTest_XWindows::title(xWindow(dialog));
             frame = dialog->frameGeometry();
             *photo = QStringLiteral("order");
             return true;
         },
         [&](QString*) { return clickOn(dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton"))); },
         [&](QString* photo) {
             QWidget* box = modal("KelvoAnalystUi_MessageBox");
             if (!box || KelvoTest_XWindows::stackIndex(xWindow(box)) < 0)
                 return false;
             boxOnTop = stackedAbove(box, dialog) && stackedAbove(dialog, window);
             *photo = QStringLiteral("order-question");
             return true;
         },
         [&](QString*) { return answerNo(QApplication::activeModalWidget()); },
         [&](QString*) {
             if (!modal("QPeltClient_TradeWindow"))
                 return false;
             dialogStays = stackedAbove(dialog, window);
             // Later order dialogs open collapsed.
             remembered = dialog->findChild<QCheckBox*>(QStringLiteral("checkBox_DefaultFlag"));
             return clickOn(remembered);
         },
         [&](QString*) {
             return !remembered->isChecked() && clickOn(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
         }});
    QVERIFY2(dialog, "no order dialog came over the main window");
    QVERIFY2(boxOnTop, "the question did not stay over the dialog over the main window");
    QVERIFY2(dialogStays, "the dialog went behind the main window");
    QCOMPARE(title, QStringLiteral("交易区"));
    QVERIFY2(centredOn(frame, window->frameGeometry()), qPrintable(place(frame)));
}

void tst_TradeWindowsOnX::collapsedOrderDialogExpands(KelvoAnalystUi_MainWindow* window)
{
    // Opened collapsed in the middle, then expanded: all of it on the
    // screen, its close button included.
    const QRect screen = window->screen()->availableGeometry();
    QPointer<QWidget> dialog;
    QRect collapsed;
    QRect expanded;
    QRect closeButton;
    QCheckBox* remembered = nullptr;
    clickTitleButton(
        window, FUNC_TRADE,
        {[&](QString*) {
             dialog = modal("QPeltClient_TradeWindow");
             if (!dialog || !placed(dialog) || !stackedAbove(dialog, window))
                 return false;
             collapsed = dialog->frameGeometry();
             return clickOn(dialog->findChild<QPushButton*>(QStringLiteral("Btn_Expand")));
         },
         [&](QString* photo) {
             if (!dialog || dialog->width() <= collapsed.width() || !placed(dialog))
                 return false;
             expanded = dialog->frameGeometry();
             const QWidget* close = dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn"));
             closeButton = QRect(close->mapToGlobal(QPoint(0, 0)), close->size());
             *photo = QStringLiteral("order-expanded");
             return true;
         },
         // Checked again, for the dialogs that follow.
         [&](QString*) {
             remembered = dialog->findChild<QCheckBox*>(QStringLiteral("checkBox_DefaultFlag"));
             return clickOn(remembered);
         },
         [&](QString*) {
             return remembered->isChecked() && clickOn(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
         }});
    QVERIFY2(centredOn(collapsed, window->frameGeometry()), qPrintable(place(collapsed)));
    QVERIFY2(screen.contains(expanded), qPrintable(place(expanded) + " on " + place(screen)));
    QVERIFY2(screen.contains(closeButton), qPrintable(place(closeButton)));
}

void tst_TradeWindowsOnX::quickDialog(KelvoAnalystUi_MainWindow* window)
{
    // The quick dialog and its contract, which comes before the question:
    // declined, no order goes out.
    QWidget* dialog = nullptr;
    QString title;
    QRect frame;
    bool contractOnTop = false;
    clickTitleButton(
        window, FUNC_QUICK_TRADE,
        {[&](QString* photo) {
             dialog = modal("QPeltClient_QuickTradeWindow");
             if (!dialog || !placed(dialog) || !stackedAbove(dialog, window))
                 return false;
             title = KelvoTest_XWindows::title(xWindow(dialog));
             frame = dialog->frameGeometry();
             *photo = QStringLiteral("quick");
             return true;
         },
         [&](QString*) { return clickOn(dialog->findChild<QPushButton*>(QStringLiteral("mBtnBuy"))); },
         [&](QString* photo) {
             QWidget* contract = modal("QPeltClient_IndentureDialog");
             if (!contract || KelvoTest_XWindows::stackIndex(xWindow(contract)) < 0)
                 return false;
             contractOnTop = stackedAbove(contract, dialog) && stackedAbove(dialog, window);
             *photo = QStringLiteral("quick-contract");
             return true;
         },
         [&](QString*) {
             return clickOn(QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("pushButton_2")));
         },
         [&](QString*) {
             return modal("QPeltClient_QuickTradeWindow")
                 && clickOn(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
         }});
    QVERIFY2(dialog, "no quick dialog came over the main window");
    QVERIFY2(contractOnTop, "the contract did not stay over the quick dialog over the main window");
    QCOMPARE(title, QStringLiteral("快速交易"));
    QVERIFY2(centredOn(frame, window->frameGeometry()), qPrintable(place(frame)));
}

QTableWidget* tst_TradeWindowsOnX::holdings(KelvoAnalystUi_MainWindow* window)
{
    QWidget* panel = window->tradePanel();
    QTabWidget* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QTableWidget* table = panel->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    if (!tabs || !table)
        return nullptr;
    const int page = tabs->indexOf(panel->findChild<QWidget*>(QStringLiteral("m_positionTabWidget")));
    // The pointer is brought where the layout has the tab now, again
    // whenever the layout moves it, and clicks there once the window system
    // has it over the tab bar, so that the click goes there.
    QTabBar* bar = tabs->tabBar();
    QPoint aimed;
    bool clicked = false;
    if (!QTest::qWaitFor(
            [&] {
                if (tabs->currentIndex() == page)
                    return true;
                const QPoint tab = bar->mapToGlobal(bar->tabRect(page).center());
                if (tab != aimed) {
                    aimed = tab;
                    clicked = false;
                    static_cast<void>(KelvoTest_XWindows::movePointer(aimed));
                } else if (!clicked && bar->underMouse()) {
                    clicked = KelvoTest_XWindows::click(aimed);
                }
                return false;
            },
            kKelvoTestPatienceMs))
        return nullptr;
    if (!QTest::qWaitFor([&] { return table->isVisible() && table->rowCount() > 0; }, kKelvoTestPatienceMs))
        return nullptr;
    return table;
}

void tst_TradeWindowsOnX::stopLossWindow(KelvoAnalystUi_MainWindow* window)
{
    QTableWidget* holdings = this->holdings(window);
    QVERIFY2(holdings, "no holdings shown");
    const int column = columnOf(holdings, QStringLiteral("预约保价"));
    QVERIFY(column >= 0);
    holdings->scrollTo(holdings->model()->index(0, column));
    photograph(QStringLiteral("holdings"));

    QWidget* stopLoss = nullptr;
    QPointer<QWidget> box;
    bool windowOnTop = false;
    bool boxOnTop = false;
    QRect frame;
    QRect boxFrame;
    QRect answered;
    clickAndStep(holdings->cellWidget(0, column),
                 {[&](QString* photo) {
                      stopLoss = modal("QPeltClient_ChangePositionPrice");
                      if (!stopLoss || !placed(stopLoss))
                          return false;
                      windowOnTop = stackedAbove(stopLoss, window);
                      frame = stopLoss->frameGeometry();
                      *photo = QStringLiteral("stop-loss");
                      return true;
                  },
                  [&](QString*) {
                      // A price far above a buy's current one: refused.
                      stopLoss->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"))->setText("99999");
                      return clickOn(stopLoss->findChild<QPushButton*>(QStringLiteral("m_changePushButton")));
                  },
                  // The refusal of the price.
                  [&](QString* photo) {
                      box = modal("KelvoAnalystUi_MessageBox");
                      if (!box || KelvoTest_XWindows::stackIndex(xWindow(box)) < 0)
                          return false;
                      boxOnTop = stackedAbove(box, stopLoss) && stackedAbove(stopLoss, window);
                      boxFrame = KelvoTest_XWindows::geometry(xWindow(box));
                      answered = KelvoTest_XWindows::geometry(xWindow(stopLoss));
                      *photo = QStringLiteral("stop-loss-box");
                      return true;
                  },
                  [&](QString*) { return box && answerNo(box); },
                  [&](QString*) {
                      if (modal("KelvoAnalystUi_MessageBox"))
                          return false;
                      QWidget* still = modal("QPeltClient_ChangePositionPrice");
                      return !still || clickOn(still->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")));
                  }});
    QVERIFY2(windowOnTop, "the stop-loss window did not come over the main window");
    QVERIFY2(boxOnTop, "the box did not stay over the stop-loss window over the main window");
    QVERIFY2(centredOn(boxFrame, answered), qPrintable(place(boxFrame) + " over " + place(answered)));
    QVERIFY2(centredOn(frame, window->frameGeometry()), qPrintable(place(frame)));
}

void tst_TradeWindowsOnX::boxesOpenOverTheirWindow()
{
    // The boxes are the program's own, not a recorder's.
    m_boxes.reset();
    m_boxPlaces.clear();
    runChecks({&tst_TradeWindowsOnX::mainWindowBoxes, &tst_TradeWindowsOnX::orderDialogBoxes,
               &tst_TradeWindowsOnX::loginDialogBox});
    if (QTest::currentTestFailed())
        return;
    const QStringList expected{QStringLiteral("a delivery's question over the main window"),
                               QStringLiteral("交割成功 over the delivery window"),
                               QStringLiteral("保价已成功 over the main window"),
                               QStringLiteral("the order dialog's question"),
                               QStringLiteral("the order dialog's no answer"),
                               QStringLiteral("登录失败 over the login dialog")};
    QStringList seen;
    for (const BoxPlace& place : qAsConst(m_boxPlaces)) {
        seen << place.name;
        const QString where
            = place.name + ": \"" + place.text + "\" at " + ::place(place.box) + " over " + ::place(place.owner);
        QVERIFY2(place.ownedByIt, qPrintable(where + ", owned by another window"));
        QVERIFY2(centredOn(place.box, place.owner), qPrintable(where));
        if (place.name.startsWith(QLatin1String("交割成功")) || place.name.startsWith(QLatin1String("保价已成功")))
            QVERIFY2(place.text.contains(place.name.section(QLatin1Char(' '), 0, 0)), qPrintable(where));
        if (place.name == QLatin1String("the order dialog's no answer"))
            QVERIFY2(place.text.contains(QStringLiteral("没有收到服务器回应")), qPrintable(where));
        // The order told that no answer came is not told of again.
        QVERIFY2(!place.text.contains(QStringLiteral("交易连接已断开重连")), qPrintable(where));
    }
    QCOMPARE(seen, expected);
}

bool tst_TradeWindowsOnX::boxShown(const QString& name, QWidget* owner, QPointer<QWidget>* shown, QString* photo)
{
    QWidget* box = modal("KelvoAnalystUi_MessageBox");
    if (!box || !owner || KelvoTest_XWindows::stackIndex(xWindow(box)) < 0)
        return false;
    const QWidget* parent = box->parentWidget();
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("label"));
    m_boxPlaces.append({name, label ? label->text() : QString(), KelvoTest_XWindows::geometry(xWindow(box)),
                        KelvoTest_XWindows::geometry(xWindow(owner)), parent && parent->window() == owner});
    *shown = box;
    *photo = QStringLiteral("box-%1").arg(m_boxPlaces.size());
    return true;
}

void tst_TradeWindowsOnX::mainWindowBoxes(KelvoAnalystUi_MainWindow* window)
{
    QPointer<QWidget> box;
    QTableWidget* holdings = this->holdings(window);
    QVERIFY2(holdings, "no holdings shown");
    const int column = columnOf(holdings, QStringLiteral("申请提前交割"));
    QVERIFY(column >= 0);
    holdings->scrollTo(holdings->model()->index(0, column));
    QPointer<QWidget> delivery;
    QPointer<QWidget> delivered;
    clickAndStep(holdings->cellWidget(0, column),
                 {[&](QString* photo) {
                      return boxShown(QStringLiteral("a delivery's question over the main window"), window, &box,
                                      photo);
                  },
                  [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); },
                  [&](QString*) {
                      delivery = modal("QPeltClient_MerpDeliverWindow");
                      return delivery && KelvoTest_XWindows::stackIndex(xWindow(delivery)) >= 0
                          && clickOn(delivery->findChild<QPushButton*>(QStringLiteral("m_deliverPushButton")));
                  },
                  [&](QString* photo) {
                      if (!boxShown(QStringLiteral("交割成功 over the delivery window"), delivery, &box, photo))
                          return false;
                      delivered = box;
                      return true;
                  },
                  [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); },
                  // The account asked for again holds less: said once the
                  // delivery window has gone.
                  [&](QString* photo) {
                      return !delivered && !delivery
                          && boxShown(QStringLiteral("保价已成功 over the main window"), window, &box, photo);
                  },
                  [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); }});
}

void tst_TradeWindowsOnX::orderDialogBoxes(KelvoAnalystUi_MainWindow* window)
{
    // The order is carried out, its answer held (and, one connection
    // answering in order, the account's asked for after it): the dialog's
    // wait runs out, and the order still awaits its answer when the next
    // login ends its connection.
    m_program.centre->holdAnswers({QStringLiteral("add_order")});
    const std::unique_ptr<void, std::function<void(void*)>> answersAgain(
        this, [this](void*) { m_program.centre->holdAnswers({}); });
    QWidget* dialog = nullptr;
    QPointer<QWidget> box;
    QPointer<QWidget> question;
    QPushButton* buy = nullptr;
    QElapsedTimer signing;
    clickTitleButton(
        window, FUNC_TRADE,
        {[&](QString*) {
             dialog = modal("QPeltClient_TradeWindow");
             if (!dialog || KelvoTest_XWindows::stackIndex(xWindow(dialog)) < 0)
                 return false;
             buy = dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton"));
             return buy->isVisible() || clickOn(dialog->findChild<QPushButton*>(QStringLiteral("Btn_Expand")));
         },
         [&](QString*) {
             if (!buy->isVisible() || !buy->isEnabled())
                 return false;
             // A buy below the market, which no offer meets while the quote
             // walks: the order goes out.
             auto* sync = dialog->findChild<QCheckBox*>(QStringLiteral("m_synCheckBox"));
             if (sync->isChecked())
                 QTest::mouseClick(sync, Qt::LeftButton, Qt::NoModifier, QPoint(4, sync->height() / 2));
             auto* price = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("m_buyPriceDoubleSpinBox"));
             price->selectAll();
             QTest::keyClicks(price, QString::number(price->value() * 0.98, 'f', price->decimals()));
             return !sync->isChecked() && clickOn(buy);
         },
         [&](QString* photo) {
             if (!boxShown(QStringLiteral("the order dialog's question"), dialog, &box, photo))
                 return false;
             question = box;
             return true;
         },
         [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); },
         // A contract signed first, where the build asks for one; the no
         // answer once the question has gone.
         [&](QString* photo) {
             if (question)
                 return false;
             if (QWidget* contract = modal("QPeltClient_IndentureDialog")) {
                 // 确定 once the page has loaded and the dialog is mapped;
                 // again a second later should the dialog still be there.
                 auto* sign = contract->findChild<QPushButton*>(QStringLiteral("pushButton"));
                 if (sign->isEnabled() && KelvoTest_XWindows::stackIndex(xWindow(contract)) >= 0
                     && (!signing.isValid() || signing.elapsed() > 1000)) {
                     signing.start();
                     clickOn(sign);
                 }
                 return false;
             }
             return boxShown(QStringLiteral("the order dialog's no answer"), dialog, &box, photo);
         },
         [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); },
         [&](QString*) {
             return modal("QPeltClient_TradeWindow")
                 && clickOn(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
         }});
}

void tst_TradeWindowsOnX::loginDialogBox(KelvoAnalystUi_MainWindow* window)
{
    QMenu* menu = window->userMenu();
    KelvoAnalystUi_Login* login = nullptr;
    QPointer<QWidget> box;
    // Once the dialog has the focus: the name, the password and Enter.
    const auto typeLogin = [&](const QString& password) {
        if (!login->isActiveWindow()) {
            login->activateWindow();
            return false;
        }
        login->form()->UserNameEdit->setText(QStringLiteral("demo"));
        login->form()->UserPwdEdit->setText(password);
        // Pressed from the event loop, not inside the step: a box the press
        // opens runs its own loop, which must not hold up the steps.
        QTimer::singleShot(0, login, [login] { QTest::keyClick(login, Qt::Key_Enter, Qt::KeypadModifier); });
        return true;
    };
    clickAndStep(
        window->form()->btn_sysmenu,
        {[&](QString*) {
             return menu->isVisible()
                 && KelvoTest_XWindows::click(
                        menu->mapToGlobal(menu->actionGeometry(window->changeUserAction()).center()));
         },
         [&](QString*) {
             login = KelvoAnalystUi_Login::instance();
             return login && login->isVisible() && KelvoTest_XWindows::stackIndex(xWindow(login)) >= 0
                 && typeLogin(QStringLiteral("not-the-password"));
         },
         // The order left unanswered above was told so once: its
         // connection's end with the new login tells nothing more, and the
         // refusal is the next box.
         [&](QString* photo) { return boxShown(QStringLiteral("登录失败 over the login dialog"), login, &box, photo); },
         [&](QString*) { return box && clickOn(box->findChild<QPushButton*>(QStringLiteral("btn_ok"))); },
         // Logged in again, as demo.
         [&](QString*) {
             return !modal("KelvoAnalystUi_MessageBox") && login->form()->UserLoginBtn->isEnabled()
                 && typeLogin(QStringLiteral("demo123"));
         },
         [&](QString*) { return !KelvoAnalystUi_Login::instance(); }});
}

QTEST_MAIN(tst_TradeWindowsOnX)
#include "tst_TradeWindowsOnX.moc"
