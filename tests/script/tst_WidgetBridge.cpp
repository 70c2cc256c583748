/*
 * Sends Qt events to widgets that Lua scripts made, and checks which callbacks run, with which
 * arguments, and what their results change in drawing, tool tips and event travel. A test first
 * defines a class and makes its widget in Lua, then fetches the QWidget by the name of its Lua
 * global and drives it from C++. Callbacks write to the script's log through note() or probe(),
 * and logged() gives the entries joined by semicolons, so order counts as well as content. Errors
 * inside callbacks are looked for on stderr instead, with KelvoTest_StderrCapture.
 */
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// The event bridge: a widget's events reach its script table's callbacks.
class tst_WidgetBridge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eventReachesCallback_data();
    void eventReachesCallback();
    void paintResultDecidesOwnDrawing_data();
    void paintResultDecidesOwnDrawing();
    void paintThroughThePainter();
    void failingPaintReportsOnce();
    void doubleClick();
    void toolTip_data();
    void toolTip();
    void timerOfTheSpinnerItself_data();
    void timerOfTheSpinnerItself();
    void unhandledWheelTravelsToParent_data();
    void unhandledWheelTravelsToParent();
    void callbackWithoutFunctionOrWithOddResult();
    void callbackClosingItsWidget();

private:
    std::unique_ptr<WidgetScript> m_script;
};

void tst_WidgetBridge::init()
{
    // A new WidgetScript for each test and data row, so classes, globals and log entries of one
    // can't reach the next.
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
}

void tst_WidgetBridge::cleanup()
{
    m_script.reset();
}

namespace {

// Delivers at once and leaves the event with the caller, so events can be built on the stack.
// sendEvent() also marks the event as not spontaneous, which is why the wheel test that needs the
// mark doesn't use this.
void send(QWidget* widget, QEvent* event)
{
    QApplication::sendEvent(widget, event);
}

} // namespace

// "event" picks the branch in the test below, and "log" is everything that the callbacks may
// write, in order. Mouse entries hold the position, whether the event's button is the left one,
// and the modifiers as Qt's number: 33554432 is Qt::ShiftModifier and 67108864 is
// Qt::ControlModifier.
void tst_WidgetBridge::eventReachesCallback_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("log");

    // A hidden widget gets its resize when it is shown.
    QTest::newRow("resize: new and old size")
        << "resize" << QByteArray("onResize 10,5 -1,-1;onShow;onResize 30,20 10,5");
    QTest::newRow("press of the left button with shift") << "press" << QByteArray("onMousePress 3,4 true 33554432");
    QTest::newRow("press of the right button") << "rightpress" << QByteArray("onMousePress 3,4 false 0");
    QTest::newRow("release") << "release" << QByteArray("onMouseRelease 5,6 true 0");
    // A move event has no button of its own: the left one appears only among the held buttons, so
    // the flag is false.
    QTest::newRow("move with the left button held: flag false")
        << "move" << QByteArray("onMouseMove 7,8 false 67108864");
    // 65 is Qt::Key_A; the second value tells whether the key event is an auto-repeat.
    QTest::newRow("key press") << "keypress" << QByteArray("onKeyPress 65 false");
    QTest::newRow("auto-repeated key release") << "keyrelease" << QByteArray("onKeyRelease 66 true");
    QTest::newRow("context menu") << "contextmenu" << QByteArray("onContextMenu 9,10");
    QTest::newRow("show") << "show" << QByteArray("onResize 10,5 -1,-1;onShow");
    QTest::newRow("enter") << "enter" << QByteArray("onEnter");
    QTest::newRow("leave") << "leave" << QByteArray("onLeave");
    QTest::newRow("activation change") << "activation" << QByteArray("onActivateChange");
    QTest::newRow("focus in") << "focusin" << QByteArray("onFocusIn");
    QTest::newRow("focus out") << "focusout" << QByteArray("onFocusOut");
    QTest::newRow("double click: self only") << "dblclick" << QByteArray("onMouseButtonDblClick");
    QTest::newRow("timer: no timer id") << "timer" << QByteArray("onTimer");
    // The wheel entries are the angle and then Qt's orientation number, 2 for vertical and 1 for
    // horizontal.
    QTest::newRow("vertical wheel") << "wheel" << QByteArray("onWheel -240 2");
    QTest::newRow("horizontal wheel") << "hwheel" << QByteArray("onWheel 120 1");
    QTest::newRow("close") << "close" << QByteArray("onClose");
    // The widget must be shown before it can be hidden, so the entries of showing it come first.
    QTest::newRow("hide") << "hide" << QByteArray("onResize 10,5 -1,-1;onShow;onHide");
    QTest::newRow("an event of no row: nothing") << "polish" << QByteArray();
}

