/*
 * Follows a long text through two stages: ServerText::cut, which limits its length in UTF-16 units
 * and appends "…", and the elided label, which must also fit its width. The cut is tested at its
 * exact limit, inside tags and around surrogate pairs. The label is then tested for showing the
 * mark whenever something is missing, whether length or width caused it.
 */
#include "KelvoAnalystUi_ElidedLabel.h"
#include "ServerText.h"

#include <QtTest>

// A server's name or title from where it is read (kept up to a length no
// screen shows, the cut marked) to the label that shows it on one line.
class tst_ServerText : public QObject
{
    Q_OBJECT

private slots:
    void keptAsRead_data();
    void keptAsRead();
    void cutKeepsPairsWhole_data();
    void cutKeepsPairsWhole();
    void labelMarksEveryCut_data();
    void labelMarksEveryCut();
};

void tst_ServerText::keptAsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // Exactly at the limit, one UTF-16 unit a character. The mark comes on top of the limit, so a
    // cut text can be kMaxChars + 1 units long.
    const QString longest(ServerText::kMaxChars, QChar(0x677f));
    const QChar mark(0x2026);
    QTest::newRow("short whole") << QStringLiteral("行情") << QStringLiteral("行情");
    QTest::newRow("longest whole") << longest << longest;
    QTest::newRow("one more is cut") << longest + QLatin1Char('x') << longest + mark;
    QTest::newRow("400,000 characters") << QString(400000, QLatin1Char('n')) << QString(ServerText::kMaxChars, QLatin1Char('n')) + mark;
    // The opening tag counts towards the limit: its 3 units leave kMaxChars - 3 for the text, and
    // the closing tag is lost.
    QTest::newRow("markup whose tags are whole at the cut")
        << QStringLiteral("<b>") + QString(5000, QLatin1Char('x')) + QStringLiteral("</b>")
        << QStringLiteral("<b>") + QString(ServerText::kMaxChars - 3, QLatin1Char('x')) + mark;
    // The limit falls inside the span's attribute, so the cut goes back to before "<span" and
    // keeps just the 5 units of "<p>ab".
    QTest::newRow("cut through a tag stops before it")
        << QStringLiteral("<p>ab<span title=\"") + QString(5000, QLatin1Char('q')) + QStringLiteral("\">c</span></p>")
        << QStringLiteral("<p>ab") + mark;
    QTest::newRow("plain text with a lone < is cut where it is")
        << QStringLiteral("a<") + QString(5000, QLatin1Char('b')) << QStringLiteral("a<") + QString(ServerText::kMaxChars - 2, QLatin1Char('b')) + mark;
}

void tst_ServerText::keptAsRead()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(ServerText::cut(text), kept);
}

void tst_ServerText::cutKeepsPairsWhole_data()
{
    // Characters outside the basic plane (here U+1F600) are two UTF-16
    // units: a cut between them would leave half a character before "…".
    QTest::addColumn<int>("pairAt");
    // Units that follow the pair; -1 stands for none, with the whole text put in markup.
    QTest::addColumn<int>("after");
    const int max = ServerText::kMaxChars;
    QTest::newRow("pair ending at the last unit kept") << max - 2 << 10;
    // The pair's first half would be the last unit kept and its second half the first one dropped.
    QTest::newRow("pair across the cut") << max - 1 << 10;
    QTest::newRow("pair just after the cut") << max << 10;
    QTest::newRow("pair across the cut, text one unit longer than kept") << max - 1 << 0;
    QTest::newRow("pair across the cut in markup") << max - 1 << -1;
}

void tst_ServerText::cutKeepsPairsWhole()
{
    QFETCH(int, pairAt);
    QFETCH(int, after);
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QString text = QString(pairAt, QChar(0x677f)) + pair + QString(qMax(after, 0), QChar(0x677f));
    // Three filler units give way to the three of "<b>", so the pair stays at pairAt.
    if (after < 0)
        text = QStringLiteral("<b>") + text.mid(3) + QStringLiteral("</b>");
    const QString kept = ServerText::cut(text);
    QVERIFY(kept.size() > 1);
    QVERIFY(kept.endsWith(QChar(0x2026)));
    // Every unit kept is a whole character: no half of a pair alone.
    for (int i = 0; i < kept.size(); ++i) {
        if (kept.at(i).isHighSurrogate())
            QVERIFY2(i + 1 < kept.size() && kept.at(i + 1).isLowSurrogate(), qPrintable(QString::number(i)));
        else if (kept.at(i).isLowSurrogate())
            QVERIFY2(i > 0 && kept.at(i - 1).isHighSurrogate(), qPrintable(QString::number(i)));
    }
    // Whatever is kept is the text's own beginning, up to a unit short.
    QVERIFY(text.startsWith(kept.chopped(1)));
    // Avoiding a split pair may cost one unit and no more.
    QVERIFY(kept.size() - 1 >= ServerText::kMaxChars - 1);
    // The pair survives exactly when both halves fit: at kMaxChars - 2 it ends on the limit and is
    // kept, at kMaxChars - 1 it would pass it by one and is dropped.
    QCOMPARE(kept.contains(pair), pairAt + 2 <= ServerText::kMaxChars);
}

void tst_ServerText::labelMarksEveryCut_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short title whole") << QStringLiteral("通知") << false;
    QTest::newRow("wider than the label") << QString(300, QChar(0x4e00)) << true;
    // The cut falls inside the tag, so the short visible text is lost. What is left would fit the
    // label, and the mark must still appear.
    QTest::newRow("cut inside its markup, the rest short")
        << QStringLiteral("<span title=\"") + QString(70000, QLatin1Char('q')) + QStringLiteral("\">短</span>") << true;
    // Zero-width spaces take up no room, so here the length and not the width has to bring the
    // mark.
    QTest::newRow("markup whose text is longer than read, narrow")
        << QStringLiteral("<i>") + QString(5000, QChar(0x200b)) + QStringLiteral("</i>") << true;
}

void tst_ServerText::labelMarksEveryCut()
{
    QFETCH(QString, title);
    QFETCH(bool, cut);
    KelvoAnalystUi_ElidedLabel label;
    label.resize(600, 30);
    label.setTitle(title);
    QCOMPARE(label.text().endsWith(QChar(0x2026)), cut);
    // The width is measured with the mark included.
    QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width());
    // The label gives back the full title, not the shortened text it shows.
    QCOMPARE(label.title(), title);
}

QTEST_MAIN(tst_ServerText)
#include "tst_ServerText.moc"
