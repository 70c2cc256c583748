/*
 * Searches a copied list of commodities on a worker thread. takeSnapshot fills three parallel
 * arrays before start(), and the worker only reads them afterwards, so they need no lock. setText
 * stores the text under the mutex and releases the semaphore that run sleeps on; each pass then
 * walks the prefix tree one character at a time and emits the matches of the node it ends at.
 */
#include "KelvoAnalyst_MerpChooseThread.h"

#include "KelvoAnalyst_DataPool.h"
#include "tMerp.h"

#include <QMetaType>
#include <QMutexLocker>

namespace {

struct SnapshotTarget
{
    QVector<QString>* names;
    QVector<QString>* codes;
    QVector<int>* markets;
};

void addToSnapshot(tMerp* merp, void* context, bool*)
{
    auto* target = static_cast<SnapshotTarget*>(context);
    target->names->append(merp->name);
    target->codes->append(merp->code);
    target->markets->append(merp->marketId);
}

// Enough wake-ups that a worker asleep on any count still finds the stop.
const int kStopWakeUps = 20;

} // namespace

KelvoAnalyst_MerpChooseThread::KelvoAnalyst_MerpChooseThread(QObject* parent)
    : QThread(parent)
    , m_root(QString(), nullptr, this)
{
    // A signal queued to another thread copies its arguments, which needs the type registered
    // under the name used in the signal.
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

KelvoAnalyst_MerpChooseThread::~KelvoAnalyst_MerpChooseThread()
{
    // The flag goes up before the wake-ups, so a worker woken by them finds it set.
    m_stop = true;
    m_wake.release(kStopWakeUps);
    wait();
}

void KelvoAnalyst_MerpChooseThread::takeSnapshot(const KelvoAnalyst_DataPool* pool)
{
    Q_ASSERT(!isRunning());
    m_names.clear();
    m_codes.clear();
    m_markets.clear();
    m_generation = pool ? pool->generation() : 0;
    if (pool) {
        SnapshotTarget target{&m_names, &m_codes, &m_markets};
        pool->forEachMerp(addToSnapshot, &target);
    }
}

void KelvoAnalyst_MerpChooseThread::setText(const QString& text)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_pending = text;
    }
    // Each call adds one wake-up, but only the newest text is kept: "a" followed quickly by "ab"
    // can give two passes that both search "ab".
    m_wake.release();
}

void KelvoAnalyst_MerpChooseThread::wakeUp()
{
    m_wake.release();
}

tMerp* KelvoAnalyst_MerpChooseThread::merpAt(int index) const
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!pool || pool->generation() != m_generation || index < 0 || index >= m_codes.size())
        return nullptr;
    return pool->findMerp(m_markets.at(index), m_codes.at(index));
}

void KelvoAnalyst_MerpChooseThread::run()
{
    m_pinyin.reset(new PinyinMap);
    loadPinyinMap(*m_pinyin);
    // The root stands for the empty text and matches every index; the first character's search
    // starts from this full list.
    m_root.hits.resize(m_codes.size());
    for (int i = 0; i < m_root.hits.size(); ++i)
        m_root.hits[i] = i;

    for (;;) {
        m_wake.acquire();
        // A worker told to stop runs no further pass: nobody would see it.
        if (m_stop)
            break;
        QString text;
        {
            const QMutexLocker lock(&m_mutex);
            text = m_pending;
        }
        tChooseNode* node = &m_root;
        for (QChar c : text)
            node = childNode(node, c);
        emit signal_Return(node->text, node->hits);
    }
    m_pinyin.reset();
}

tChooseNode* KelvoAnalyst_MerpChooseThread::childNode(tChooseNode* node, QChar c)
{
    // Lower-casing makes "AB" and "ab" share one node.
    const QString key = node->text + c.toLower();
    if (tChooseNode* child = node->children.value(key))
        return child;
    auto* child = new tChooseNode(key.toLower(), node, node->owner);
    node->children.insert(key, child);
    search(child);
    return child;
}

void KelvoAnalyst_MerpChooseThread::search(tChooseNode* node)
{
    ++m_searches;
    if (!node->parent) {
        node->hits = m_root.hits;
        return;
    }
    // Whatever contains "abc" also contains "ab", so the parent's matches are the only candidates.
    // Appending in their order keeps the list in snapshot order.
    const QVector<int>& candidates = node->parent->hits;
    node->hits.clear();
    for (int i : candidates) {
        if (m_names.at(i).contains(node->text, Qt::CaseInsensitive)
            || m_codes.at(i).contains(node->text, Qt::CaseInsensitive)
            || matchPinyinInitials(*m_pinyin, m_names.at(i), node->text))
            node->hits.append(i);
    }
}
