/*
 * Turns the forum server's XML replies into boards, categories, topics and news, and keeps the
 * user's choices and the last replies in files in one folder. Each parser gives forEachItem a
 * field list and a callback that builds one object per record, and reports success only when the
 * whole reply was well-formed. Stored bytes pass through readFile and a decode function on the way
 * in, and through a stream and WholeFile::write on the way out. The parsers and coders are static
 * and work on their arguments, while the remembered lists are plain members with no lock, so they
 * belong to one thread.
 */
#include "KelvoAnalystForum_Data.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoForumLogging.h"
#include "ServerText.h"
#include "WholeFile.h"
#include "XmlRecordReader.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <functional>

// Set by the constructor and cleared by the destructor, so code that may run without a holder has
// to test it for null.
KelvoAnalystForum_Data* KelvoAnalystForum_Data::instance = nullptr;

namespace {

const char kTimeFormat[] = "yyyy/MM/dd hh:mm:ss";
// Written first in a choice file and compared in decodeSelection. With another number here, files
// already stored give no ids and the readers fall back to the default names.
const qint32 kSelectionVersion = 1;
// Files of this holder use the stream format every stored file of the
// program uses.
const QDataStream::Version kStreamVersion = QDataStream::Qt_4_6;

using Record = XmlRecordReader::Record;

// Text that is empty, not a number or too large for an int gives 0, since toInt returns 0 on
// failure. A ParentID that can't be read therefore makes its category a top-level one.
int intField(const Record& item, const char* name)
{
    return item.text(QLatin1String(name)).toInt(nullptr, 10);
}

// Text that doesn't match the format exactly gives an invalid QDateTime, not an error, and the
// record is kept.
QDateTime timeField(const Record& item, const char* name)
{
    return QDateTime::fromString(item.text(QLatin1String(name)), QLatin1String(kTimeFormat));
}

// Calls `take` for the first kMaxRecords "item"s among the records, with
// the texts of `fields`; `cut` (when given) says whether more followed,
// `tooDeep` (when given) how many were nested too deeply to be read. The
// records are the document element's children, so a declaration or a
// comment ahead of it changes nothing. False when the reply is not
// well-formed XML.
bool forEachItem(const QByteArray& reply, const QStringList& fields, const std::function<void(const Record&)>& take,
                 bool* cut, int* tooDeep)
{
    const XmlRecordReader reader(QStringLiteral("item"), Qt::CaseInsensitive, fields,
                                 KelvoAnalystForum_Data::kMaxRecords, XmlRecordReader::Local);
    const XmlRecordReader::Outcome read = reader.read(XmlRecordReader::decoded(reply), take);
    if (read.more)
        qCWarning(lcForum) << "a forum reply holds more than" << KelvoAnalystForum_Data::kMaxRecords
                           << "records; the rest is not read";
    if (read.tooDeep > 0)
        qCWarning(lcForum) << "a forum reply holds" << read.tooDeep << "records nested deeper than"
                           << XmlRecordReader::kMaxDepth << "levels; they are not read";
    if (cut)
        *cut = read.more;
    if (tooDeep)
        *tooDeep = read.tooDeep;
    // Truncation and depth are only reported through the two pointers. The result speaks of
    // well-formedness alone, so a reply with more than kMaxRecords items can still be a success.
    return read.ok;
}

// Gives -1 for a character that is no hex digit, as 0 is a digit's own value. percentDecoded uses
// it both as the test and for the value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The file name is joined on directly because folder() ends in a slash. An empty result means
// there is no data folder, and callers test for it before touching the disk.
QString filePath(const QString& fileName)
{
    const QString folder = KelvoAnalystForum_Data::folder();
    return folder.isEmpty() ? QString() : folder + fileName;
}

// No folder, a file that can't be opened and an empty file all give an empty array. The decoders
// then run out of bytes and return no ids or an empty reply, so a first start needs no case of its
// own.
QByteArray readFile(const QString& fileName)
{
    const QString path = filePath(fileName);
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Publishes itself as `instance`, creates the folder the files go to, and loads the icons. QPixmap
// needs a running GUI application, so the holder has to be created after that and in the GUI
// thread.
KelvoAnalystForum_Data::KelvoAnalystForum_Data()
{
    instance = this;
    const QString dir = folder();
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    // The order must follow the Icon enum, whose values index `icons`: IconDigest1 is 2 and finds
    // digest1.png at place 2. A new icon needs a place in both lists and a larger resize below.
    static const char* const kIcons[] = {
        ":/forum/attachment.png", ":/forum/attachment_image.png", ":/forum/digest1.png", ":/forum/digest2.png",
        ":/forum/digest3.png",    ":/forum/new.png",              ":/forum/reply.png",
    };
    icons.resize(7);
    for (int i = 0; i < icons.size(); ++i)
        icons[i].load(QLatin1String(kIcons[i]));
}

KelvoAnalystForum_Data::~KelvoAnalystForum_Data()
{
    // A holder created later has taken the pointer over. Destroying the older one must then leave
    // it alone.
    if (instance == this)
        instance = nullptr;
}

QString KelvoAnalystForum_Data::folder()
{
    const QString base = DirBase::path();
    return base.isEmpty() ? QString() : base + QStringLiteral("forum/");
}

// The maps are copied but the boards in them are shared. Clearing the private ones detaches this
// copy only, so the caller can go on using its own list, as
// KelvoAnalystForum_MainWindow::boardsRead does.
void KelvoAnalystForum_Data::setBoards(const ForumBoardLists& boards)
{
    mBoards = boards;
    // The chooser offers public boards only.
    mBoards.privateBoards.clear();
}

void KelvoAnalystForum_Data::setCategories(const ForumCategoryTree& categories)
{
    mCategories = categories;
}

// On false the outputs keep what the caller put there. On true all of them are written without a
// null test, so each pointer must be valid.
bool KelvoAnalystForum_Data::lastBoards(ForumBoardMap* publicBoards, bool* cut, int* tooDeep) const
{
    if (mBoards.ok) {
        *publicBoards = mBoards.publicBoards;
        *cut = mBoards.cut;
        *tooDeep = mBoards.tooDeep;
    }
    return mBoards.ok;
}

bool KelvoAnalystForum_Data::lastCategories(ForumCategoryMap* categories, QSet<int>* topLevel, bool* cut,
                                            int* tooDeep) const
{
    if (mCategories.ok) {
        *categories = mCategories.categories;
        *topLevel = mCategories.topLevel;
        *cut = mCategories.cut;
        *tooDeep = mCategories.tooDeep;
    }
    return mCategories.ok;
}

bool KelvoAnalystForum_Data::parseBoards(const QByteArray& reply, ForumBoardMap& publicBoards,
                                         ForumBoardMap& privateBoards, bool* cut, int* tooDeep)
{
    // Records are gathered in copies and handed over only after a good read, so a broken reply
    // changes nothing for the caller. The copies start from the caller's boards, which makes this
    // a merge: boards the reply doesn't name stay. If board 7 is in the public map and the reply
    // marks it private, it ends up in the private map only.
    ForumBoardMap publicRead = publicBoards;
    ForumBoardMap privateRead = privateBoards;
    // Built once, on first use. C++ makes this initialisation thread-safe, which matters as
    // parsers may run on several threads.
    static const QStringList kFields = {QStringLiteral("id"), QStringLiteral("displayorder"), QStringLiteral("name"),
                                        QStringLiteral("path"), QStringLiteral("isprivacy")};
    const bool ok = forEachItem(
        reply, kFields,
        [&](const Record& item) {
            auto board = ForumBoardPtr::create();
            board->id = intField(item, "id");
            board->displayorder = intField(item, "displayorder");
            board->name = ServerText::cut(item.text(QLatin1String("name")));
            board->path = item.text(QLatin1String("path"));
            // Blanks and case don't matter, so " True " is private. Any other text, "1" included,
            // makes the board public.
            board->isprivacy = item.text(QLatin1String("isprivacy")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            if (board->id == 1)
                return;
            // A board that changed sides keeps only its later place.
            publicRead.remove(board->id);
            privateRead.remove(board->id);
            (board->isprivacy ? privateRead : publicRead).insert(board->id, board);
        },
        cut, tooDeep);
    if (!ok)
        return false;
    publicBoards = publicRead;
    privateBoards = privateRead;
    return true;
}

// Decoding is done on GBK bytes, not on characters, because one escape stands for one byte and a
// Chinese character takes two. "%B0%A1" becomes the bytes B0 A1 and only then the single character
// 啊.
QString KelvoAnalystForum_Data::percentDecoded(const QString& text)
{
    const QByteArray bytes = GbkCodec::fromUnicode(text);
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        // Both digits must lie within the text and be hex; otherwise the percent sign is copied as
        // it is, so "100%" and "%zz" come out unchanged. The second byte of a GBK pair is 0x40 or
        // above, so it can't be mistaken for '%', which is 0x25.
        if (bytes.at(i) == '%' && i + 2 < bytes.size() && hexValue(bytes.at(i + 1)) >= 0
            && hexValue(bytes.at(i + 2)) >= 0) {
            // For "%B0" this is 11 << 4 | 0, that is 176 or 0xB0. Skipping two here and one in the
            // loop header passes the whole escape.
            decoded.append(char(hexValue(bytes.at(i + 1)) << 4 | hexValue(bytes.at(i + 2))));
            i += 2;
        } else {
            decoded.append(bytes.at(i));
        }
    }
    return GbkCodec::toUnicode(decoded);
}

bool KelvoAnalystForum_Data::parseCategories(const QByteArray& reply, ForumCategoryMap& categories,
                                             QSet<int>* topLevel, bool* cut, int* tooDeep)
{
    static const QStringList kFields = {QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Url"),
                                        QStringLiteral("ParentID")};
    categories.clear();
    const bool ok = forEachItem(reply, kFields, [&](const Record& item) {
        auto category = ForumCategoryPtr::create();
        category->id = intField(item, "ID");
        category->title = ServerText::cut(item.text(QLatin1String("Title")));
        category->url = percentDecoded(item.text(QLatin1String("Url")));
        category->parentId = intField(item, "ParentID");
        // A repeated ID replaces the earlier category, so the links below are made for the
        // surviving one only.
        categories.insert(category->id, category);
    }, cut, tooDeep);
    if (!ok) {
        categories.clear();
        return false;
    }
    // Linking waits until the whole map is filled, since a child may come before its parent in the
    // reply. With 5 under 0 and 8 under 5, topLevel gets 5 and the children of 5 get 8. A category
    // whose parent isn't in the map is linked nowhere but stays in the map, where a stored choice
    // can still find it. topLevel itself is not emptied first.
    if (topLevel) {
        for (const ForumCategoryPtr& category : qAsConst(categories)) {
            if (category->parentId == 0)
                topLevel->insert(category->id);
            // A category is never its own child: the tree would never end.
            else if (category->parentId != category->id && categories.contains(category->parentId))
                categories.value(category->parentId)->children.insert(category->id);
        }
    }
    return true;
}

bool KelvoAnalystForum_Data::parseTopics(const QByteArray& reply, QList<ForumTopicPtr>& topics, bool* cut,
                                         int* tooDeep)
{
    static const QStringList kFields = {QStringLiteral("id"),       QStringLiteral("title"),  QStringLiteral("url"),
                                        QStringLiteral("dt"),       QStringLiteral("lastpost"), QStringLiteral("istop"),
                                        QStringLiteral("isnew"),    QStringLiteral("attachment"),
                                        QStringLiteral("isdigest")};
    // The caller's list is emptied before reading, so after a failure it is empty, not left at its
    // former content. The records go to a local list that replaces it only on success.
    topics.clear();
    QList<ForumTopicPtr> read;
    const bool ok = forEachItem(reply, kFields, [&](const Record& item) {
        auto topic = ForumTopicPtr::create();
        topic->id = intField(item, "id");
        topic->title = ServerText::cut(item.text(QLatin1String("title")));
        topic->url = item.text(QLatin1String("url"));
        topic->dt = timeField(item, "dt");
        quint8 flags = 0;
        // The parsed times are compared, not their texts. A last post at another time than the
        // topic's own marks the topic as replied to.
        if (timeField(item, "lastpost") != topic->dt)
            flags |= KelvoAnalystForum_Topic::Replied;
        if (intField(item, "istop") != 0)
            flags |= KelvoAnalystForum_Topic::Top;
        if (item.text(QLatin1String("isnew")).compare(QLatin1String("new"), Qt::CaseInsensitive) == 0)
            flags |= KelvoAnalystForum_Topic::New;
        // Only the low two bits are kept, giving 0 to 3, the values
        // KelvoAnalystForum_Line::setTopic chooses the attachment icon by. A 5 from the server
        // becomes 1.
        topic->attachment = quint8(intField(item, "attachment") & 0x3);
        // The digest level shares the flags byte. It is held to 0 to 7, so a 9 becomes 1, and the
        // mask 0x1f leaves only the low five bits to the flags before the level is put in.
        const int digest = intField(item, "isdigest") & 0x7;
        flags = quint8((flags & 0x1f) | (digest << KelvoAnalystForum_Topic::kDigestShift));
        topic->flags = flags;
        read.append(topic);
    }, cut, tooDeep);
    if (ok)
        topics = read;
    return ok;
}

// Works like parseTopics. The list keeps the reply's order and, unlike the maps, also keeps
// records with a repeated id.
bool KelvoAnalystForum_Data::parseNews(const QByteArray& reply, QList<ForumNewsPtr>& news, bool* cut, int* tooDeep)
{
    static const QStringList kFields = {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("creattime")};
    news.clear();
    QList<ForumNewsPtr> read;
    const bool ok = forEachItem(reply, kFields, [&](const Record& item) {
        auto one = ForumNewsPtr::create();
        one->id = intField(item, "id");
        one->title = ServerText::cut(item.text(QLatin1String("title")));
        one->creattime = timeField(item, "creattime");
        read.append(one);
    }, cut, tooDeep);
    if (ok)
        news = read;
    return ok;
}

void KelvoAnalystForum_Data::readForumSelection(const ForumBoardMap& publicBoards, QList<ForumBoardPtr>& chosen) const
{
    chosen.clear();
    // Ids of boards the server no longer lists, or no longer lists as public, are passed over. The
    // order is that of the file, which comes from a QSet and so says nothing about the order of
    // choosing.
    for (int id : readSelection(QStringLiteral("forumselect.data"))) {
        if (publicBoards.contains(id))
            chosen.append(publicBoards.value(id));
    }
    // The default names count only when no stored id was found, so one surviving choice is enough
    // to leave them out. Empty parts are skipped: "A||B" gives two names, and an empty setting
    // gives none.
    if (chosen.isEmpty()) {
        const QStringList names = defaultforum.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const ForumBoardPtr& board : publicBoards) {
            if (names.contains(board->name))
                chosen.append(board);
        }
    }
    // toDisplayOrder changes the keys in place, so it gets a copy and the caller's map stays keyed
    // by id.
    ForumBoardMap byOrder = publicBoards;
    toDisplayOrder(byOrder);
    for (auto it = byOrder.cbegin(); chosen.size() < 3 && it != byOrder.cend(); ++it)
        chosen.append(it.value());
}

void KelvoAnalystForum_Data::readNewsSelection(const ForumCategoryMap& categories,
                                               QList<ForumCategoryPtr>& chosen) const
{
    chosen.clear();
    for (int id : readSelection(QStringLiteral("newsselect.data"))) {
        if (categories.contains(id))
            chosen.append(categories.value(id));
    }
    if (chosen.isEmpty()) {
        const QStringList titles = defaultnews.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const ForumCategoryPtr& category : categories) {
            if (titles.contains(category->title))
                chosen.append(category);
        }
    }
    for (auto it = categories.cbegin(); chosen.size() < 2 && it != categories.cend(); ++it)
        chosen.append(it.value());
}

