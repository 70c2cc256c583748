#pragma once

#include "DemoProgram.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class KelvoAnalystUi_MainWindow;
class KelvoTest_MessageBoxRecorder;
class QAbstractButton;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The ground of the tests of the shipped program in process with a "jx"
// copy of the build's configuration, against the centre on free ports,
// logged in as the demonstration user: the trade panel read as tables, the
// centre's ledger read as records, and the two compared, every price and
// money figure at the commodity's decimals. The plug-in's windows are found
// by their names (its classes live in the plug-in).
class LedgerProgramTest : public QObject
{
protected:
    // A table of the trade panel read as rows keyed by their id column,
    // each row its cells under the headers asked for.
    using Rows = QMap<QString, QStringList>;

    // Starts the centre for the "jx" configuration and finds the demo user.
    void startCentre();
    // The trade panel shown and its tables found, the prices held, the
    // windows agreeing with the ledger.
    void openPanel(KelvoAnalystUi_MainWindow* window);
    // Logs in as the demo user, opens the panel and runs `act` with the
    // program's boxes recorded; the window's picture is kept as `picture`.
    void actWithTheBoxesRecorded(const std::function<void(KelvoAnalystUi_MainWindow*)>& act, const QString& picture,
                                 int timeoutMs);
    // The plug-in's session object (its class lives in the plug-in).
    QObject* tradeSession() const;
    // Types an order of quantity at price into the buy side of the order
    // dialog, the price sync off, and presses 买入.
    void typeBuy(QWidget* dialog, double price, int quantity);
    // The name of code's commodity at the centre.
    static QString commodityName(const QString& code);
    // Opens the batch close-out of code's holdings from the row's context
    // menu and runs act in it while it is shown.
    void inBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code,
                         const std::function<void(QWidget* dialog)>& act);
    // Opens it: returns once it has closed.
    void openBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code);
    // The load_userinfo requests of every connection so far.
    int accountLoads();
    // The session's bound for the requests sent from now on: its own, or
    // a short one for a request whose answer is not to come.
    void setAnswerBound(int ms);
    static constexpr int kAnswerBoundMs = 20000;
    static constexpr int kShortBoundMs = 1500;
    // True when a trade connection numbered `from` or above is logged in
    // as the demo user and has asked for the account (the trade server
    // records); the second waits until it is.
    bool accountAskedSince(int from) const;
    bool accountAskedOnConnectionFrom(int from) const;
    // Waits until the ledger holds a position of code that `matches`.
    bool ledgerHolds(const QString& code, const std::function<bool(const QJsonObject&)>& matches) const;
    // The demonstration user's account as the centre seeds it.
    void reseedAccount();

    // Presses `start` (when given), then runs each step from the event loop
    // as it comes true (the dialogs run their own loops meanwhile) until the
    // last one has and no dialog is left; fails the test at the step that
    // never did.
    void stepThrough(QWidget* start, const QList<std::function<bool()>>& steps);
    // The order dialog of the title bar's "交易" button.
    QPushButton* tradeButton(KelvoAnalystUi_MainWindow* window) const;
    // The ledger's records of a list ("orderlist", "positionlist") by id.
    QMap<int, QJsonObject> ledgerRecords(const QString& list) const;
    // The records of a list whose ids `before` does not hold.
    QList<QJsonObject> addedRecords(const QString& list, const QMap<int, QJsonObject>& before) const;

    // What the windows show against what the ledger holds, one line per
    // figure that differs; empty when they agree.
    QStringList differences() const;
    // Waits until the windows agree with the ledger; fails the test with the
    // differences left when they never do.
    void expectAgreement(const char* after);

    static QString price(double value);
    static QString money(double value) { return QString::number(value, 'f', 2); }
    static int columnOf(const QTableWidget* table, const QString& header);
    static Rows rows(const QTableWidget* table, const QString& idHeader, const QStringList& headers);
    static QWidget* shown(const char* className);
    void clickTab(const QString& title);
    int rowOfCode(const QString& code) const;

    // Clicks `button` from the event loop: a click made inside a step would
    // run the dialogs it opens inside the step, whose timer then never
    // fires again.
    static void clickSoon(QAbstractButton* button);
    // The application-modal widget named objectName while it is shown.
    static QWidget* modal(const char* objectName);
    // Agrees to the contract once its page has loaded.
    static bool agreeToTheContract();
    // The side button of the order dialog that closes its position: the
    // one shown.
    static QPushButton* closingSide(QWidget* dialog);

    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    DemoProgram m_program;
    qint32 m_uid = 0;
    KelvoTest_MessageBoxRecorder* m_boxes = nullptr;
    QWidget* m_panel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_ordinary = nullptr;
    QTableWidget* m_insured = nullptr;
    QTableWidget* m_orders = nullptr;
    QTableWidget* m_funds = nullptr;
};
