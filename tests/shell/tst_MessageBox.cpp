/*
 * Checks the modal message box through its helper: answers, text, style, placement, parent window,
 * nesting limit, and the recorder that can stand in for it. showMessage blocks until the box is
 * answered, so each test with a real box first queues a function with a zero timer; it runs inside
 * the box's own event loop, copies what is to be checked into local variables and clicks a button.
 * The checks on those copies follow once showMessage has returned and the box is gone. Tests with
 * a recorder need no click, as it answers at once from preset values.
 */
#include "KelvoAnalystUi_MessageBox.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_ReadTrap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>

namespace {

// Has to equal the logged line character for character, because QTest::ignoreMessage compares the
// whole text.
const char kTooMany[] = "弹的框框太多了,可能程序有问题,请仔细检查!!";

// Null both when no modal widget is active and when the active one is of another class.
KelvoAnalystUi_MessageBox* activeBox()
{
    return qobject_cast<KelvoAnalystUi_MessageBox*>(QApplication::activeModalWidget());
}

// Runs `inside` in the modal loop of the next box, with that box.
void whenBoxOpens(const std::function<void(KelvoAnalystUi_MessageBox*)>& inside)
{
    // A zero timer fires only once an event loop runs, so this must be called before showMessage,
    // which blocks. The function is copied into the timer, but variables it captures by reference
    // must still exist when it runs. It also has to close the box, or showMessage would not
    // return.
    QTimer::singleShot(0, qApp, [inside] { inside(activeBox()); });
}

} // namespace

class tst_MessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void showsTextAndButtons_data();
    void showsTextAndButtons();
    void hostileTextReadsNothing_data();
    void hostileTextReadsNothing();
    void boxIsStyledFramedAndGoneAfterwards();
    void runsModallyWithoutAndOverItsWindow_data();
    void runsModallyWithoutAndOverItsWindow();
    void centredOnTheWindowInUse_data();
    void centredOnTheWindowInUse();
    void belongsToTheModalWindowInUse();
    void staysWhenItsWindowGoes_data();
    void staysWhenItsWindowGoes();
    void longTextsFitTheWorkArea_data();
    void longTextsFitTheWorkArea();
    void centredOverTheWindowItAnswers_data();
    void centredOverTheWindowItAnswers();
    void elevenNestedBoxesOpenTheTwelfthIsRefused();
    void recorderRecordsAndAnswersAsPreset();
    void recorderNestsAndLimitHolds();
    void recorderGoneBringsBackTheBox();

private:
    // Kept for the whole run, because the data function takes its rows from it and the test then
    // asks it what was opened.
    KelvoTest_ReadTrap m_trap;
};

void tst_MessageBox::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

void tst_MessageBox::answers_data()
{
    QTest::addColumn<bool>("withCancel");
    // The object name of the button to click, except for "escape", which stands for the key press.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");

    QTest::newRow("OK") << false << "btn_ok" << true;
    QTest::newRow("OK of a yes/no box") << true << "btn_ok" << true;
    QTest::newRow("Cancel") << true << "btn_cancel" << false;
    QTest::newRow("close button") << false << "mCloseBtn" << false;
    QTest::newRow("close button of a yes/no box") << true << "mCloseBtn" << false;
    QTest::newRow("Escape") << true << "escape" << false;
}

void tst_MessageBox::answers()
{
    QFETCH(bool, withCancel);
    QFETCH(QString, action);
    QFETCH(bool, answer);

    KelvoAnalystUi_MessageBoxHelper helper;
    bool reached = false;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        QVERIFY(box);
        // A QVERIFY that fails in here leaves only this lambda, so the flag tells the test itself
        // that a box was really there.
        reached = true;
        if (action == "escape") {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Delivered straight to the box and handled before sendEvent returns, so the test does
            // not depend on keyboard focus and the event can live on the stack.
            QCoreApplication::sendEvent(box, &escape);
        } else {
            box->findChild<QPushButton*>(action)->click();
        }
    });
    QCOMPARE(helper.showMessage("question", withCancel), answer);
    QVERIFY(reached);
    // The count has to fall back to 0 whichever way the box was closed, or boxes already gone
    // would use up the nesting limit.
    QCOMPARE(helper.openBoxes(), 0);
}

void tst_MessageBox::hostileTextReadsNothing_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& hostile : m_trap.hostileTexts())
        QTest::newRow(qPrintable(hostile.first)) << hostile.second;
}

