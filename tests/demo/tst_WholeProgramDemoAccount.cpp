/*
 * The one test slot runs the program's own event loop and works on it from callbacks: a login
 * driver handles the login dialog, and a polling timer takes over once the main window stands
 * alone. The steps depend on their order, since the account and password read from the login form
 * are kept in members, the password serves as the old one when it is changed, and both are looked
 * for in the recorded message boxes at the end. The timer's callback finally closes the main
 * window, which lets the run return and the closing checks be made.
 */
#include "DemoProgram.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

// The shipped program in process with a "jx" copy of the build's
// configuration, against the centre on free ports: a demo account is
// applied for from the login dialog and logs in, a right click on a
// holding closes it in a batch, the account changes its password, and the
// commodity class window lists the centre's merchandise. The plug-in's
// windows are found by their names (its classes live in the plug-in).
class tst_WholeProgramDemoAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applyLogInCloseChangePassword();

private:
    static QWidget* topLevel(const char* objectName);
    static int columnOf(const QTableWidget* table, const QString& header);
    void applyForAnAccount(KelvoAnalystUi_Login* dialog);
    void closeInABatch(KelvoAnalystUi_MainWindow* window);
    void changePassword(KelvoAnalystUi_MainWindow* window);
    void checkClassWindow(KelvoAnalystUi_MainWindow* window);

    // Both directories are deleted with the test object. They are declared before m_program, so
    // they are destroyed after it and outlast the program that uses them.
    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    DemoProgram m_program;
    KelvoTest_MemoryKeyring m_keyring;
    // Filled from the login form by applyForAnAccount. m_password keeps the first password even
    // after changePassword, because the recorded text of the new account's box is compared with
    // it.
    QString m_account;
    QString m_password;
};

void tst_WholeProgramDemoAccount::initTestCase()
{
    // Set before the program starts, so that its code already finds the private directory in the
    // environment.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    const QString path = configsOfCompany(QStringLiteral(KELVO_CONFIGS_XML), QStringLiteral("jx"), m_folder);
    // A failure here ends initTestCase, and Qt Test then skips the test slot.
    QVERIFY(!path.isEmpty());
    m_program.start(path);
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
}

// Hidden windows are passed over, so null means "not on screen" and not "deleted". The waits for a
// form to go away rely on this.
QWidget* tst_WholeProgramDemoAccount::topLevel(const char* objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Looks a column up by its header text, so the test does not depend on column order; -1 means no
// such header. A column without a header item is skipped, as QTableWidget returns null for it.
int tst_WholeProgramDemoAccount::columnOf(const QTableWidget* table, const QString& header)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column) && table->horizontalHeaderItem(column)->text() == header)
            return column;
    }
    return -1;
}

