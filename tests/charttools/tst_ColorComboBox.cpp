/*
 * Drives a colour editor made of a line edit and a button through its three inputs: setColor(), a
 * typed name and the colour dialog behind the button. After each input the cases compare color(),
 * the text and the button's style sheet, which have to agree. An editor that was never given a
 * colour is the exception, with its text and style sheet both empty.
 */
#include "KelvoAnalystUi_ColorComboBox.h"
#include "KelvoTest_DialogWatch.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The colour field of the indicator dialogs: its swatch, its name and the
// colour dialog behind the swatch.
class tst_ColorComboBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshEditorIsInvalidAndEmpty();
    void setColorShowsTheName_data();
    void setColorShowsTheName();
    void typedNames_data();
    void typedNames();
    void colourDialog_data();
    void colourDialog();

private:
    QLineEdit* edit() const { return m_editor->findChild<QLineEdit*>(QStringLiteral("lineEdit")); }
    QPushButton* swatch() const { return m_editor->findChild<QPushButton*>(QStringLiteral("pushButton")); }

    std::unique_ptr<KelvoAnalystUi_ColorComboBox> m_editor;
    std::unique_ptr<QObject> m_watches;
};

void tst_ColorComboBox::init()
{
    m_editor.reset(new KelvoAnalystUi_ColorComboBox);
    m_watches.reset(new QObject);
}

void tst_ColorComboBox::cleanup()
{
    m_watches.reset();
    m_editor.reset();
}

void tst_ColorComboBox::freshEditorIsInvalidAndEmpty()
{
    QVERIFY(!m_editor->color().isValid());
    QCOMPARE(edit()->text(), QString());
    QCOMPARE(swatch()->styleSheet(), QString());
    QCOMPARE(swatch()->text(), QString());
    QCOMPARE(edit()->maxLength(), 30);
    QCOMPARE(m_editor->size(), QSize(196, 23));
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (QWidget* part : {static_cast<QWidget*>(m_editor.get()), static_cast<QWidget*>(edit()),
                          static_cast<QWidget*>(swatch())})
        QCOMPARE(part->focusPolicy(), Qt::NoFocus);
}

void tst_ColorComboBox::setColorShowsTheName_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("name");

    QTest::newRow("red") << QColor(Qt::red) << "#ff0000";
    // The name has no room for alpha: 16, 32 and 48 give 10, 20 and 30 in hex, while color() must
    // still return the alpha of 100.
    QTest::newRow("alpha dropped from the name") << QColor(16, 32, 48, 100) << "#102030";
    QTest::newRow("invalid shows black") << QColor() << "#000000";
}

void tst_ColorComboBox::setColorShowsTheName()
{
    QFETCH(QColor, colour);
    QFETCH(QString, name);

    m_editor->setColor(colour);
    QCOMPARE(m_editor->color(), colour);
    QCOMPARE(m_editor->color().isValid(), colour.isValid());
    QCOMPARE(edit()->text(), name);
    QCOMPARE(swatch()->styleSheet(), QStringLiteral("background-color:") + name);
    // The swatch is painted in the colour itself, not a paler shade of it.
    const QImage painted = swatch()->grab().toImage();
    // The button carries no text, so its centre pixel shows the background alone.
    QCOMPARE(QColor(painted.pixel(painted.rect().center())).name(), name);
}

void tst_ColorComboBox::typedNames_data()
{
    QTest::addColumn<QColor>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a keyword") << QColor() << "red" << QColor(Qt::red) << "#ff0000";
    QTest::newRow("a hex form") << QColor(Qt::red) << "#0f0" << QColor(Qt::green) << "#00ff00";
    QTest::newRow("no colour, while invalid") << QColor() << "reddish" << QColor() << "#000000";
    // Five hex digits are no form QColor accepts, so the text must go back to the name of the
    // current blue.
    QTest::newRow("no colour, while blue") << QColor(Qt::blue) << "#12345" << QColor(Qt::blue) << "#0000ff";
}

void tst_ColorComboBox::typedNames()
{
    QFETCH(QColor, current);
    QFETCH(QString, typed);
    QFETCH(QColor, colour);
    QFETCH(QString, shown);

    // An invalid current colour is not set, because setColor(QColor()) would already style the
    // swatch black. The row "reddish" needs an untouched editor, whose text turns to #000000 while
    // the style sheet stays empty.
    if (current.isValid())
        m_editor->setColor(current);
    edit()->setText(typed);
    // setText() does not emit editingFinished(), so the signal that Return would send is emitted
    // by hand.
    emit edit()->editingFinished();
    QCOMPARE(m_editor->color(), colour);
    QCOMPARE(edit()->text(), shown);
    QCOMPARE(swatch()->styleSheet(), colour.isValid() || current.isValid()
                                         ? QStringLiteral("background-color:") + shown
                                         : QString());
}

void tst_ColorComboBox::colourDialog_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("cancelled") << false << QColor(Qt::blue);
    QTest::newRow("picked") << true << QColor(Qt::darkCyan);
}

// The callback selects dark cyan in both rows, so the cancelled row shows that a selection is
// dropped on reject and the editor stays blue. offered is filled while the dialog is open and read
// after the click, which therefore has to return after the dialog has closed.
void tst_ColorComboBox::colourDialog()
{
    QFETCH(bool, pick);
    QFETCH(QColor, colour);

    m_editor->setColor(Qt::blue);
    QColor offered;
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), [&](QDialog* dialog) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(colours);
        offered = colours->currentColor();
        colours->setCurrentColor(Qt::darkCyan);
        if (pick)
            colours->accept();
        else
            colours->reject();
    });
    QTest::mouseClick(swatch(), Qt::LeftButton);
    QCOMPARE(offered, QColor(Qt::blue));
    QCOMPARE(m_editor->color(), colour);
    QCOMPARE(edit()->text(), colour.name());
    QCOMPARE(swatch()->styleSheet(), QStringLiteral("background-color:") + colour.name());
}

QTEST_MAIN(tst_ColorComboBox)

#include "tst_ColorComboBox.moc"
