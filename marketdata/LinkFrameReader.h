#pragma once

#include <QByteArray>
#include <QtEndian>

// Steps through the frames at the front of a quote or chart-data link's
// receive buffer. Every frame is led by two little-endian 16-bit words, its
// kind and its total length in bytes (header included); a "\r\n" between
// frames is the server's heartbeat and is passed over. The reader only
// looks; what its user took is removed from the buffer at the end.
class LinkFrameReader
{
public:
    struct Frame
    {
        qint16 kind;
        int length;
        const char* bytes;
    };

    enum Step {
        // A whole frame is there.
        Whole,
        // The rest is not a whole frame yet.
        Wait,
        // The length field is below what a frame of its kind needs: the
        // stream is out of step.
        Broken
    };

    explicit LinkFrameReader(const QByteArray& buffer)
        : m_data(buffer.constData())
        , m_size(buffer.size())
    {
    }

    // The next frame, checked against `minimumLength(kind)`; the
    // heartbeats before it are taken.
    template <typename MinimumLength>
    Step next(MinimumLength minimumLength, Frame* frame)
    {
        while (m_pos < m_size && m_data[m_pos] == kHeartbeatLead) {
            if (m_size - m_pos < kHeartbeatSize)
                return Wait;
            m_pos += kHeartbeatSize;
        }
        const int left = m_size - m_pos;
        if (left < kLengthFieldEnd)
            return Wait;
        const char* bytes = m_data + m_pos;
        frame->kind = qint16(qFromLittleEndian<quint16>(bytes));
        frame->length = qFromLittleEndian<quint16>(bytes + 2);
        frame->bytes = bytes;
        if (frame->length < minimumLength(frame->kind))
            return Broken;
        return left < frame->length ? Wait : Whole;
    }

    // The frame last returned is used up.
    void take(const Frame& frame) { m_pos += frame.length; }

    // Removes what was taken from the front of the buffer this reader read.
    // A buffer taken whole is let go of rather than emptied, which would
    // copy it first while another array shares its bytes.
    void dropTaken(QByteArray& buffer) const
    {
        if (m_pos == m_size)
            buffer.clear();
        else if (m_pos > 0)
            buffer.remove(0, m_pos);
    }

private:
    static constexpr char kHeartbeatLead = '\r';
    static constexpr int kHeartbeatSize = 2;
    // Kind and length are all a frame must have before its length is read.
    static constexpr int kLengthFieldEnd = 4;

    const char* const m_data;
    const int m_size;
    int m_pos = 0;
};