void tst_WholeProgramDemoAccount::applyForAnAccount(KelvoAnalystUi_Login* dialog)
{
    Ui_KelvoAnalystUi_Login* form = dialog->form();
    QTest::mouseClick(form->RegisterIdBtn, Qt::LeftButton);
    QWidget* apply = nullptr;
    // The lambda stores what it finds, so apply is set as soon as the wait succeeds.
    QVERIFY(QTest::qWaitFor([&] { return (apply = topLevel("QPeltClient_SimulantApplyWindow")) != nullptr; },
                            kKelvoTestPatienceMs));
    // Pairs of a line edit's object name and the text for it. A name the form lacks fails the test
    // in the loop below, before the null pointer is used.
    const QList<QPair<const char*, QString>> fields{{"m_userNameLineEdit", QStringLiteral("王小明")},
                                                    {"m_phoneLineEdit", QStringLiteral("13912345678")},
                                                    {"m_IDNOLineEdit", QStringLiteral("110101199001011234")},
                                                    {"m_faxLineEdit", QStringLiteral("010-6000000")},
                                                    {"m_postalcodeLineEdit", QStringLiteral("100000")},
                                                    {"m_addrLineEdit", QStringLiteral("北京市东城区1号")},
                                                    {"m_mailLineEdit", QStringLiteral("wang@example.com")}};
    for (const auto& field : fields) {
        QLineEdit* edit = apply->findChild<QLineEdit*>(QLatin1String(field.first));
        QVERIFY(edit);
        edit->setText(field.second);
    }
    apply->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramDemoAccount-apply.png"));
    QTest::mouseClick(apply->findChild<QPushButton*>(QStringLiteral("m_applyPushButton")), Qt::LeftButton);
    // The new account reaches the login fields and the form goes.
    QVERIFY(QTest::qWaitFor([&] { return form->UserNameEdit->text().startsWith(QLatin1String("moni")); },
                            kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([] { return !topLevel("QPeltClient_SimulantApplyWindow"); }, kKelvoTestPatienceMs));
    // The test does not choose these values, so they are taken over once the program has put them
    // into the login fields, and before the login click.
    m_account = form->UserNameEdit->text();
    m_password = form->UserPwdEdit->text();
    QCOMPARE(m_password.size(), 6);
    QTest::mouseClick(form->UserLoginBtn, Qt::LeftButton);
}

// The menu and the batch dialog are handled by callbacks that must be in place before the right
// click. When the mouse calls return, both have been worked through, which is why their results
// are compared without another wait.
void tst_WholeProgramDemoAccount::closeInABatch(KelvoAnalystUi_MainWindow* window)
{
    QWidget* panel = window->tradePanel();
    // The panel may already be shown; the action is then left alone.
    if (panel->isHidden())
        window->tradePanelAction()->trigger();
    QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, kKelvoTestPatienceMs));
    QTableWidget* ordinary = panel->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QTabWidget* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(ordinary && tabs);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("未保价订单"));
    QVERIFY(QTest::qWaitFor([&] { return ordinary->isVisible(); }, kKelvoTestPatienceMs));
    // The seed of the new account: AG, AL, CF and CU held ordinary.
    QVERIFY(QTest::qWaitFor([&] { return ordinary->rowCount() == 4; }, kKelvoTestPatienceMs));
    const int codes = columnOf(ordinary, QStringLiteral("分类码"));
    const int prices = columnOf(ordinary, QStringLiteral("现价"));
    int row = -1;
    for (int r = 0; r < ordinary->rowCount(); ++r) {
        if (ordinary->item(r, codes)->text() == QLatin1String("AG"))
            row = r;
    }
    QVERIFY(row >= 0);
    // A quote of AG has come.
    QVERIFY(QTest::qWaitFor([&] { return ordinary->item(row, prices)->text().toDouble() > 0; }, kKelvoTestPatienceMs));

    QStringList entries;
    KelvoTest_MenuWatch::whenOpens(window, [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            entries << action->text();
        // Return triggers the active entry, so the first one is made active beforehand. value(0)
        // gives null on an empty menu where an index would assert.
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QString status;
    QStringList listed;
    // While the modal dialog is open this function cannot go on, so a timer looks for the dialog
    // from inside its event loop. The connection refers to locals and ends with this local timer.
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("QPeltClient_BatCloseOutWindow"))
            return;
        // Stopped first, because the waits below process events and another timeout would enter
        // this handler again for the same dialog.
        driver.stop();
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        QLabel* price = dialog->findChild<QLabel*>(QStringLiteral("Label_EqOderBuy"));
        // Columns 1 to 3 are joined with blanks, giving for instance "白银 3 买" for the AG row.
        for (int r = 0; r < table->rowCount(); ++r)
            listed << table->item(r, 1)->text() + " " + table->item(r, 2)->text() + " " + table->item(r, 3)->text();
        QVERIFY(QTest::qWaitFor([&] { return price->text().toDouble() > 0; }, kKelvoTestPatienceMs));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder")), Qt::LeftButton);
        // The outcome of the wait is dropped on purpose: a failing QVERIFY would leave the lambda
        // before the dialog is closed. The text reached is stored instead and compared after the
        // click has returned.
        static_cast<void>(QTest::qWaitFor([&] { return table->item(0, 6)->text() == QStringLiteral("下单成功"); },
                                          kKelvoTestPatienceMs));
        status = table->item(0, 6)->text();
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramDemoAccount-batch.png"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    driver.start(20);
    // The seeded rows come in any order, and AG's may lie below the table's
    // shown part: it is scrolled to the top, where a click lands.
    ordinary->scrollToItem(ordinary->item(row, codes), QAbstractItemView::PositionAtTop);
    // Measured anew at each poll, as the layout may still be moving; the rectangle that passes is
    // the one clicked.
    QRect cell;
    QVERIFY(QTest::qWaitFor(
        [&] {
            cell = ordinary->visualItemRect(ordinary->item(row, codes));
            return ordinary->viewport()->visibleRegion().contains(cell.center());
        },
        kKelvoTestPatienceMs));
    // The cell's rectangle is in viewport coordinates, while the events below go to the window and
    // need its coordinates.
    const QPoint at = ordinary->viewport()->mapTo(window, cell.center());
    QVERIFY2(window->windowHandle()->geometry().contains(window->windowHandle()->mapToGlobal(at)),
             qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
    // Sent to the QWindow and not to the widget, so that Qt delivers it like real input and
    // creates the context menu event itself. A mouse event sent straight to a widget brings no
    // such event.
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(entries, QStringList{QStringLiteral("批量平仓")});
    QCOMPARE(listed, QStringList{QStringLiteral("白银 3 买")});
    QCOMPARE(status, QStringLiteral("下单成功"));
    // The position is gone from the holdings.
    QVERIFY(QTest::qWaitFor([&] { return ordinary->rowCount() == 3; }, kKelvoTestPatienceMs));
    // The count alone would also fit if another holding had gone.
    for (int r = 0; r < ordinary->rowCount(); ++r)
        QVERIFY(ordinary->item(r, codes)->text() != QLatin1String("AG"));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramDemoAccount-closed.png"));
}

void tst_WholeProgramDemoAccount::changePassword(KelvoAnalystUi_MainWindow* window)
{
    QAction* modify = nullptr;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("修改密码"))
            modify = action;
    }
    QVERIFY(modify);
    modify->trigger();
    QWidget* form = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (form = topLevel("QPeltClient_ChangePasswordWindow")) != nullptr; },
                            kKelvoTestPatienceMs));
    // The old password is the one the centre issued with the account.
    form->findChild<QLineEdit*>(QStringLiteral("m_olePasswordLineEdit"))->setText(m_password);
    form->findChild<QLineEdit*>(QStringLiteral("m_newPasswordLineEdit1"))->setText(QStringLiteral("neu-pw1"));
    form->findChild<QLineEdit*>(QStringLiteral("m_newPasswordLineEdit"))->setText(QStringLiteral("neu-pw1"));
    form->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramDemoAccount-password.png"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("m_changePasswordPushButton")), Qt::LeftButton);
    // The form's going shows only that it closed; the success message is checked among the
    // recorded boxes at the end.
    QVERIFY(QTest::qWaitFor([] { return !topLevel("QPeltClient_ChangePasswordWindow"); }, kKelvoTestPatienceMs));
}