void tst_MessageBox::hostileTextReadsNothing()
{
    // Trade replies, registration and web-form answers come through the box.
    QFETCH(QString, text);
    // The trap outlives the rows, so whatever an earlier text left in it is cleared first.
    m_trap.reset();
    KelvoAnalystUi_MessageBoxHelper helper;
    bool shown = false;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        // Renders the box, so that the text is laid out and painted, and anything it refers to
        // would be fetched, before the click closes it.
        box->grab();
        shown = true;
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    QVERIFY(helper.showMessage(text, false));
    QVERIFY(shown);
    QVERIFY(!m_trap.opened());
}

void tst_MessageBox::showsTextAndButtons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withCancel");
    QTest::newRow("message: OK only") << "保存成功" << false;
    QTest::newRow("question: OK and Cancel") << "是否确定退出？" << true;
    QTest::newRow("empty text") << "" << true;
}

void tst_MessageBox::showsTextAndButtons()
{
    QFETCH(QString, text);
    QFETCH(bool, withCancel);

    KelvoAnalystUi_MessageBoxHelper helper;
    QString shownText;
    bool okShown = false;
    // Starts as the opposite of what an OK-only box shows, so that row cannot pass unless the
    // value was really read.
    bool cancelShown = true;
    QString okCaption;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        shownText = box->findChild<QLabel*>("label")->text();
        auto* ok = box->findChild<QPushButton*>("btn_ok");
        // Read while the box is on screen: isVisible is false for a child of a window that is not
        // shown.
        okShown = ok->isVisible();
        okCaption = ok->text();
        cancelShown = box->findChild<QPushButton*>("btn_cancel")->isVisible();
        ok->click();
    });
    QVERIFY(helper.showMessage(text, withCancel));
    QCOMPARE(shownText, text);
    QVERIFY(okShown);
    QCOMPARE(okCaption, QStringLiteral("确  定"));
    QCOMPARE(cancelShown, withCancel);
}

void tst_MessageBox::boxIsStyledFramedAndGoneAfterwards()
{
    KelvoAnalystUi_MessageBoxHelper helper;
    // Turns null when the box is destroyed, which tells a deleted box from one that is merely
    // hidden.
    QPointer<KelvoAnalystUi_MessageBox> seen;
    QString styleSheet;
    int flags = 0;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        seen = box;
        styleSheet = box->styleSheet();
        flags = int(box->windowFlags());
        QVERIFY(box->findChild<QPushButton*>("mCloseBtn"));
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    helper.showMessage("x", true);
    // The GBK style sheet arrives as text, font name included.
    QVERIFY(styleSheet.contains("QPushButton#btn_ok:pressed"));
    QVERIFY(styleSheet.contains(QStringLiteral("微软雅黑")));
    // 0x803 is Qt::FramelessWindowHint (0x800) together with Qt::Dialog (0x3), so a further hint
    // or a system title bar would change the number.
    QCOMPARE(flags, 0x803);
    QVERIFY(seen.isNull());
}

void tst_MessageBox::runsModallyWithoutAndOverItsWindow_data()
{
    QTest::addColumn<bool>("withWindow");
    QTest::newRow("no main window") << false;
    QTest::newRow("over the helper's window") << true;
}

void tst_MessageBox::runsModallyWithoutAndOverItsWindow()
{
    QFETCH(bool, withWindow);

    QWidget window;
    KelvoAnalystUi_MessageBoxHelper helper(withWindow ? &window : nullptr);
    // Starts as the window, so the row without one passes only if the box was seen and its parent
    // was null.
    QWidget* parent = &window;
    bool modal = false;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        parent = box->parentWidget();
        modal = box->isModal() && box->windowModality() == Qt::ApplicationModal && activeBox() == box;
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    QVERIFY(helper.showMessage("x", false));
    QCOMPARE(parent, withWindow ? &window : nullptr);
    QVERIFY(modal);
}

void tst_MessageBox::centredOnTheWindowInUse_data()
{
    QTest::addColumn<bool>("parentShown");
    QTest::addColumn<bool>("otherActive");
    QTest::addColumn<QString>("centredOn");
    QTest::newRow("over its shown window") << true << false << "parent";
    // The window in use wins over the helper's own window, even when that one is shown too.
    QTest::newRow("shown window, another dialog in use") << true << true << "other";
    QTest::newRow("hidden window, the dialog in use") << false << true << "other";
    QTest::newRow("nothing shown: the screen") << false << false << "screen";
}

