#pragma once

#include <QBuffer>

class QDataStream;

// A script's stream over one parameter blob of the indicator store, or over
// the scratch blob for a negative key: read-only or write-only, writing from
// the blob's first byte without shortening it. Registered for scripts with
// the metatable "ics.meta"; it lives until the script releases it.
class KelvoAnalystLua_IndicantConfigStream
{
public:
    KelvoAnalystLua_IndicantConfigStream(int key, bool readFlag);
    ~KelvoAnalystLua_IndicantConfigStream();

    int handle() const { return m_luaRef; }
    // Null when there was no store to open a stream on.
    QDataStream* stream() const { return m_stream; }
    // True when there is no stream or it is at its end.
    bool atEnd() const;

    // Every stream not yet destroyed: the script host ends them before the
    // store whose blobs they refer to.
    static void destroyAll();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_IndicantConfigStream)

    int m_luaRef = 0;
    QBuffer m_buffer;
    QDataStream* m_stream = nullptr;
};