void tst_WidgetBridge::eventReachesCallback()
{
    QFETCH(QString, event);
    QFETCH(QByteArray, log);

    // The third argument of make() keeps the widget hidden, so a row that doesn't show it gets no
    // show or resize entries.
    QCOMPARE(m_script->run("Probe = probe(class(Widget))\n"
                           "w = make(Probe, nil, true)"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    // Resizing a hidden widget calls nothing yet. The size is reported on showing, with -1,-1 as
    // the old one, because Qt then passes an invalid old size.
    w->resize(10, 5);
    QCOMPARE(m_script->logged(), QByteArray());

    if (event == "resize") {
        w->show();
        w->resize(30, 20);
    } else if (event == "press") {
        QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
    } else if (event == "rightpress") {
        QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    } else if (event == "release") {
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    } else if (event == "move") {
        // Built by hand to set the two button arguments apart: no button caused the move, while
        // the left one is held.
        QMouseEvent move(QEvent::MouseMove, QPoint(7, 8), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        send(w, &move);
    } else if (event == "keypress") {
        QTest::keyPress(w, Qt::Key_A);
    } else if (event == "keyrelease") {
        // The last argument marks the key as auto-repeated and arrives in the callback as `true`.
        QKeyEvent key(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QString(), true);
        send(w, &key);
    } else if (event == "contextmenu") {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(9, 10));
        send(w, &menu);
    } else if (event == "show") {
        w->show();
    } else if (event == "hide") {
        w->show();
        w->hide();
    } else if (event == "enter") {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        send(w, &enter);
    } else if (event == "leave") {
        QEvent leave(QEvent::Leave);
        send(w, &leave);
    } else if (event == "activation") {
        QEvent activation(QEvent::ActivationChange);
        send(w, &activation);
    } else if (event == "focusin") {
        QFocusEvent focus(QEvent::FocusIn);
        send(w, &focus);
    } else if (event == "focusout") {
        QFocusEvent focus(QEvent::FocusOut);
        send(w, &focus);
    } else if (event == "dblclick") {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        send(w, &click);
    } else if (event == "timer") {
        // The id belongs to no timer started here; it only has to be absent from the log, as
        // onTimer gets no arguments.
        QTimerEvent timer(12345);
        send(w, &timer);
    } else if (event == "wheel" || event == "hwheel") {
        // Only one axis is set in each case, so the orientation in the log follows from the axis
        // that isn't zero.
        const QPoint angle = event == "wheel" ? QPoint(0, -240) : QPoint(120, 0);
        QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        send(w, &wheel);
    } else if (event == "close") {
        QCloseEvent close;
        send(w, &close);
    } else if (event == "polish") {
        QEvent polish(QEvent::Polish);
        send(w, &polish);
    }
    // An exact comparison, so an additional callback fails the row just as a missing one does.
    QCOMPARE(m_script->logged(), log);
}

// "ownDrawing" tells whether the label or button still draws itself after onPaint. Lua's truth
// decides: only nil and false let it draw, and 0 counts as true, unlike in C++.
void tst_WidgetBridge::paintResultDecidesOwnDrawing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ownDrawing");

    QTest::newRow("label, true: no text") << "Label"
                                          << "true" << false;
    QTest::newRow("label, a number counts as true") << "Label"
                                                    << "0" << false;
    QTest::newRow("label, nil: text") << "Label"
                                      << "nil" << true;
    QTest::newRow("label, false: text") << "Label"
                                        << "false" << true;
    QTest::newRow("button, true: no button") << "Button"
                                             << "true" << false;
    QTest::newRow("button, nil: button") << "Button"
                                         << "nil" << true;
}

namespace {

// Tells a bare background from one with something drawn on it by comparing each pixel with the top
// left one. An image without pixels counts as uniform too.
bool isUniform(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

} // namespace

void tst_WidgetBridge::paintResultDecidesOwnDrawing()
{
    QFETCH(QString, kind);
    QFETCH(QString, result);
    QFETCH(bool, ownDrawing);

    // The text gives a label something to draw; without it, the label's image would be uniform
    // whatever onPaint returned.
    QCOMPARE(m_script->run(QString("C = class(%1)\n"
                                   "function C:onPaint(p) note('paint') return %2 end\n"
                                   "w = make(C, nil, true)\n"
                                   "w:__settext('MMMM')\n"
                                   "w:__setgeometry(Rect.new({0, 0, 80, 30}))")
                               .arg(kind, result)),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    // grab() renders the widget into a pixmap even though it is hidden. The single "paint" entry
    // checked next shows that this made one onPaint call.
    const QImage image = w->grab().toImage();
    QCOMPARE(m_script->logged(), QByteArray("paint"));
    QCOMPARE(!isUniform(image), ownDrawing);
}

void tst_WidgetBridge::paintThroughThePainter()
{
    // The script also stores the painter in a global, so that it can be used again after onPaint
    // has returned.
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onPaint(p)\n"
                           "  p:__fillrect(Rect.new({2, 3, 4, 5}), Color.new({255, 0, 0}))\n"
                           "  painter = p\n"
                           "  return true\n"
                           "end\n"
                           "w = make(C, nil, true)\n"
                           "w:__setgeometry(Rect.new({0, 0, 20, 20}))"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    const QImage image = w->grab().toImage();
    // The rectangle starts at 2,3 and is 4 wide and 5 high, so it covers x 2 to 5 and y 3 to 7.
    // The checks take its first pixel, its last one, and 6,8, the first beyond both edges.
    QCOMPARE(image.pixelColor(2, 3), QColor(Qt::red));
    QCOMPARE(image.pixelColor(5, 7), QColor(Qt::red));
    QVERIFY(image.pixelColor(6, 8) != QColor(Qt::red));
    // The painter kept past its paint paints nothing.
    QCOMPARE(m_script->run("painter:__fillrect(Rect.new({0, 0, 4, 4}), Color.new({0, 0, 255}))"), QByteArray());
}

void tst_WidgetBridge::failingPaintReportsOnce()
{
    QCOMPARE(m_script->run("C = class(Label)\n"
                           "function C:onPaint(p) error('paint went wrong') end\n"
                           "w = make(C, nil, true)\n"
                           "w:__settext('MMMM')\n"
                           "w:__setgeometry(Rect.new({0, 0, 80, 30}))"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    // Starts after the setup has run, so the count below covers just the two paints.
    KelvoTest_StderrCapture capture;
    const QImage first = w->grab().toImage();
    const QImage second = w->grab().toImage();
    const QByteArray errors = capture.text();
    // Every paint fails the same way: the terminal hears of it once.
    QCOMPARE(errors.count("paint went wrong"), 1);
    // A failing onPaint counts like one that returned nothing: the label draws its text, on the
    // second paint as on the first.
    QVERIFY(!isUniform(first));
    QVERIFY(!isUniform(second));
}

// The second press of a double click arrives as onMouseButtonDblClick in place of onMousePress,
// while both releases are reported. Like the row above that sends the event directly, it comes
// without position or button.
void tst_WidgetBridge::doubleClick()
{
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "for _, name in ipairs({'onMousePress', 'onMouseRelease', 'onMouseButtonDblClick'}) do\n"
                           "  C[name] = function(self, ...) note(name, ...) end\n"
                           "end\n"
                           "w = make(C)\n"
                           "w:__setgeometry(Rect.new({0, 0, 50, 50}))"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    // The click goes to the native window below, so this widget is made visible and has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(w, kKelvoTestPatienceMs));
    // Called to empty the log of anything noted while the window appeared; the wait below counts
    // entries from zero.
    m_script->logged();
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 5));
    // Events that go through the window may arrive later, so this polls until all four entries are
    // there before comparing them.
    QTRY_COMPARE_WITH_TIMEOUT(m_script->value("#log"), QByteArray("4"), kKelvoTestPatienceMs);
    QCOMPARE(m_script->logged(),
             QByteArray("onMousePress 4,5 true 0;onMouseRelease 4,5 true 0;"
                        "onMouseButtonDblClick;onMouseRelease 4,5 true 0"));
}

// "result" is the Lua expression that onToolTip returns. An empty "tip" means that no tip may be
// visible afterwards.
void tst_WidgetBridge::toolTip_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("tip");

    QTest::newRow("a string is shown") << "'tip text'"
                                       << "tip text";
    QTest::newRow("a number is shown as its text") << "12"
                                                   << "12";
    QTest::newRow("nil hides the tip") << "nil" << QString();
    QTest::newRow("a table hides the tip") << "{}" << QString();
}

void tst_WidgetBridge::toolTip()
{
    QFETCH(QString, result);
    QFETCH(QString, tip);

    QCOMPARE(m_script->run(QString("C = class(Widget)\n"
                                   "function C:onToolTip(pos) note('onToolTip', pos) return %1 end\n"
                                   "w = make(C)\n"
                                   "w:__setgeometry(Rect.new({0, 0, 50, 50}))")
                               .arg(result)),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w, kKelvoTestPatienceMs));
    // A tip is already up before the event, so the rows that expect none prove that it was taken
    // down and not merely that none was shown.
    QToolTip::showText(w->mapToGlobal(QPoint(1, 1)), QStringLiteral("earlier tip"));
    QHelpEvent help(QEvent::ToolTip, QPoint(6, 7), w->mapToGlobal(QPoint(6, 7)));
    send(w, &help);
    QCOMPARE(m_script->logged(), QByteArray("onToolTip 6,7"));
    // A tip that isn't visible is turned into an empty string, so one comparison serves all rows.
    // It polls because Qt takes a tip down after a short delay.
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::isVisible() ? QToolTip::text() : QString(), tip, kKelvoTestPatienceMs);
    // Tool tips belong to the application and not to w, so this one is hidden before the next row.
    QToolTip::hideText();
}