void tst_MessageBox::centredOnTheWindowInUse()
{
    QFETCH(bool, parentShown);
    QFETCH(bool, otherActive);
    QFETCH(QString, centredOn);

    // The main window waits hidden at the origin while the login dialog,
    // elsewhere on the screen, is in use.
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    QWidget other;
    other.setGeometry(500, 300, 420, 300);
    if (parentShown) {
        window.setGeometry(200, 150, 900, 600);
        window.show();
        // Showing and activating are asynchronous on most platforms; without the waits the helper
        // could choose its window before these states are reached.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    if (otherActive) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    KelvoAnalystUi_MessageBoxHelper helper(&window);
    QRect boxFrame;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        boxFrame = box->frameGeometry();
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    QVERIFY(helper.showMessage(QStringLiteral("登录失败"), false));

    const QRect area = centredOn == "parent" ? window.frameGeometry()
        : centredOn == "other"               ? other.frameGeometry()
                                             : QGuiApplication::primaryScreen()->availableGeometry();
    // Two pixels allow for the rounding of halved sizes. The candidates lie much further apart:
    // without frames, the shown window 200,150 900x600 has its centre at 649,449 and the other
    // one, 500,300 420x300, at 709,449, which is a distance of 60.
    QVERIFY2((boxFrame.center() - area.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                            .arg(boxFrame.x())
                            .arg(boxFrame.y())
                            .arg(boxFrame.width())
                            .arg(boxFrame.height())));
}

void tst_MessageBox::belongsToTheModalWindowInUse()
{
    // An order dialog's question: the box belongs to the dialog, so the
    // window system keeps it above the dialog, and the dialog above the
    // main window, while the user reads the price being confirmed.
    QWidget window;
    window.setGeometry(0, 0, 700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    KelvoAnalystUi_MessageBoxHelper helper(&window);
    QDialog dialog(&window);
    dialog.setGeometry(380, 260, 360, 240);
    QWidget* parent = nullptr;
    QWindow* transient = nullptr;
    QRect boxFrame;
    // Fires inside dialog.exec(), so the dialog is already the active modal window when the
    // question is asked. The box then runs a second loop within that one, and reject() ends the
    // outer loop after the answer.
    QTimer::singleShot(0, &dialog, [&] {
        whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
            parent = box->parentWidget();
            // A widget has no window handle until its native window exists, hence the test for
            // null.
            transient = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            boxFrame = box->frameGeometry();
            box->findChild<QPushButton*>("btn_ok")->click();
        });
        // No parent is passed, so the helper has to find the dialog by itself although it was
        // built with the main window.
        helper.showMessage(QStringLiteral("是否确定买入?"), true);
        dialog.reject();
    });
    dialog.exec();
    QCOMPARE(parent, &dialog);
    QCOMPARE(transient, dialog.windowHandle());
    QVERIFY2((boxFrame.center() - dialog.frameGeometry().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2").arg(boxFrame.x()).arg(boxFrame.y())));
}

void tst_MessageBox::longTextsFitTheWorkArea_data()
{
    QTest::addColumn<QString>("text");
    // The text the box should show whole, or empty when it is cut or shown
    // whole as the screen's height allows.
    QTest::addColumn<QString>("whole");

    const QString reason = QStringLiteral("登录失败\n") + QString(300, QLatin1Char('x'));
    // Text and whole are the same here: 305 characters with the line break, which must all be
    // shown although the long run offers no space to wrap at.
    QTest::newRow("a login reason of 300 characters without a space") << reason << reason;
    QTest::newRow("a login reason of 900 characters without a space")
        << QStringLiteral("登录失败\n") + QString(900, QLatin1Char('x')) << QString();
    const QString chinese = QString(200, QChar(0x767D));
    QTest::newRow("200 Chinese characters") << chinese << chinese;
    QTest::newRow("900 Chinese characters") << QString(900, QChar(0x767D)) << QString();
    const QString words = QStringLiteral("price ").repeated(50);
    QTest::newRow("50 words") << words << words;
    QTest::newRow("400,000 characters without a space") << QString(400000, QLatin1Char('y')) << QString();
    QTest::newRow("400,000 Chinese characters") << QString(400000, QChar(0x94F6)) << QString();
    QTest::newRow("3,000 short lines") << QStringLiteral("line\n").repeated(3000) << QString();
    // Each emoji takes two QChars, so the text is 200,000 long and a cut after an odd number of
    // them would leave half a character.
    QTest::newRow("emoji beyond the cut") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100000) << QString();
    // Sixteen empty styled blocks come before one short paragraph: the string is long only because
    // of its tags, and the label must hold just the paragraph's words.
    const QString markup = QStringLiteral("<div style='margin:0'><span style='font-size:9pt'><b></b></span></div>").repeated(16)
        + QStringLiteral("<p>交易被拒绝：账户余额不足，请充值后再试</p>");
    QTest::newRow("20 characters in 1,100 of markup") << markup << QStringLiteral("交易被拒绝：账户余额不足，请充值后再试");
}

void tst_MessageBox::longTextsFitTheWorkArea()
{
    // A reason from the login server, a trade refusal or a registration
    // reply: the box wraps and cuts it and stays on the work area with its
    // buttons in reach.
    QFETCH(QString, text);
    QFETCH(QString, whole);
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    KelvoAnalystUi_MessageBoxHelper helper;
    QRect boxFrame;
    QList<QRect> buttons;
    QString shown;
    int labelWidth = 0;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        boxFrame = box->frameGeometry();
        for (const char* name : {"btn_ok", "btn_cancel"}) {
            auto* button = box->findChild<QPushButton*>(name);
            // Global coordinates, to be comparable with the box's frame. A hidden button is stored
            // as an empty rectangle, which fails the isEmpty check below.
            buttons.append(button->isVisible() ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size()) : QRect());
        }
        auto* label = box->findChild<QLabel*>("label");
        // Zero-width spaces are invisible places where a line may wrap. None of the rows contains
        // one, so they are taken out before the label is compared with the text that was sent.
        shown = label->text().remove(QChar(0x200B));
        labelWidth = label->width();
        box->findChild<QPushButton*>("btn_cancel")->click();
    });
    QVERIFY(!helper.showMessage(text, true));

    const QString where = QStringLiteral("box %1,%2 %3x%4").arg(boxFrame.x()).arg(boxFrame.y()).arg(boxFrame.width()).arg(boxFrame.height());
    QVERIFY2(workArea.contains(boxFrame), qPrintable(where));
    QVERIFY(labelWidth <= KelvoAnalystUi_MessageBox::kMaxTextWidth);
    for (const QRect& button : qAsConst(buttons)) {
        // Both buttons must be visible and lie wholly inside the box, however long the text is, or
        // the user could not answer.
        QVERIFY(!button.isEmpty());
        QVERIFY2(boxFrame.contains(button), qPrintable(where));
    }
    // Rows with an expected whole text end here. The others may show everything or a shortened
    // text, as the screen allows, and go on to the checks of the cut.
    if (!whole.isEmpty()) {
        QVERIFY2(shown == whole, qPrintable(where + QStringLiteral(" shows ") + QString::number(shown.size()) + QStringLiteral(" characters, ending ") + shown.right(12)));
        return;
    }
    if (shown == text)
        return;
    QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown.right(20)));
    // The ellipsis is a single QChar. What stands before it must be a non-empty beginning of the
    // text, so nothing was reworded or dropped from the middle.
    const QString begun = shown.left(shown.size() - 1);
    QVERIFY(!begun.isEmpty());
    QVERIFY(text.startsWith(begun));
    // A cut never splits a character in two.
    QVERIFY(!begun.back().isHighSurrogate());
}

