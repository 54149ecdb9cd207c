// The ONVIF device SDK stand-in's own RTP reading: access units rebuilt from RTP packets and
// handed on with their marker packet, and the session description's video stream.

#include "RtpH264.h"
#include "RtspConnection.h"

#include <QtTest>

namespace {

using Packets = QList<QByteArray>;
using Units = QList<QByteArray>;

// The length is given because the literal begins with a zero byte; read as a C string it would
// come out empty.
const QByteArray kStart("\0\0\0\1", 4);

// An RTP packet of payload type 96; `first` is the first header byte (version 2 and flags).
QByteArray rtp(bool marker, uint32_t timestamp, const QByteArray &payload, char first = '\x80')
{
    // Bytes 2-3 (sequence number) and 8-11 (source identifier) stay zero in every packet, so the
    // rows can show a loss only through fragment flags, markers and timestamps.
    QByteArray packet(12, '\0');
    packet[0] = first;
    // The marker is the top bit and the payload type the low seven, so a marked packet carries
    // 0xe0 here and an unmarked one 0x60.
    packet[1] = char((marker ? 0x80 : 0) | 96);
    // Network byte order: 3600 is written as 00 00 0e 10.
    for (int i = 0; i < 4; ++i)
        packet[4 + i] = char(timestamp >> (24 - 8 * i));
    return packet + payload;
}

// FU-A fragment of a NAL unit whose header byte is `nal`.
QByteArray fu(char nal, bool start, bool end, const QByteArray &bytes)
{
    // The NAL header byte is not repeated in a fragment; its bits are split over these two bytes,
    // so callers pass `bytes` from index 1 on. For 0x65 a first fragment starts 7c 85 and a last
    // one 7c 45.
    QByteArray payload(2, '\0');
    payload[0] = char((nal & 0xe0) | 28);
    payload[1] = char((start ? 0x80 : 0) | (end ? 0x40 : 0) | (nal & 0x1f));
    return payload + bytes;
}

// Aggregation packet: type byte 24, then each NAL unit behind its 16-bit big-endian size. An empty
// list gives the type byte alone, which the skipped-packets row builds on.
QByteArray stapA(const QList<QByteArray> &nals)
{
    QByteArray payload(1, char(24));
    for (const QByteArray &nal : nals)
        payload += char(nal.size() >> 8) + QByteArray(1, char(nal.size())) + nal;
    return payload;
}

} // namespace

