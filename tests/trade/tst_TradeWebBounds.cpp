#include "KelvoTest_HeaderShape.h"
#include "KelvoTest_HeapCount.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTrade_ViewWindows.h"
#include "QPeltClient_ChangePasswordWindow.h"
#include "QPeltClient_SimulantApplyWindow.h"
#include "TradeSessionFixture.h"
#include "TradeWebReplies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// Every web reply the plug-in reads, as the session and the forms ask for
// it, against bodies at its limit, past it (announced, unannounced,
// chunked, trickled in) and without end, and against heads that lie or do
// not end: a body within the limit is read, any other is dropped and its
// request fails as the request's own failure shows, and what the program
// holds meanwhile stays a small multiple of the limit.
class tst_TradeWebBounds : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void bodiesPerReply_data();
    void bodiesPerReply();
    void headersPerReply_data();
    void headersPerReply();
    void endsWithReplyPending_data();
    void endsWithReplyPending();
};

namespace {

enum Kind {
    MerpDetails,
    OwnerName,
    OrderCounts,
    DemoAccountForm,
    PasswordForm,
};

enum Shape {
    AtTheLimit,
    AByteOverAnnounced,
    OverUnannounced,
    OverChunked,
    OverTrickled,
    Endless,
    // At the limit, its coding named: as it is, or coded though the request
    // asked for it as it is.
    IdentityNamed,
    GzipNamed,
    DeflateNamed,
};

qint64 limitOf(Kind kind)
{
    switch (kind) {
    case MerpDetails:
        return kMerpDetailsMaxBytes;
    case OwnerName:
        return kUserNameMaxBytes;
    case OrderCounts:
        return kDayOrderCountsMaxBytes;
    case DemoAccountForm:
    case PasswordForm:
        return kTradeFormReplyMaxBytes;
    }
    return 0;
}

// An answer of kind that reads, without its padding.
QByteArray core(Kind kind)
{
    switch (kind) {
    case MerpDetails:
        return R"({"mer":[{"SMid":5,"SMMcode":"AG01","SMName":"银条"}]})";
    case OwnerName:
        return QByteArray();
    case OrderCounts:
        return R"({"MList":[{"MPCode":"AG01","DCount":5,"CCount":2}]})";
    case DemoAccountForm:
        return R"({"logname":"s1001","logpwd":"x"})";
    case PasswordForm:
        return R"({"result":"B"})";
    }
    return QByteArray();
}

// What pads an answer of kind and leaves it as it reads.
QByteArray padding(Kind kind, qint64 size)
{
    return QByteArray(int(size), kind == OwnerName ? 'N' : ' ');
}

// An answer of kind that reads, padded to size bytes.
QByteArray answer(Kind kind, qint64 size)
{
    const QByteArray text = core(kind);
    return text + padding(kind, size - text.size());
}

// body, its Content-Encoding named coding.
KelvoTest_HttpResponder::Response named(const QByteArray& body, const QByteArray& coding)
{
    KelvoTest_HttpResponder::Response response = KelvoTest_HttpResponder::ok(body);
    response.headers << "Content-Encoding: " + coding;
    return response;
}

// Every body over the limit, or coded, would read as an answer were it
// taken whole as it came: only the bound drops it.
KelvoTest_HttpResponder::Response responseOf(Kind kind, Shape shape)
{
    const qint64 limit = limitOf(kind);
    const QByteArray lead = core(kind);
    KelvoTest_HttpResponder::Response response;
    switch (shape) {
    case AtTheLimit:
        return KelvoTest_HttpResponder::ok(answer(kind, limit));
    case AByteOverAnnounced:
        return KelvoTest_HttpResponder::ok(answer(kind, limit + 1));
    case OverUnannounced:
        return KelvoTest_HttpResponder::stream(padding(kind, limit / 2 + 1), 2, 0, lead);
    case OverChunked:
        response = KelvoTest_HttpResponder::ok(answer(kind, limit + 1));
        response.chunked = true;
        return response;
    case OverTrickled:
        return KelvoTest_HttpResponder::stream(padding(kind, limit / 16), 17, 5, lead);
    case Endless:
        return KelvoTest_HttpResponder::stream(padding(kind, qMin<qint64>(limit, 64 * 1024)),
                                               KelvoTest_HttpResponder::kEndless, 0, lead);
    case IdentityNamed:
        return named(answer(kind, limit), "identity");
    case GzipNamed:
        return named(answer(kind, limit), "gzip");
    case DeflateNamed:
        return named(answer(kind, limit), "deflate");
    }
    return response;
}

const QHash<QString, QString> kParticulars{
    {"m_userNameLineEdit", "用户甲"}, {"m_phoneLineEdit", "1234567"},     {"m_IDNOLineEdit", "A123"},
    {"m_faxLineEdit", "0"},           {"m_postalcodeLineEdit", "100000"}, {"m_addrLineEdit", "a"},
    {"m_mailLineEdit", "b"}};

template <class Form>
QPointer<Form> opened()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (Form* form = qobject_cast<Form*>(widget))
            return form;
    }
    return nullptr;
}