void tst_MessageBox::centredOverTheWindowItAnswers_data()
{
    QTest::addColumn<QRect>("dialogPlace");
    QTest::addColumn<bool>("otherActive");
    QTest::newRow("the dialog that asks, another window active") << QRect(300, 200, 360, 240) << true;
    QTest::newRow("the dialog that asks, nothing else") << QRect(100, 80, 420, 300) << false;
    // The dialog's centre is at 849,519, and a box centred there may reach past the screen. The
    // test then expects the nearest place that keeps the whole box on the work area.
    QTest::newRow("a dialog at the right edge: kept inside") << QRect(700, 420, 300, 200) << false;
}

void tst_MessageBox::centredOverTheWindowItAnswers()
{
    // The password dialog's "密码修改成功" and the login dialog's
    // "注册成功" name their dialog; the box opens centred over it, at the
    // size it is shown with, also when another window is in use.
    QFETCH(QRect, dialogPlace);
    QFETCH(bool, otherActive);
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget dialog;
    dialog.setGeometry(dialogPlace);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget other;
    other.setGeometry(0, 0, 200, 150);
    if (otherActive) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    // Never shown and only the helper's default parent; the dialog passed to showMessage must take
    // its place.
    QWidget window;
    KelvoAnalystUi_MessageBoxHelper helper(&window);
    QRect boxFrame;
    QWidget* parent = nullptr;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        boxFrame = box->frameGeometry();
        parent = box->parentWidget();
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    QVERIFY(helper.showMessage(QStringLiteral("密码修改成功"), false, &dialog));
    QCOMPARE(parent, &dialog);
    QVERIFY(workArea.contains(boxFrame));
    const QRect inside = dialog.frameGeometry() & workArea;
    // Each coordinate of the dialog's centre is held half a box away from the edges. With a work
    // area from 0 to 999 and a box 400 wide, x may lie between 200 and 799, so a centre at 849
    // becomes 799.
    const QPoint expected(qBound(workArea.left() + boxFrame.width() / 2, dialog.frameGeometry().center().x(),
                                 workArea.right() - boxFrame.width() / 2),
                          qBound(workArea.top() + boxFrame.height() / 2, dialog.frameGeometry().center().y(),
                                 workArea.bottom() - boxFrame.height() / 2));
    // With no part of the dialog on the work area, the expected point would say nothing about
    // centring over it.
    QVERIFY(!inside.isEmpty());
    QVERIFY2((boxFrame.center() - expected).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4").arg(boxFrame.x()).arg(boxFrame.y()).arg(boxFrame.width()).arg(boxFrame.height())));
}

void tst_MessageBox::elevenNestedBoxesOpenTheTwelfthIsRefused()
{
    KelvoAnalystUi_MessageBoxHelper helper;
    // Indexed by level, so slot 0 stays unused. -1 marks a call that never returned an answer,
    // apart from 1 for OK and 0 for refused or cancelled.
    QVector<int> answers(13, -1);
    int deepestOpen = 0;
    int deepestVisible = 0;

    // Each box opens the next from its own modal loop; inside the eleventh
    // the twelfth call comes, then the boxes close from the innermost out.
    std::function<void(int)> open = [&](int level) {
        QTimer::singleShot(0, qApp, [&, level] {
            if (level < 11) {
                open(level + 1);
            } else {
                // Counted before the twelfth call, while all eleven boxes wait in their nested
                // loops.
                deepestOpen = helper.openBoxes();
                for (QWidget* widget : QApplication::topLevelWidgets())
                    deepestVisible += qobject_cast<KelvoAnalystUi_MessageBox*>(widget) && widget->isVisible();
                // Also makes the line compulsory: the test fails if the refusal is not logged.
                QTest::ignoreMessage(QtDebugMsg, kTooMany);
                answers[12] = helper.showMessage("12", false);
            }
            // The deeper call has returned and its box is closed, so the active box is this
            // level's own. Level 11 clicks first and level 1 last.
            activeBox()->findChild<QPushButton*>("btn_ok")->click();
        });
        answers[level] = helper.showMessage(QString::number(level), false);
    };
    open(1);

    QCOMPARE(deepestOpen, 11);
    QCOMPARE(deepestVisible, 11);
    for (int level = 1; level <= 11; ++level)
        QCOMPARE(answers[level], 1);
    QCOMPARE(answers[12], 0);
    QCOMPARE(helper.openBoxes(), 0);
}

void tst_MessageBox::recorderRecordsAndAnswersAsPreset()
{
    QWidget window;
    KelvoAnalystUi_MessageBoxHelper helper(&window);
    KelvoTest_MessageBoxRecorder recorder(false);
    // Queued answers are used up before the default: "first" takes the queued true, "second" the
    // default false, and "third" the default after it was changed to true.
    recorder.queueAnswers({true});

    QCOMPARE(helper.showMessage("first", true), true);
    QCOMPARE(helper.showMessage("second", false), false);
    recorder.setDefaultAnswer(true);
    QCOMPARE(helper.showMessage("third", true), true);

    QCOMPARE(recorder.texts(), (QStringList{"first", "second", "third"}));
    QCOMPARE(recorder.boxes().at(0).withCancel, true);
    QCOMPARE(recorder.boxes().at(1).withCancel, false);
    QCOMPARE(recorder.boxes().at(2).parent, &window);
    // The list holds hidden widgets too, so a size of 1 is the test's own window and shows that no
    // real box was created.
    QVERIFY(QApplication::topLevelWidgets().size() == 1);
}

void tst_MessageBox::recorderNestsAndLimitHolds()
{
    KelvoAnalystUi_MessageBoxHelper helper;
    KelvoTest_MessageBoxRecorder recorder(true);
    QList<bool> nestedAnswers;
    QList<int> openWhenShown;
    // Runs for each recorded box and asks again from within, so the calls nest until one is
    // refused and records no box.
    recorder.setOnShow([&](const KelvoTest_MessageBoxRecorder::Box&) {
        openWhenShown << helper.openBoxes();
        // With eleven boxes open the next call is the refused one, so its log line is announced
        // just before it.
        if (openWhenShown.size() == 11)
            QTest::ignoreMessage(QtDebugMsg, kTooMany);
        // Appended only after the nested call returns, so the innermost answer comes first: one
        // false, then ten times true.
        nestedAnswers << helper.showMessage("nested", false);
    });

    QVERIFY(helper.showMessage("outer", false));
    QCOMPARE(recorder.count(), 11);
    QCOMPARE(openWhenShown, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The innermost nested call (the twelfth) was refused, all others answered.
    QCOMPARE(nestedAnswers.first(), false);
    QCOMPARE(nestedAnswers.count(false), 1);
    QCOMPARE(helper.openBoxes(), 0);

    // Without this the next message would start the whole nesting again.
    recorder.setOnShow(nullptr);
    QVERIFY(helper.showMessage("after", false));
}

void tst_MessageBox::recorderGoneBringsBackTheBox()
{
    KelvoAnalystUi_MessageBoxHelper helper;
    {
        // The inner block ends the recorder's life before the second message is asked.
        KelvoTest_MessageBoxRecorder recorder(false);
        QVERIFY(!helper.showMessage("recorded", true));
    }
    bool realBox = false;
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* box) {
        realBox = box != nullptr;
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    QVERIFY(helper.showMessage("real", true));
    QVERIFY(realBox);
}

// The staysWhenItsWindowGoes functions defined further down run as well, because test slots are
// found through the class's meta-object and not by their place here.
QTEST_MAIN(tst_MessageBox)
#include "tst_MessageBox.moc"

void tst_MessageBox::staysWhenItsWindowGoes_data()
{
    QTest::addColumn<bool>("closedToDelete");
    QTest::newRow("a window that deletes itself on close") << true;
    QTest::newRow("a window deleted") << false;
}

void tst_MessageBox::staysWhenItsWindowGoes()
{
    QFETCH(bool, closedToDelete);
    QWidget main;
    main.show();
    KelvoAnalystUi_MessageBoxHelper helper(&main);
    // Becomes null when the window is destroyed, which is what the looker waits for.
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QPointer<KelvoAnalystUi_MessageBox> box;
    QWidget* firstParent = nullptr;
    QWidget* laterParent = nullptr;
    bool shownLater = false;
    // The box's window goes while the box waits; once it has gone, the box
    // is looked at and answered.
    QTimer looker;
    connect(&looker, &QTimer::timeout, [&] {
        // Polled, because close() with WA_DeleteOnClose deletes the window only later from the
        // event loop, while the other row deletes it at once. Until it has gone and the box is
        // seen visible, each tick does nothing.
        if (window || !box || !box->isVisible())
            return;
        // Stopped before the click, so no further tick looks at a box that is closing.
        looker.stop();
        laterParent = box->parentWidget();
        shownLater = box->isVisible();
        box->findChild<QPushButton*>("btn_ok")->click();
    });
    whenBoxOpens([&](KelvoAnalystUi_MessageBox* opened) {
        box = opened;
        firstParent = opened ? opened->parentWidget() : nullptr;
        if (closedToDelete)
            window->close();
        else
            delete window.data();
        looker.start(10);
    });
    QVERIFY(helper.showMessage(QStringLiteral("修改止损 持仓单7：修改止损止盈成功!"), true, window));
    QVERIFY(!window);
    QVERIFY(firstParent);
    // Only the address is compared; the widget behind it no longer exists.
    QVERIFY(firstParent != &main);
    // The waiting box has moved to the helper's own window instead of being destroyed along with
    // its parent.
    QCOMPARE(laterParent, &main);
    QVERIFY(shownLater);
    QVERIFY(!box);
    QCOMPARE(helper.openBoxes(), 0);
}