class TestOmniDeviceSdkRtp : public QObject
{
    Q_OBJECT
private slots:
    void units_data()
    {
        QTest::addColumn<Packets>("packets");
        // Both columns hold the same C++ type, so the compiler would not notice packets and units
        // swapped in a row.
        QTest::addColumn<Units>("units");
        const QByteArray sps("\x67\x42\x00\x1e", 4), pps("\x68\xce\x38\x80", 4);
        const QByteArray idr("\x65\x88\x84\x00\x33", 5), slice("\x41\x9a\x02", 3);
        QTest::newRow("single NAL units, each ended by its marker")
            << Packets{rtp(true, 0, slice), rtp(true, 3600, slice)}
            << Units{kStart + slice, kStart + slice};
        // The parameter sets travel with their key frame, in one unit.
        QTest::newRow("STAP-A parameter sets and a fragmented key frame")
            << Packets{rtp(false, 0, stapA({sps, pps})),
                       rtp(false, 0, fu(idr[0], true, false, idr.mid(1, 2))),
                       rtp(true, 0, fu(idr[0], false, true, idr.mid(3)))}
            << Units{kStart + sps + kStart + pps + kStart + idr};
        // Only the timestamp moving from 0 to 3600 separates the units, so the second feed has to
        // deliver twice: the waiting unit, then its own.
        QTest::newRow("no marker: the next unit's first packet ends it")
            << Packets{rtp(false, 0, slice), rtp(true, 3600, slice)}
            << Units{kStart + slice, kStart + slice};
        QTest::newRow("a NAL unit whose last fragment was lost is kept as far as it came")
            << Packets{rtp(false, 0, fu(idr[0], true, false, idr.mid(1, 2))),
                       rtp(true, 3600, slice)}
            << Units{kStart + idr.left(3), kStart + slice};
        // The end bit and the marker arrive with nothing gathered, and no empty unit may be
        // delivered for them.
        QTest::newRow("fragments whose start was lost are dropped")
            << Packets{rtp(false, 0, fu(idr[0], false, false, idr.mid(1, 2))),
                       rtp(true, 0, fu(idr[0], false, true, idr.mid(3))),
                       rtp(true, 3600, slice)}
            << Units{kStart + slice};
        // 0xa0 sets the padding flag, and the last byte, 3, counts itself among the bytes to cut.
        // 0x90 sets the extension flag: a four-byte head whose length of 1 means one 32-bit word,
        // so eight bytes go before the slice.
        QTest::newRow("padding and a header extension are not payload")
            << Packets{rtp(true, 0, slice + QByteArray("\0\0\3", 3), '\xa0'),
                       rtp(true, 3600, QByteArray("\xbe\xde\0\1\1\2\3\4", 8) + slice, '\x90')}
            << Units{kStart + slice, kStart + slice};
        // In order: less than a 12-byte header, no payload, version 1, an aggregate announcing
        // 65535 bytes that are not there, and a fragment without its second byte.
        QTest::newRow("short, empty and foreign packets are skipped")
            << Packets{QByteArray("\x80\x60\0\1\0", 5), rtp(true, 0, QByteArray()),
                       rtp(true, 0, slice, '\x40'), rtp(true, 0, stapA({}) + "\xff\xff"),
                       rtp(true, 0, QByteArray(1, char(28))), rtp(true, 3600, slice)}
            << Units{kStart + slice};
        // The count of 127 exceeds the whole 16-byte packet, which is then dropped entirely rather
        // than cut.
        QTest::newRow("padding longer than the packet")
            << Packets{rtp(true, 0, slice + QByteArray(1, '\x7f'), '\xa0'), rtp(true, 3600, slice)}
            << Units{kStart + slice};
    }
    void units()
    {
        QFETCH(Packets, packets);
        QFETCH(Units, units);
        Units got;
        odsdk::RtpH264 rebuild([&](const uint8_t *data, size_t length, uint32_t) {
            // Copies the bytes, so the comparison does not depend on the buffer outliving the
            // callback.
            got.append(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        });
        // Nothing flushes after the last packet, so a row must end with a marked packet for its
        // last unit to appear.
        for (const QByteArray &packet : packets)
            rebuild.feed(reinterpret_cast<const uint8_t *>(packet.constData()), size_t(packet.size()));
        QCOMPARE(got, units);
    }

    // A unit still being gathered when the stream ends is never handed on.
    void resetDropsAPartialUnit()
    {
        int delivered = 0;
        odsdk::RtpH264 rebuild([&](const uint8_t *, size_t, uint32_t) { ++delivered; });
        const QByteArray first = rtp(false, 0, QByteArray("\x41\x9a", 2));
        rebuild.feed(reinterpret_cast<const uint8_t *>(first.constData()), size_t(first.size()));
        rebuild.reset();
        // The new timestamp would push out the first unit if reset() had kept it, and the count
        // would be 2.
        const QByteArray next = rtp(true, 3600, QByteArray("\x41\x9b", 2));
        rebuild.feed(reinterpret_cast<const uint8_t *>(next.constData()), size_t(next.size()));
        QCOMPARE(delivered, 1);
    }

    void description_data()
    {
        QTest::addColumn<QByteArray>("sdp");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("parameterSets");
        // The session-level control line stands ahead of any media section, so it must not replace
        // the video's own control.
        const QByteArray head = "v=0\r\ns=x\r\nt=0 0\r\na=control:*\r\n";
        // The two base64 values decode to 67 42 00 1e and 68 ce 38 80, each expected behind its
        // own start code.
        QTest::newRow("relative control and parameter sets")
            << head + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                      "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0IAHg==,aM44gA==\r\n"
                      "a=control:trackID=0\r\n"
            << QByteArray("H264") << QByteArray("rtsp://cam/live/trackID=0")
            << kStart + QByteArray("\x67\x42\x00\x1e", 4) + kStart
                   + QByteArray("\x68\xce\x38\x80", 4);
        // The lower-case codec name must come out in capitals, and the audio section's control
        // must not be taken.
        QTest::newRow("absolute control, audio first")
            << head + "m=audio 0 RTP/AVP 0\r\na=control:rtsp://cam/audio\r\n"
                      "m=video 0 RTP/AVP 97\r\na=rtpmap:97 h264/90000\r\n"
                      "a=control:rtsp://cam/video\r\n"
            << QByteArray("H264") << QByteArray("rtsp://cam/video") << QByteArray();
        // Without a control line in the video section, the base address itself is the expected
        // control.
        QTest::newRow("H.265 video")
            << head + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\n"
            << QByteArray("H265") << QByteArray("rtsp://cam/live/") << QByteArray();
        // An empty codec is what marks a description without video; the control still falls back
        // to the base address.
        QTest::newRow("no video") << head << QByteArray() << QByteArray("rtsp://cam/live/")
                                  << QByteArray();
    }
    void description()
    {
        QFETCH(QByteArray, sdp);
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, parameterSets);
        const auto parsed = odsdk::SessionDescription::parse(sdp, "rtsp://cam/live/");
        QCOMPARE(parsed.codec, codec);
        QCOMPARE(parsed.control, control);
        QCOMPARE(parsed.parameterSets, parameterSets);
    }
};

QTEST_GUILESS_MAIN(TestOmniDeviceSdkRtp)
#include "tst_omnidevicesdk_rtp.moc"
