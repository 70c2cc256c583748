#pragma once

#include <QMap>
#include <QString>
#include <QVector>

class KelvoAnalyst_MerpChooseThread;

// A node of the commodity chooser's prefix tree: a search text and the
// snapshot indices of the commodities it matches. A child's text is its
// parent's followed by one character, and its hits are a subsequence of
// its parent's. A node owns its children.
struct tChooseNode
{
    tChooseNode() = default;
    tChooseNode(const QString& text, tChooseNode* parent, KelvoAnalyst_MerpChooseThread* owner)
        : text(text)
        , parent(parent)
        , owner(owner)
    {
    }
    ~tChooseNode() { qDeleteAll(children); }
    Q_DISABLE_COPY(tChooseNode)

    // By their whole text.
    QMap<QString, tChooseNode*> children;
    // In lower case.
    QString text;
    tChooseNode* parent = nullptr;
    KelvoAnalyst_MerpChooseThread* owner = nullptr;
    // In ascending snapshot order.
    QVector<int> hits;
};