bool fill(QWidget* form, const QHash<QString, QString>& texts)
{
    for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
        QLineEdit* edit = form->findChild<QLineEdit*>(text.key());
        if (!edit)
            return false;
        edit->setText(text.value());
    }
    return true;
}

bool press(QWidget* form, const char* button)
{
    QPushButton* pushButton = form->findChild<QPushButton*>(QLatin1String(button));
    if (!pushButton || !pushButton->isEnabled())
        return false;
    pushButton->click();
    return true;
}

// The forms' answers as the user is told them.
const QString kNewAccount
    = QStringLiteral("新开帐户\r\n用户名：s1001\r\n密码：x\r\n此帐户为模拟帐户请在登录界面选择模拟服务器登录");
const QString kNoAccount = QStringLiteral("申请新开模拟帐户出错.");
const QString kWrongPassword = QStringLiteral("修改密码\r\n原始密码输入错误");
const QString kPasswordServerError
    = QStringLiteral("服务器回应错误(200),修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统");

const QList<QPair<Kind, const char*>> kKinds{{MerpDetails, "merchandise details"},
                                             {OwnerName, "owner name"},
                                             {OrderCounts, "order counts"},
                                             {DemoAccountForm, "demo account form"},
                                             {PasswordForm, "password form"}};

// What the password form tells of a request that went out with no status
// back.
const QString kPasswordNoResult = QStringLiteral("网络故障，修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统");

// One request of kind on a session fixture, answered with response, asked
// as the session or its form asks it; what the program holds is counted
// from the request on.
class Request
{
public:
    Request(TradeSessionFixture& f, Kind kind)
        : m_f(f)
        , m_kind(kind)
    {
        // What the client holds, not what the server queues for it: the
        // server keeps a body of its own only for a chunked one, which it
        // encodes.
        f.web.server().setStreamBacklog(64 * 1024);
        if (kind == DemoAccountForm) {
            KelvoTrade_ViewWindows().openSimulantApplyWindow(f.session());
            m_form = opened<QPeltClient_SimulantApplyWindow>().data();
            QVERIFY(m_form && fill(m_form, kParticulars));
        } else if (kind == PasswordForm) {
            KelvoTrade_ViewWindows().openChangePasswordWindow();
            m_form = opened<QPeltClient_ChangePasswordWindow>().data();
            QVERIFY(m_form
                    && fill(m_form, {{"m_olePasswordLineEdit", "a"},
                                     {"m_newPasswordLineEdit1", "b"},
                                     {"m_newPasswordLineEdit", "b"}}));
        }
        // A form tells what came of its request when the reply ends, not
        // when its own wait runs out.
        if (m_form)
            static_cast<KelvoTrade_WebForm*>(m_form.data())->setReplyIntervalMs(60 * 60 * 1000);
    }

    // The session's own requests answered as the fixture answers them, the
    // reply to come from now on is the only one in flight.
    void settle()
    {
        switch (m_kind) {
        case MerpDetails:
            QVERIFY(kelvoTestWaitFor([] { return merpDInfoMap.contains(5); }, kKelvoTestPatienceMs));
            break;
        case OwnerName:
        case OrderCounts:
            // A login before, so that the one asked is no first.
            QCOMPARE(m_f.login().size(), 1);
            QVERIFY(kelvoTestWaitFor([this] { return cpUserName == QStringLiteral("Name1")
                                                     && m_f.session()->dayOrderCounts.contains("AG01"); },
                                     kKelvoTestPatienceMs));
            break;
        case DemoAccountForm:
        case PasswordForm:
            break;
        }
        QVERIFY(kelvoTestWaitFor([this] { return m_f.web.server().openConnections().isEmpty(); },
                                 kKelvoTestPatienceMs));
    }