void tst_WidgetBridge::timerOfTheSpinnerItself_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("hidden") << true;
    QTest::newRow("shown") << false;
}

// A spinner's own timer reaches onTimer whether or not it can be seen.
void tst_WidgetBridge::timerOfTheSpinnerItself()
{
    QFETCH(bool, hidden);
    // The callback stores its number of arguments in a global, which is how the test can tell that
    // no timer id was passed.
    QCOMPARE(m_script->run(QStringLiteral("C = class(Spinner)\n"
                                          "ticks = 0\n"
                                          "function C:onTimer(...) ticks = ticks + 1; arguments = select('#', ...) end\n"
                                          "w = make(C, nil, %1)\n"
                                          "w:__startanimation()")
                               .arg(hidden ? "true" : "false")),
             QByteArray());
    // Makes sure that the two rows really differ in visibility before the ticks are counted.
    QCOMPARE(m_script->widget("w")->isVisible(), !hidden);
    // Three ticks show a timer that repeats; a single event could not reach that count.
    QTRY_VERIFY_WITH_TIMEOUT(m_script->value("ticks").toInt() >= 3, kKelvoTestPatienceMs);
    QCOMPARE(m_script->value("arguments"), QByteArray("0"));
}

// The same angle and orientation must reach the child first and then its parent. With both axes
// set, 30 across and -60 down, only the -60 is passed on, with orientation 2.
void tst_WidgetBridge::unhandledWheelTravelsToParent_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QByteArray>("log");

    QTest::newRow("vertical") << QPoint(0, 120) << QByteArray("child 120 2;parent 120 2");
    QTest::newRow("horizontal") << QPoint(-120, 0) << QByteArray("child -120 1;parent -120 1");
    QTest::newRow("both axes: the vertical one counts") << QPoint(30, -60) << QByteArray("child -60 2;parent -60 2");
}

