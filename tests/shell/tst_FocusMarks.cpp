/*
 * Checks by pixels that a button looks different once Tab has moved the focus to it. Each row
 * names a style sheet and a button's object name; the test grabs the button before and after the
 * key press and counts the pixels whose grey value clearly changed.
 */
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The style sheets of the message box and the plain dialogs (update,
// forum settings): a button tabbed to shows where the keyboard is.
class tst_FocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void tabbedButtonIsFramed_data();
    void tabbedButtonIsFramed();
};

void tst_FocusMarks::tabbedButtonIsFramed_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("name");
    QTest::newRow("message box, 确定") << ":/res/colorbtn.qss" << "btn_ok";
    QTest::newRow("message box, 取消") << ":/res/colorbtn.qss" << "btn_cancel";
    QTest::newRow("plain dialog button") << ":/res/selfbtn.qss" << "mOkBtn";
}

void tst_FocusMarks::tabbedButtonIsFramed()
{
    QFETCH(QString, styleSheet);
    QFETCH(QString, name);
    QWidget window;
    const QString style = gbkStyleSheet(styleSheet);
    // An empty sheet would leave the platform's own style in place and test the wrong thing.
    QVERIFY(!style.isEmpty());
    window.setStyleSheet(style);
    auto* layout = new QHBoxLayout(&window);
    // Created before the button, because Qt's tab order follows creation: Tab then leads from edit
    // to button.
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    button->setObjectName(name);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(edit), kKelvoTestPatienceMs);
    const QImage unfocused = button->grab().toImage();
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    const QImage focused = button->grab().toImage();
    // The loop reads both images at the same coordinates, so their sizes must agree.
    QCOMPARE(focused.size(), unfocused.size());
    // Counts pixels at least 60 of 255 grey levels apart; a button 80 wide needs 40.
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            changed += qAbs(qGray(focused.pixel(x, y)) - qGray(unfocused.pixel(x, y))) >= 60;
    }
    // A mark that stands out: at least a line along it, clearly lighter or darker.
    QVERIFY2(changed >= button->width() / 2, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
}

QTEST_MAIN(tst_FocusMarks)
#include "tst_FocusMarks.moc"