    // Asks for the reply, answered with response; true once it came.
    bool ask(const KelvoTest_HttpResponder::Response& response)
    {
        return send(response) && kelvoTestWaitFor(m_came, kKelvoTestPatienceMs);
    }

    // Ends what asked for the reply as the program's end does: the session
    // with its web services, or the form.
    void end()
    {
        if (m_form)
            delete m_form.data();
        else
            m_f.root.reset();
    }

    // Asks for the reply, answered with response; false when it could not.
    bool send(const KelvoTest_HttpResponder::Response& response)
    {
        switch (m_kind) {
        case MerpDetails:
            // Asked for as the session is made; it goes out once the event
            // loop runs.
            m_f.root.reset();
            m_f.web.setResponse(KelvoTest_TradeConfig::kMerpPropertyTarget, response);
            merpDInfoMap.insert(999, MerpDInfo());
            m_f.root.reset(new KelvoTradeSystem(m_f.ui));
            count();
            m_came = [] { return !merpDInfoMap.contains(999); };
            break;
        case OwnerName:
            m_f.web.setResponse(TradeSessionFixture::userNameTarget("user1"), response);
            cpUserName = QStringLiteral("mark");
            count();
            if (m_f.login().size() != 1)
                return false;
            m_came = [] { return cpUserName != QStringLiteral("mark"); };
            break;
        case OrderCounts:
            m_f.web.setResponse(TradeSessionFixture::orderCountTarget("user1"), response);
            m_f.session()->dayOrderCounts.insert("mark", 1);
            count();
            if (m_f.login().size() != 1)
                return false;
            m_came = [this] { return !m_f.session()->dayOrderCounts.contains("mark"); };
            break;
        case DemoAccountForm:
            m_f.web.setDefaultResponse(response);
            count();
            if (!press(m_form, "m_applyPushButton"))
                return false;
            m_came = [this] { return !m_f.messages().isEmpty(); };
            break;
        case PasswordForm:
            m_f.web.setDefaultResponse(response);
            count();
            if (!press(m_form, "m_changePasswordPushButton"))
                return false;
            m_came = [this] { return !m_f.messages().isEmpty(); };
            break;
        }
        return true;
    }

    // Stops counting; the peak stays a small multiple of the limit.
    void checkPeak()
    {
        if (!m_heap)
            return;
        m_heap->stop();
        const qint64 limit = limitOf(m_kind);
        qInfo("held at most %lld bytes, %.2f times the limit of %lld", m_heap->peakBytes(),
              double(m_heap->peakBytes()) / double(limit), limit);
        QVERIFY2(m_heap->peakBytes() <= 2 * limit + 2 * 1024 * 1024, qPrintable(QString::number(m_heap->peakBytes())));
    }

    // What the request left: the answer read, or the kind's own failure
    // (failure: what the password form tells of it).
    void checkOutcome(bool read, const QString& failure)
    {
        switch (m_kind) {
        case MerpDetails:
            QCOMPARE(merpDInfoMap.keys(), read ? QList<qint32>{5} : QList<qint32>{});
            break;
        case OwnerName:
            QCOMPARE(cpUserName, read ? QString(answer(OwnerName, limitOf(OwnerName))) : QString());
            break;
        case OrderCounts:
            QCOMPARE(m_f.session()->dayOrderCounts.keys(), read ? QStringList{"AG01"} : QStringList{});
            break;
        case DemoAccountForm:
            QCOMPARE(m_f.messages(), QStringList{read ? kNewAccount : kNoAccount});
            break;
        case PasswordForm:
            QCOMPARE(m_f.messages(), QStringList{read ? kWrongPassword : failure});
            QVERIFY(m_form);
            QVERIFY(!static_cast<KelvoTrade_WebForm*>(m_form.data())->isWaiting());
            break;
        }
    }

private:
    void count()
    {
        if (KelvoTest_HeapCount::isAvailable())
            m_heap.reset(new KelvoTest_HeapCount);
    }

    TradeSessionFixture& m_f;
    const Kind m_kind;
    QPointer<QWidget> m_form;
    std::unique_ptr<KelvoTest_HeapCount> m_heap;
    std::function<bool()> m_came;
};

} // namespace

void tst_TradeWebBounds::cleanup()
{
    QList<QPointer<QWidget>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KelvoTrade_WebForm*>(widget))
            forms << widget;
    }
    for (const QPointer<QWidget>& form : forms)
        delete form.data();
}

