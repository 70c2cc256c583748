/*
 * Fills a forum site with boards, categories, topics and news in the constructor, then adds one
 * round of new content each time the timer fires or publish() is called. The site object holds the
 * content and answers the web requests, while the round counter picks each round's board and
 * subject. A round stores its item before it tells the login connections, so a client that fetches
 * on the message can find it. The login server is borrowed and has to outlive the rounds.
 */
#include "KelvoDemo_Forum.h"

#include "KelvoDemo_Centre.h"
#include "KelvoTest_LoginServer.h"

#include <QJsonObject>

namespace {

// The boards new topics go to, in turn.
const int kPublicBoards[] = {2, 3, 4, 5};
// publish() indexes this by the round modulo 8, so adding or removing a subject needs the same
// change there.
const char* const kSubjects[] = {"铜价午后走强", "白银库存回落", "现货升水扩大", "交割月临近",
                                 "铝锭到港增加", "镍价震荡整理", "锌矿加工费下调", "成交量放大"};

} // namespace

KelvoDemo_Forum::KelvoDemo_Forum(const QString& path, const QList<int>& ownerUids, KelvoTest_LoginServer* login,
                                 QObject* parent)
    : QObject(parent)
    , m_site(path)
    , m_login(login)
{
    seed(ownerUids);
    connect(&m_timer, &QTimer::timeout, this, &KelvoDemo_Forum::publish);
}

void KelvoDemo_Forum::seed(const QList<int>& ownerUids)
{
    QList<KelvoTest_ForumSite::Board> boards{{2, 1, QStringLiteral("行情讨论"), QString(), false, 0},
                                             {3, 2, QStringLiteral("现货交易"), QString(), false, 0},
                                             {4, 3, QStringLiteral("新手入门"), QStringLiteral("showforum-4.aspx"), false, 0},
                                             {5, 4, QStringLiteral("交割仓储"), QString(), false, 0}};
    // One private board, listed for each of its users alone.
    for (int uid : ownerUids)
        boards.append({20, 9, QStringLiteral("会员专区"), QString(), true, uid});
    // Each owner's entry uses board id 20, so the owners share the topics seeded for it below.
    m_site.setBoards(boards);
    // The last value is the parent category: 11 and 12 hang under 10, and 0 marks a top one.
    m_site.setCategories({{10, QStringLiteral("市场要闻"), QString(), 0},
                          {11, QStringLiteral("国内"), QString(), 10},
                          {12, QStringLiteral("国际"), QString(), 10},
                          {13, QStringLiteral("公告"), QString(), 0}});
    const QDateTime now = KelvoDemo_Centre::wallNow();
    struct Seed
    {
        int fid;
        const char* title;
        int daysAgo;
        int istop, isnew, attachment, isdigest;
        bool replied;
    };
    const Seed topics[] = {
        {2, "【置顶】论坛使用须知", 9, 1, 0, 0, 0, true},
        {2, "今日铜价走势分析", 0, 0, 1, 2, 0, false},
        {2, "白银多空分歧加大", 0, 0, 0, 0, 1, true},
        {3, "现货挂牌规则问答", 1, 0, 0, 1, 2, true},
        {3, "本周交收安排", 0, 0, 1, 3, 3, true},
        {4, "如何看懂分时图", 3, 0, 0, 0, 0, false},
        {5, "仓单注册流程", 1, 0, 0, 1, 0, true},
        {20, "会员月度策略", 0, 0, 1, 2, 3, true},
        {20, "会员交流会通知", 5, 1, 0, 0, 0, false},
    };
    int id = 1000;
    for (const Seed& seed : topics) {
        KelvoTest_ForumSite::Topic topic;
        topic.id = ++id;
        topic.fid = seed.fid;
        topic.title = QString::fromUtf8(seed.title);
        // Besides its days, each topic goes ten minutes further back than the one before: the
        // third, id 1003, is 1800 seconds old.
        topic.dt = now.addDays(-seed.daysAgo).addSecs(-600 * (id - 1000));
        // A reply comes 300 seconds after its post; topics are at least 600 seconds old, so no
        // reply lies in the future.
        topic.lastpost = seed.replied ? topic.dt.addSecs(300) : topic.dt;
        topic.istop = seed.istop;
        topic.isnew = seed.isnew != 0;
        topic.attachment = seed.attachment;
        topic.isdigest = seed.isdigest;
        m_site.addTopic(topic);
    }
    const struct
    {
        int category;
        const char* title;
        int daysAgo;
    } news[] = {{11, "国内现货市场周报", 0}, {12, "国际金属价格回顾", 1}, {11, "仓储费用调整说明", 4}, {13, "系统维护公告", 0}};
    int newsId = 500;
    for (const auto& seed : news) {
        KelvoTest_ForumSite::News one;
        one.id = ++newsId;
        one.category = seed.category;
        one.title = QString::fromUtf8(seed.title);
        one.creattime = now.addDays(-seed.daysAgo).addSecs(-900 * (newsId - 500));
        m_site.addNews(one);
    }
}

void KelvoDemo_Forum::start(int intervalMs)
{
    // Zero or a negative interval leaves the timer stopped, but publish() still works when called
    // directly.
    if (intervalMs > 0)
        m_timer.start(intervalMs);
}

bool KelvoDemo_Forum::answer(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    return m_site.answer(target, response);
}

void KelvoDemo_Forum::push(const QJsonObject& item)
{
    const QJsonObject pushed = KelvoTest_LoginServer::pushedMessage(item);
    // Only connections open at this moment get the message; nothing is kept for later ones.
    for (int connection : m_login->server().openConnections())
        m_login->push(connection, pushed);
}

void KelvoDemo_Forum::publish()
{
    ++m_round;
    const QDateTime now = KelvoDemo_Centre::wallNow();
    KelvoTest_ForumSite::Topic topic;
    topic.id = m_site.newestTopicId() + 1;
    // The counter is raised first, so round 1 posts to board 3 with the second subject. As 4
    // divides 8, round 9 repeats that pair.
    topic.fid = kPublicBoards[m_round % 4];
    topic.title = QString::fromUtf8(kSubjects[m_round % 8]) + QStringLiteral(" (%1)").arg(m_round);
    topic.dt = now;
    topic.lastpost = now;
    topic.isnew = true;
    m_site.addTopic(topic);
    push(QJsonObject{{"cmd", 5}, {"fid", topic.fid}});
    if (m_round % 3 == 0) {
        KelvoTest_ForumSite::News news;
        news.id = m_site.newestNewsId() + 1;
        // Only multiples of 3 get here: rounds 3 and 9 are odd and give 11, rounds 6 and 12 give
        // 12.
        news.category = m_round % 2 ? 11 : 12;
        news.title = QStringLiteral("快讯：%1").arg(now.toString(QStringLiteral("hh:mm")));
        news.creattime = now;
        m_site.addNews(news);
        // The message's newsid carries the category number, not the id of the new item.
        push(QJsonObject{{"cmd", 5}, {"newsid", news.category}});
    }
}