void tst_WidgetBridge::unhandledWheelTravelsToParent()
{
    QFETCH(QPoint, angle);
    QFETCH(QByteArray, log);

    // onWheel returns nothing, which leaves the event unhandled and lets it travel on. Both
    // widgets share the class, so self.name tells their entries apart.
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onWheel(delta, orientation) note(self.name, delta, orientation) end\n"
                           "parent = make(C)\n"
                           "parent.name = 'parent'\n"
                           "parent:__setgeometry(Rect.new({0, 0, 100, 100}))\n"
                           "child = make(C, parent)\n"
                           "child.name = 'child'\n"
                           "child:__setgeometry(Rect.new({10, 10, 50, 50}))"),
             QByteArray());
    QWidget* child = m_script->widget("child");
    QVERIFY(child);
    // The way to the parent depends on this: without the parent link the event would end at the
    // child.
    QCOMPARE(child->parentWidget(), m_script->widget("parent"));
    QWheelEvent wheel(QPointF(5, 5), QPointF(child->mapToGlobal(QPoint(5, 5))), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt passes only a spontaneous wheel event on to the parent.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify() is called directly because sendEvent() would clear the spontaneous mark set just
    // above.
    QApplication::instance()->notify(child, &wheel);
    QCOMPARE(m_script->logged(), log);
}