// Expects a map keyed by id, as the rule for equal orders rests on visiting ids upwards. If boards
// 4 and 9 both have order 2, 9 comes later and replaces 4, so the result may be shorter.
// Afterwards the keys are orders, and looking up an id no longer works.
void KelvoAnalystForum_Data::toDisplayOrder(ForumBoardMap& boards)
{
    ForumBoardMap byOrder;
    for (const ForumBoardPtr& board : qAsConst(boards))
        byOrder.insert(board->displayorder, board);
    boards = byOrder;
}

// Each number takes four bytes, so two ids make 16 bytes: version, count, 3 and 8, for example. A
// QSet has no fixed order, so equal sets may give different bytes.
QByteArray KelvoAnalystForum_Data::encodeSelection(const QSet<int>& ids)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << kSelectionVersion << qint32(ids.size());
    for (int id : ids)
        stream << qint32(id);
    return bytes;
}

QList<int> KelvoAnalystForum_Data::decodeSelection(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    qint32 version = 0;
    quint32 count = 0;
    stream >> version >> count;
    QList<int> ids;
    // A file too short for version and count stops here too, because the failed read shows in the
    // stream's status.
    if (stream.status() != QDataStream::Ok || version != kSelectionVersion)
        return ids;
    // The count only bounds the loop: the ids end where the bytes end.
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        stream >> id;
        // An id cut off in the middle is dropped and those before it are kept. With a count of 3
        // and bytes for two and a half ids, two come back.
        if (stream.status() != QDataStream::Ok)
            break;
        ids.append(id);
    }
    return ids;
}

