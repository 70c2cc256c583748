#include "KelvoTest_WaitFor.h"
#include "KelvoTest_XWindows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

namespace {

// An edit that notes when a key is let go, not the releases the display's
// own repeat sends between its repeated presses.
class ReleaseNotingEdit : public QLineEdit
{
public:
    bool released = false;

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!event->isAutoRepeat())
            released = true;
        QLineEdit::keyReleaseEvent(event);
    }
};

} // namespace

// The virtual display the headless runs and the tests type into
// (with-xvfb.sh): a typing tool that a busy machine holds between a key's
// press and its release, for longer than a keyboard's repeat delay, still
// types the key once; a repeated key made the headless login's password
// wrong.
class tst_VirtualDisplayKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aKeyHeldLongTypesOnce_data();
    void aKeyHeldLongTypesOnce();
};

void tst_VirtualDisplayKeys::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run on X (scripts/with-xvfb.sh)");
}

void tst_VirtualDisplayKeys::aKeyHeldLongTypesOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    // What the headless login types: the name's letters, the password's
    // digits.
    QTest::newRow("a letter") << "a" << "a";
    QTest::newRow("a digit") << "3" << "3";
}

void tst_VirtualDisplayKeys::aKeyHeldLongTypesOnce()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    ReleaseNotingEdit edit;
    edit.resize(300, 40);
    edit.show();
    const QString window = QString::number(edit.winId());
    QVERIFY(kelvoTestWaitFor([&] {
        KelvoTest_XWindows::run(QStringLiteral("xdotool"), {"windowfocus", window});
        return edit.hasFocus();
    }));
    // Two seconds between press and release: three times the usual delay
    // before a held key repeats, as long as a busy machine has stalled the
    // tool.
    QVERIFY(!KelvoTest_XWindows::run(QStringLiteral("xdotool"), {"keydown", key, "sleep", "2", "keyup", key}).isNull());
    QVERIFY(kelvoTestWaitFor([&] { return edit.released; }));
    QCOMPARE(edit.text(), typed);
}

QTEST_MAIN(tst_VirtualDisplayKeys)
#include "tst_VirtualDisplayKeys.moc"