void tst_TradeWebBounds::bodiesPerReply_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("shape");
    const QList<QPair<Shape, const char*>> shapes{{AtTheLimit, "at the limit is read"},
                                                  {AByteOverAnnounced, "a byte over, announced, is dropped"},
                                                  {OverUnannounced, "over, unannounced, is dropped"},
                                                  {OverChunked, "over, chunked, is dropped"},
                                                  {OverTrickled, "over, trickled in, is dropped"},
                                                  {Endless, "without end is dropped"},
                                                  {IdentityNamed, "named as it is is read"},
                                                  {GzipNamed, "named gzip-coded is dropped"},
                                                  {DeflateNamed, "named deflate-coded is dropped"}};
    for (const auto& kind : kKinds) {
        for (const auto& shape : shapes)
            QTest::addRow("%s %s", kind.second, shape.second) << int(kind.first) << int(shape.first);
    }
}

void tst_TradeWebBounds::bodiesPerReply()
{
    QFETCH(int, kind);
    QFETCH(int, shape);
    const bool read = shape == AtTheLimit || shape == IdentityNamed;
    TradeSessionFixture f;
    Request request(f, Kind(kind));
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(request.ask(responseOf(Kind(kind), Shape(shape))));
    request.checkPeak();
    request.checkOutcome(read, kPasswordServerError);
}

void tst_TradeWebBounds::headersPerReply_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("shape");
    for (const auto& kind : kKinds) {
        for (KelvoTest_HeaderShape::Shape shape : KelvoTest_HeaderShape::all())
            QTest::addRow("%s, %s", kind.second, KelvoTest_HeaderShape::name(shape)) << int(kind.first) << int(shape);
    }
}

void tst_TradeWebBounds::headersPerReply()
{
    // Each head over an answer that reads at the limit: the request fails
    // as the kind's requests fail, its connection closes, and the threads,
    // the open files and the heap come back to what they were.
    QFETCH(int, kind);
    QFETCH(int, shape);
    const auto headShape = KelvoTest_HeaderShape::Shape(shape);
    TradeSessionFixture f;
    Request request(f, Kind(kind));
    QVERIFY(!QTest::currentTestFailed());
    request.settle();
    QVERIFY(!QTest::currentTestFailed());
    const int threads = KelvoTest_ProcessCounts::threads();
    const int files = KelvoTest_ProcessCounts::fds();
    QVERIFY(request.ask(KelvoTest_HeaderShape::response(headShape, answer(Kind(kind), limitOf(Kind(kind))))));
    request.checkPeak();
    request.checkOutcome(false, KelvoTest_HeaderShape::statusRead(headShape) ? kPasswordServerError
                                                                              : kPasswordNoResult);
    QVERIFY(kelvoTestWaitFor([&] { return f.web.server().openConnections().isEmpty(); }, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&] { return KelvoTest_ProcessCounts::threads() <= threads; }, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&] { return KelvoTest_ProcessCounts::fds() <= files; }, kKelvoTestPatienceMs));
}

void tst_TradeWebBounds::endsWithReplyPending_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("held");
    for (const auto& kind : kKinds) {
        QTest::addRow("%s, in a header line without end", kind.second) << int(kind.first) << false;
        QTest::addRow("%s, before its head", kind.second) << int(kind.first) << true;
    }
}

void tst_TradeWebBounds::endsWithReplyPending()
{
    // A reply in a header line without end, or before its head, is pending
    // when the program ends: what asked for it goes within a second, its
    // connection closed.
    QFETCH(int, kind);
    QFETCH(bool, held);
    TradeSessionFixture f;
    Request request(f, Kind(kind));
    QVERIFY(!QTest::currentTestFailed());
    request.settle();
    QVERIFY(!QTest::currentTestFailed());
    const int connections = f.web.server().connectionCount();
    KelvoTest_HttpResponder::Response pending = KelvoTest_HeaderShape::response(KelvoTest_HeaderShape::EndlessHeaderLine, "x");
    pending.held = held;
    QVERIFY(request.send(pending));
    QVERIFY(f.web.server().waitForConnections(connections + 1));
    QVERIFY(f.web.server().waitForReceived(connections, "\r\n\r\n"));
    QElapsedTimer clock;
    clock.start();
    request.end();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // A held answer holds the server's thread, which sees the close once
    // it lets the answer go.
    f.web.release();
    QVERIFY(kelvoTestWaitFor([&] { return f.web.server().openConnections().isEmpty(); }, kKelvoTestPatienceMs));
}

QTEST_MAIN(tst_TradeWebBounds)
#include "tst_TradeWebBounds.moc"
