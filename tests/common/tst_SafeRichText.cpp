/*
 * Puts each hostile text of a read trap through five ways of showing text, makes Qt lay out and
 * paint the result, then checks that the trap was not opened. Each row carries the display
 * function itself, so one test body serves them all. A second test checks that a tool tip still
 * shows its text unchanged, markup characters included.
 */
#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoMessageNotice.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QtTest>
#include <functional>

// Every way a text from a server or a file reaches the screen: a label, an
// elided title, a notice's title, a tool tip and a text edit. Shown with
// each hostile text, none reads what the text names.
class tst_SafeRichText : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextsReadNothing_data();
    void hostileTextsReadNothing();
    void toolTipShowsTheTextAsItStands_data();
    void toolTipShowsTheTextAsItStands();

private:
    // Shared by all rows: the data function takes its texts from it, and the test body resets it
    // before each showing.
    KelvoTest_ReadTrap m_trap;
};

using Show = std::function<QWidget*(QWidget* window, const QString& text)>;
// QtTest stores column values through QMetaType, so a std::function must be declared before it can
// be one.
Q_DECLARE_METATYPE(Show)

void tst_SafeRichText::hostileTextsReadNothing_data()
{
    QTest::addColumn<Show>("show");
    QTest::addColumn<QString>("text");
    const QList<QPair<QString, Show>> places{
        {QStringLiteral("label"),
         [](QWidget* window, const QString& text) {
             auto* label = new QLabel(window);
             KelvoAnalystUi_SafeRichText::setLabelText(label, text);
             return label;
         }},
        {QStringLiteral("elided title"),
         [](QWidget* window, const QString& text) {
             auto* label = new KelvoAnalystUi_ElidedLabel(window);
             label->setTitle(text);
             return label;
         }},
        {QStringLiteral("notice title"),
         [](QWidget* window, const QString& text) {
             auto* notice = new QWidget(window);
             auto* form = new KelvoMessageNotice::Form;
             KelvoMessageNotice::setupUi(notice, form, false);
             KelvoMessageNotice::setTitle(form, text, 162);
             delete form;
             return notice;
         }},
        {QStringLiteral("tool tip"),
         [](QWidget* window, const QString& text) {
             // The tip is a top-level window of its own, so the window it belongs to is returned
             // as the widget to show.
             QToolTip::showText(window->mapToGlobal(QPoint(10, 10)), KelvoAnalystUi_SafeRichText::plainToolTip(text),
                                window);
             return window;
         }},
        {QStringLiteral("text edit"),
         [](QWidget* window, const QString& text) {
             auto* edit = new QTextEdit(window);
             KelvoAnalystUi_SafeRichText::setEditText(edit, text);
             return edit;
         }},
    };
    for (const auto& place : places) {
        for (const auto& hostile : m_trap.hostileTexts())
            QTest::newRow(qPrintable(place.first + QStringLiteral(": ") + hostile.first)) << place.second
                                                                                         << hostile.second;
    }
}

void tst_SafeRichText::hostileTextsReadNothing()
{
    QFETCH(Show, show);
    QFETCH(QString, text);
    m_trap.reset();
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    QWidget* shown = show(&window, text);
    // A child made after its parent is visible stays hidden until shown, and a hidden one would
    // not be painted by the grab below.
    shown->show();
    shown->adjustSize();
    window.grab();
    // Grabbing the window leaves out the tip. Its class is private to Qt, so it is found by name.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            top->grab();
    }
    bool answered = false;
    // A zero timer fires only once the event loop runs, which gives work queued by the showing a
    // turn before the trap is asked.
    QTimer::singleShot(0, [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, kKelvoTestPatienceMs);
    QToolTip::hideText();
    QVERIFY(!m_trap.opened());
}

void tst_SafeRichText::toolTipShowsTheTextAsItStands_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "铜 1000";
    QTest::newRow("markup") << "<b>铜</b><img src=\"/etc/hostname\">";
    QTest::newRow("comparison") << "a < b & c > d";
}

void tst_SafeRichText::toolTipShowsTheTextAsItStands()
{
    QFETCH(QString, text);
    QTextDocument document;
    const QString tip = KelvoAnalystUi_SafeRichText::plainToolTip(text);
    // The same guess Qt makes for a tool tip's format. Markup returned unescaped would be taken as
    // HTML here, and "<b>铜</b>" would come back as "铜".
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    QCOMPARE(document.toPlainText(), text);
}

QTEST_MAIN(tst_SafeRichText)
#include "tst_SafeRichText.moc"