QList<int> KelvoAnalystForum_Data::readSelection(const QString& fileName)
{
    return decodeSelection(readFile(fileName));
}

bool KelvoAnalystForum_Data::writeSelection(const QString& fileName, const QSet<int>& ids)
{
    const QString path = filePath(fileName);
    // Without a folder the && stops before any writing, and the caller sees the same false as for
    // a failed write.
    return !path.isEmpty() && WholeFile::write(path, encodeSelection(ids));
}

bool KelvoAnalystForum_Data::saveValue(const QString& fileName, const QByteArray& reply)
{
    return writeValue(filePath(fileName), reply);
}

QString KelvoAnalystForum_Data::valuePath(const QString& fileName)
{
    return filePath(fileName);
}

// Touches only its arguments, so it can run off the GUI thread once valuePath has supplied the
// path. The stream puts a four-byte length before the reply: ten bytes of reply make a file of 14.
bool KelvoAnalystForum_Data::writeValue(const QString& path, const QByteArray& reply)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << reply;
    return WholeFile::write(path, bytes);
}

QByteArray KelvoAnalystForum_Data::decodeValue(const QByteArray& bytes)
{
    // A stream byte array sizes itself from its length field only as far as
    // the bytes go, so a cut file reads as nothing.
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    QByteArray reply;
    stream >> reply;
    // A read that failed gives an empty array, never part of a reply. Callers can't tell this from
    // a missing file.
    return stream.status() == QDataStream::Ok ? reply : QByteArray();
}

QByteArray KelvoAnalystForum_Data::readValue(const QString& fileName)
{
    return decodeValue(readFile(fileName));
}
