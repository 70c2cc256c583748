/*
 * Renders a styled button to images and compares pixels, so the check rests on what is drawn and
 * not on the text of the style sheet. The button is grabbed enabled, then disabled, then focused,
 * each time next to a line edit that can hold the focus instead. The first image is the reference
 * for the other two, so it must be taken while the button is enabled and unfocused.
 */
#include "KelvoTest_TextInk.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTrade_ButtonStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

// The action windows' buttons (the contract dialog's 确定 among them) as a
// user sees them: disabled unlike enabled and still readable, focused
// unlike unfocused.
class tst_ButtonStyle : public QObject
{
    Q_OBJECT

private slots:
    void statesLookApart_data();
    void statesLookApart();
};

void tst_ButtonStyle::statesLookApart_data()
{
    QTest::addColumn<bool>("teal");
    QTest::newRow("teal, the confirming button") << true;
    QTest::newRow("green, the other") << false;
}

void tst_ButtonStyle::statesLookApart()
{
    QFETCH(bool, teal);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    // The style sheet is built from the object name, so the name must be set before the style is
    // asked for.
    button->setObjectName(QStringLiteral("okButton"));
    layout->addWidget(edit);
    layout->addWidget(button);
    window.setStyleSheet(teal ? tealButtonStyle(button->objectName()) : greenButtonStyle(button->objectName()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    edit->setFocus(Qt::MouseFocusReason);
    // Focus arrives only once the window is active, hence the wait. The cast gives both sides the
    // same type, as QCOMPARE requires.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(edit), kKelvoTestPatienceMs);

    const QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    const QRgb on = KelvoTest_TextInk::ground(enabled);
    const QRgb off = KelvoTest_TextInk::ground(disabled);
    // Adds up the differences of the three channels: 20 in each is just enough to pass.
    const int apart = qAbs(qRed(on) - qRed(off)) + qAbs(qGreen(on) - qGreen(off)) + qAbs(qBlue(on) - qBlue(off));
    QVERIFY2(apart >= 60, qPrintable(QStringLiteral("ground %1 enabled, %2 disabled")
                                         .arg(on & 0xffffff, 6, 16)
                                         .arg(off & 0xffffff, 6, 16)));
    const int contrast = KelvoTest_TextInk::contrast(disabled, disabled.rect());
    QVERIFY2(contrast >= 100, qPrintable(QString::number(contrast)));

    // A disabled widget is passed over by Tab, so the button has to be enabled again first.
    button->setEnabled(true);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    const QImage focused = button->grab().toImage();
    // The loop reads both images at the same coordinates, so their sizes must match.
    QCOMPARE(focused.size(), enabled.size());
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        // Counts the pixels whose grey value moved by 60 or more. A button 80 pixels wide needs 40
        // of them.
        for (int x = 0; x < focused.width(); ++x)
            changed += qAbs(qGray(focused.pixel(x, y)) - qGray(enabled.pixel(x, y))) >= 60;
    }
    // A mark that stands out: at least a line along it, clearly lighter or darker.
    QVERIFY2(changed >= button->width() / 2, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
}

QTEST_MAIN(tst_ButtonStyle)
#include "tst_ButtonStyle.moc"
