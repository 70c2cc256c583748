#pragma once

#include "PinyinMap.h"
#include "tChooseNode.h"

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

class KelvoAnalyst_DataPool;
class tMerp;

// The commodity chooser's search. A snapshot of the data pool's commodities
// (names, codes, market numbers) is taken on the GUI thread before the
// worker starts; the worker then answers every text handed to it with the
// snapshot indices of the commodities whose name, code or name's pinyin
// initials contain it, ignoring case. Every answer stays in a prefix tree,
// so a longer text is only tested against the matches of the shorter one
// and a text searched before costs nothing.
//
// The snapshot keeps no record pointers: every login rebuilds the pool, so
// a commodity is looked up again by market number and code (merpAt), and
// only while the pool is the one the snapshot was taken from.
class KelvoAnalyst_MerpChooseThread final : public QThread
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_MerpChooseThread(QObject* parent = nullptr);
    // Stops the worker and waits for the pass it is in to end. The class is
    // final: no part of an object goes before its worker has ended.
    ~KelvoAnalyst_MerpChooseThread() override;

    // GUI thread, before start(): every commodity of the pool, in its order.
    void takeSnapshot(const KelvoAnalyst_DataPool* pool);
    // GUI thread: the newest text; one pass runs for every call.
    void setText(const QString& text);
    // Wakes the worker once without a new text.
    void wakeUp();

    int size() const { return m_codes.size(); }
    QString nameAt(int index) const { return m_names.value(index); }
    QString codeAt(int index) const { return m_codes.value(index); }
    // The pool's record of the commodity at index; null once the pool was
    // rebuilt or when it no longer holds it. GUI thread.
    tMerp* merpAt(int index) const;
    // How many nodes were searched (a text met for the first time).
    int searchCount() const { return m_searches.load(); }

signals:
    // The text searched and its matches, after every pass.
    void signal_Return(QString code, QVector<int> list);

protected:
    void run() override;

private:
    tChooseNode* childNode(tChooseNode* node, QChar c);
    void search(tChooseNode* node);

    QVector<QString> m_names;
    QVector<QString> m_codes;
    QVector<int> m_markets;
    quint64 m_generation = 0;
    QString m_pending;
    tChooseNode m_root;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex;
    QSemaphore m_wake;
    std::unique_ptr<PinyinMap> m_pinyin;
    std::atomic<int> m_searches{0};
};
