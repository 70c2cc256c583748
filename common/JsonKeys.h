#pragma once

#include <QtGlobal>

#include <vector>

// The keys of the open objects of a JSON text as the reader walks it, to
// tell when an object closes whether Qt's parser would keep fewer keys than
// it writes. Keys stay where they are in the text. Keys with escapes, and
// all keys of an object that mixes both kinds, are decoded once, when their
// object closes, into a keyed hash of the form they are compared in, and
// decoded again only to confirm two whose hashes meet; keys of an object
// without escapes are compared as they stand, bytewise. What is kept is a
// few words a key, whatever the keys hold.
class JsonKeys
{
public:
    // Over `text`, which outlives this.
    explicit JsonKeys(const char* text);

    // An object opens: the keys added from here are its own.
    void open();
    // The key whose text (between its quotes, a string Qt's parser reads)
    // is [begin, end) in the text; `escaped` when it holds a backslash.
    void add(int begin, int end, bool escaped) { m_keys.push_back({0, begin, quint32(end - begin), escaped}); }
    // The innermost open object closes; true when Qt's parser may keep
    // fewer of its keys than it writes.
    bool closeDropsAKey();

    // An object's key: where it is in the text, and its hash where one is
    // made, when its object closes.
    struct Key
    {
        quint64 hash;
        int begin;
        quint32 size : 31;
        quint32 escaped : 1;
    };

private:
    const char* const m_text;
    // The keys of the open objects, outer ones first.
    std::vector<Key> m_keys;
    // Where each open object's keys start in m_keys.
    std::vector<int> m_firstKeys;
};