void tst_WholeProgramDemoAccount::checkClassWindow(KelvoAnalystUi_MainWindow* window)
{
    window->execFunc(FUNC_MERP_CLASS, QString());
    // Read straight after execFunc, so the class page must be the current one by the time that
    // call returns.
    QWidget* page = window->form()->stack->currentWidget();
    QTableWidget* table = page->findChild<QTableWidget*>(QStringLiteral("m_MerpClassTableWidget"));
    QVERIFY(table);
    QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 10; }, kKelvoTestPatienceMs));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("白银标准品"));
    QVERIFY(!table->item(0, 3)->text().isEmpty());
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramDemoAccount-class.png"));
}

void tst_WholeProgramDemoAccount::applyLogInCloseChangePassword()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    KelvoTest_LoginDriver driver({[this](KelvoAnalystUi_Login* dialog) { applyForAnAccount(dialog); }});
    // Keeps the steps from running twice and shows after the run that they were reached at all.
    bool checked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        // Waits until the login dialog is gone and no modal dialog covers the main window.
        if (checked || !window || !window->isVisible() || KelvoAnalystUi_Login::instance()
            || QApplication::activeModalWidget())
            return;
        // Set and stopped before the steps, since their waits process events and could let this
        // handler in again.
        checked = true;
        probe.stop();
        closeInABatch(window);
        // A failing QVERIFY returns only from its own helper, so the failure is asked for before
        // the next step.
        if (!QTest::currentTestFailed())
            changePassword(window);
        if (!QTest::currentTestFailed())
            checkClassWindow(window);
        // Reached after a failed step too, as the program would otherwise keep running.
        window->form()->btn_close->click();
    });
    QCOMPARE(DemoProgram::run(probe, kKelvoTestPatienceMs), 0);
    QCOMPARE(driver.done(), 1);
    QVERIFY(checked);
    QVERIFY(m_account.startsWith(QLatin1String("moni")));
    // The whole list is compared, so a missing, additional or misplaced box fails as well. The
    // two-argument arg() fills both places at once, so a percent sign in the account is not taken
    // for a place marker.
    QCOMPARE(boxes.texts(),
             (QStringList{QStringLiteral("新开帐户\r\n用户名：%1\r\n密码：%2\r\n此帐户为模拟帐户请在登录界面选择模拟服务器登录")
                              .arg(m_account, m_password),
                          QStringLiteral("密码修改完成"), QStringLiteral("是否确定退出？")}));
}

QTEST_MAIN(tst_WholeProgramDemoAccount)
#include "tst_WholeProgramDemoAccount.moc"
