#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// A property a harness checks; a broken one ends the run as a crash does,
// so the fuzzer keeps the input and the replay fails.
#define FUZZ_CHECK(condition) ((condition) ? void(0) : KelvoFuzz::fail(#condition, __FILE__, __LINE__))

namespace KelvoFuzz {

[[noreturn]] void fail(const char* condition, const char* file, int line);

// The run's QCoreApplication, made at the first call, with `extraArgument`
// (when given) on its command line; Qt's messages are dropped, a fuzzer
// run would spend its time printing them. With `widgets` it is a
// QApplication on the offscreen platform.
void ensureApplication(const char* extraArgument = nullptr, bool widgets = false);

// The input as bytes, without a copy.
inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
}

// `stream` cut into reads as a socket might deliver it: `pattern` 0 gives
// one read, any other value reads of 1 to pattern bytes in a fixed order.
// Each read goes straight from the stream onto the caller's buffer.
class Reads
{
public:
    Reads(const QByteArray& stream, quint8 pattern);
    // Appends the next read to `buffer`; false once the stream is all read.
    bool appendNextTo(QByteArray& buffer);

private:
    const QByteArray m_stream;
    int m_at = 0;
    const quint8 m_pattern;
    unsigned int m_step;
};

} // namespace KelvoFuzz
