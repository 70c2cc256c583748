#pragma once

#include "KelvoAnalystForum_Board.h"
#include "KelvoAnalystForum_Category.h"
#include "KelvoAnalystForum_News.h"
#include "KelvoAnalystForum_Topic.h"
#include "KelvoMessageForumExport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

using ForumBoardPtr = QSharedPointer<KelvoAnalystForum_Board>;
using ForumCategoryPtr = QSharedPointer<KelvoAnalystForum_Category>;
using ForumTopicPtr = QSharedPointer<KelvoAnalystForum_Topic>;
using ForumNewsPtr = QSharedPointer<KelvoAnalystForum_News>;
using ForumBoardMap = QMap<int, ForumBoardPtr>;
using ForumCategoryMap = QMap<int, ForumCategoryPtr>;

// A board list as read: ok when it was well-formed XML; cut when it held
// more records than are read; tooDeep the records nested too deeply to be
// read.
struct ForumBoardLists
{
    bool ok = false;
    bool cut = false;
    int tooDeep = 0;
    ForumBoardMap publicBoards;
    ForumBoardMap privateBoards;
};

// The categories as read, linked into their tree.
struct ForumCategoryTree
{
    bool ok = false;
    bool cut = false;
    int tooDeep = 0;
    ForumCategoryMap categories;
    QSet<int> topLevel;
};

// What the forum page knows of the forum server: its base address, the
// default choices, the row icons; the parsers of the server's XML replies
// and the four files under DIRBASE + "forum/". One holder lives as long as
// the page, reached through `instance`.
class FORUM_EXPORT KelvoAnalystForum_Data
{
public:
    // Indexes of `icons`.
    enum Icon { IconAttachment, IconAttachmentImage, IconDigest1, IconDigest2, IconDigest3, IconNew, IconReply };

    KelvoAnalystForum_Data();
    ~KelvoAnalystForum_Data();
    KelvoAnalystForum_Data(const KelvoAnalystForum_Data&) = delete;
    KelvoAnalystForum_Data& operator=(const KelvoAnalystForum_Data&) = delete;

    static KelvoAnalystForum_Data* instance;

    QString defaultforum;
    QString defaultnews;
    QString url;
    QVector<QPixmap> icons;

    // The last board list and categories the page read, so that the choice
    // dialog need not read them again; false while none came.
    void setBoards(const ForumBoardLists& boards);
    void setCategories(const ForumCategoryTree& categories);
    bool lastBoards(ForumBoardMap* publicBoards, bool* cut, int* tooDeep) const;
    bool lastCategories(ForumCategoryMap* categories, QSet<int>* topLevel, bool* cut, int* tooDeep) const;

    // The records of a reply read at most: every list, chooser and request
    // made of them stays small whatever a server sends.
    static constexpr int kMaxRecords = 500;

    // The parsers may run on any thread. Names and titles are cut where
    // they are read (ServerText::cut). Each reads the first kMaxRecords
    // items of a reply and, with `cut`, says whether more followed; with
    // `tooDeep`, how many items it skipped for nesting deeper than
    // XmlRecordReader::kMaxDepth. False, the maps untouched, when the reply
    // is not well-formed XML.
    // Board 1 is dropped; a repeated id keeps the later board.
    static bool parseBoards(const QByteArray& reply, ForumBoardMap& publicBoards, ForumBoardMap& privateBoards,
                            bool* cut = nullptr, int* tooDeep = nullptr);
    // The map is emptied first. With `topLevel` the tree is linked: ids of
    // parent 0 go to topLevel, others into their parent's children.
    static bool parseCategories(const QByteArray& reply, ForumCategoryMap& categories, QSet<int>* topLevel,
                                bool* cut = nullptr, int* tooDeep = nullptr);
    static bool parseTopics(const QByteArray& reply, QList<ForumTopicPtr>& topics, bool* cut = nullptr,
                            int* tooDeep = nullptr);
    static bool parseNews(const QByteArray& reply, QList<ForumNewsPtr>& news, bool* cut = nullptr,
                          int* tooDeep = nullptr);
    // A category's Url as the server writes it: %XX escapes of GBK bytes.
    static QString percentDecoded(const QString& text);

    // The chosen boards: the choice file's ids the map holds, else the
    // default names, then topped up to three by display order.
    void readForumSelection(const ForumBoardMap& publicBoards, QList<ForumBoardPtr>& chosen) const;
    // The same for categories, topped up to two by id.
    void readNewsSelection(const ForumCategoryMap& categories, QList<ForumCategoryPtr>& chosen) const;
    // Re-keys the boards by display order; of equal orders the higher id wins.
    static void toDisplayOrder(ForumBoardMap& boards);

    // Choice files ("forumselect.data", "newsselect.data"): version 1, a
    // count, the ids. decodeSelection reads at most `count` ids and stops
    // where the bytes end; another version gives none.
    static QByteArray encodeSelection(const QSet<int>& ids);
    static QList<int> decodeSelection(const QByteArray& bytes);
    static QList<int> readSelection(const QString& fileName);
    static bool writeSelection(const QString& fileName, const QSet<int>& ids);

    // Value files ("forumvalue.data", "newsvalue.data"): one stream byte
    // array holding the last well-formed reply.
    static bool saveValue(const QString& fileName, const QByteArray& reply);
    // The same in two steps: the path (empty without a data folder) in the
    // GUI thread, the writing on any thread.
    static QString valuePath(const QString& fileName);
    static bool writeValue(const QString& path, const QByteArray& reply);
    static QByteArray readValue(const QString& fileName);
    static QByteArray decodeValue(const QByteArray& bytes);

    // DIRBASE + "forum/"; empty while no data folder is published, and then
    // nothing is read or written.
    static QString folder();

private:
    ForumBoardLists mBoards;
    ForumCategoryTree mCategories;
};