// Three callbacks that a script could get wrong: a text where a function belongs, more results
// than are used, and an error. None may stop the events, and only the error has to be reported.
void tst_WidgetBridge::callbackWithoutFunctionOrWithOddResult()
{
    KelvoTest_StderrCapture capture;
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "C.onMousePress = 'not a function'\n"
                           "function C:onMouseRelease() return 1, 2, 3 end\n"
                           "function C:onKeyPress() error('key went wrong') end\n"
                           "w = make(C, nil, true)"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
    QTest::keyPress(w, Qt::Key_A);
    QVERIFY(capture.text().contains("key went wrong"));
    // An empty Lua stack shows that each call cleaned up after itself; a leftover result or error
    // message would raise the count and pile up with further events.
    QCOMPARE(lua_gettop(m_script->L()), 0);
}

// The callback closes its own widget and then goes on running, so "closed" must be noted before
// "end": onEnd has to wait until the callback is done.
void tst_WidgetBridge::callbackClosingItsWidget()
{
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onMousePress() self:__close(); note('closed') end\n"
                           "function C:onEnd() note('end', self:__size()) end\n"
                           "w = make(C)"),
             QByteArray());
    // A QPointer turns null when the widget is deleted, so the test can wait for that without
    // touching a dangling pointer.
    QPointer<QWidget> w = m_script->widget("w");
    QVERIFY(w);
    QTest::mousePress(w, Qt::LeftButton);
    // Goes to the same widget after its script has closed it, so the widget must still exist when
    // the press returns and may be deleted only later.
    QTest::mouseRelease(w, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kKelvoTestPatienceMs);
    // "onEnd" runs once the object has left the map, so its own functions
    // find nothing.
    QCOMPARE(m_script->logged(), QByteArray("closed;end"));
}

QTEST_MAIN(tst_WidgetBridge)

#include "tst_WidgetBridge.moc"
