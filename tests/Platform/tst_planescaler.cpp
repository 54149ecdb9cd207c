#include "PlaneColour.h"
#include "PlaneScaler.h"

#include <QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

using nativewindow::PlaneScaler;

namespace {

// Edges, gradients and a diagonal, so that a picture moved by a column or a line, or a
// wrong group at a line's end, shows as a large difference.
uint8_t patternAt(int x, int y)
{
    if ((x / 7 + y / 5) % 3 == 0)
        return uint8_t(20 + (x * 3 + y) % 40);
    if (std::abs(x - 2 * y) < 3)
        return 250;
    return uint8_t((x * 255 / 97 + y * 11) % 256);
}

// A source plane whose last byte is the last one before an unreadable page, so a read past
// the plane's lines stops the test.
class GuardedPlane
{
public:
    // Another shift gives another picture, for the chroma planes.
    GuardedPlane(int width, int height, int stride, int shift = 0)
        : m_page(size_t(sysconf(_SC_PAGESIZE)))
    {
        const size_t bytes = size_t(stride) * size_t(height - 1) + size_t(width);
        m_mapped = ((bytes + m_page - 1) / m_page + 1) * m_page;
        m_base = static_cast<uint8_t *>(
            mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED) {
            m_base = nullptr;
            return;
        }
        mprotect(m_base + m_mapped - m_page, m_page, PROT_NONE);
        m_data = m_base + (m_mapped - m_page) - bytes;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m_data[size_t(y) * size_t(stride) + size_t(x)] = patternAt(x + shift, y);
    }
    ~GuardedPlane()
    {
        if (m_base)
            munmap(m_base, m_mapped);
    }
    const uint8_t *data() const { return m_data; }

private:
    size_t m_page;
    size_t m_mapped = 0;
    uint8_t *m_base = nullptr;
    uint8_t *m_data = nullptr;
};

// Bilinear at the centres of the target's pixels, in doubles.
double expectedAt(int x, int y, int sourceWidth, int sourceHeight, int width, int height)
{
    const auto sample = [](int index, int source, int target, int &first, double &weight) {
        const double position = std::clamp((index + 0.5) * source / target - 0.5, 0.0,
                                           double(source - 1));
        first = std::min(int(position), source - 1);
        weight = position - first;
    };
    int column, line;
    double across, down;
    sample(x, sourceWidth, width, column, across);
    sample(y, sourceHeight, height, line, down);
    const int nextColumn = std::min(column + 1, sourceWidth - 1);
    const int nextLine = std::min(line + 1, sourceHeight - 1);
    const auto blend = [&](int row) {
        return patternAt(column, row) * (1 - across) + patternAt(nextColumn, row) * across;
    };
    return blend(line) * (1 - down) + blend(nextLine) * down;
}

} // namespace

class TestPlaneScaler : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!PlaneScaler::available()
            && !QByteArray(QTest::currentTestFunction()).contains("Rgb"))
            QSKIP("this machine has no SSSE3");
    }

    // Each geometry by the narrow kernel and, where this machine has byte permutes, by the
    // wide one, which must take the geometries marked for it.
    void scalesAsBilinearAtPixelCentres_data()
    {
        QTest::addColumn<int>("sourceWidth");
        QTest::addColumn<int>("sourceHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("sourceStride");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("takesWide");
        struct Geometry
        {
            const char *name;
            int sourceWidth, sourceHeight, width, height, sourceStride;
            bool takesWide; // by the wide kernel, where it is asked for
        };
        const Geometry geometries[] = {
            {"360p luma into a 16-split tile", 640, 360, 400, 225, 640, true},
            {"360p chroma, odd target height", 320, 180, 200, 113, 320, true},
            {"360p luma into a 64-split tile", 640, 360, 200, 112, 704, true},
            {"720p at 3.2x", 1280, 720, 400, 225, 1280, true},
            {"at 4x, the most of one wide read", 1280, 16, 320, 8, 1280, true},
            {"a source of one wide read, a part group at the end", 64, 9, 40, 5, 64, true},
            {"odd sizes, a part group at the end", 101, 37, 29, 11, 101, true},
            {"the narrowest source and target", 16, 3, 8, 1, 16, false},
            {"lines only", 64, 48, 64, 20, 64, true},
            {"at 4.6x across, the most of two reads a group", 368, 8, 80, 8, 368, false},
            {"1080p at 4.8x, four reads a group", 1920, 1080, 400, 225, 1920, false},
            {"1080p at 9.6x", 1920, 1080, 200, 112, 1984, false},
        };
        for (const bool wide : {false, true}) {
            if (wide && !PlaneScaler::wideAvailable())
                continue;
            for (const Geometry &g : geometries)
                QTest::addRow("%s, %s", g.name, wide ? "wide" : "narrow")
                    << g.sourceWidth << g.sourceHeight << g.width << g.height << g.sourceStride
                    << wide << (wide && g.takesWide);
        }
    }

    void scalesAsBilinearAtPixelCentres()
    {
        QFETCH(int, sourceWidth);
        QFETCH(int, sourceHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, sourceStride);
        QFETCH(bool, wide);
        QFETCH(bool, takesWide);
        const GuardedPlane source(sourceWidth, sourceHeight, sourceStride);
        QVERIFY(source.data());
        PlaneScaler scaler(wide);
        QVERIFY(scaler.prepare(sourceWidth, sourceHeight, width, height));
        QCOMPARE(scaler.isWide(), takesWide);
        // Beyond the bytes a target line may take (its width up to a multiple of 8) the
        // canary must stay.
        const int used = (width + 7) / 8 * 8;
        const int stride = used + 16;
        std::vector<uint8_t> target(size_t(stride) * size_t(height), 0xab);
        scaler.scale(source.data(), sourceStride, target.data(), stride);
        double worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double want = expectedAt(x, y, sourceWidth, sourceHeight, width, height);
                worst = std::max(worst, std::abs(target[size_t(y * stride + x)] - want));
            }
            for (int x = used; x < stride; ++x)
                QCOMPARE(target[size_t(y * stride + x)], uint8_t(0xab));
        }
        // Two steps with weights of 1/64 each round by at most about 2 levels.
        QVERIFY2(worst <= 4.0, qPrintable(QString("off by %1").arg(worst)));
    }

    void refusesWhatItDoesNotServe_data()
    {
        QTest::addColumn<int>("sourceWidth");
        QTest::addColumn<int>("sourceHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1080p at 16x across") << 1920 << 1080 << 120 << 68;
        QTest::newRow("an enlargement across") << 400 << 225 << 640 << 225;
        QTest::newRow("an enlargement down") << 640 << 225 << 400 << 360;
        QTest::newRow("a source narrower than one read") << 15 << 8 << 8 << 4;
        QTest::newRow("a target narrower than one group") << 64 << 64 << 7 << 7;
        QTest::newRow("no lines") << 64 << 64 << 32 << 0;
    }

    void refusesWhatItDoesNotServe()
    {
        QFETCH(int, sourceWidth);
        QFETCH(int, sourceHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        PlaneScaler scaler;
        QVERIFY(!scaler.prepare(sourceWidth, sourceHeight, width, height));
        // Asked again, the answer stands; a geometry it serves afterwards is taken.
        QVERIFY(!scaler.prepare(sourceWidth, sourceHeight, width, height));
        QVERIFY(scaler.prepare(640, 360, 400, 225));
    }

    void turnsPlanesIntoRgbByTheStudioMatrix_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("narrower than one vector step, odd lines") << 15 << 3;
        QTest::newRow("one step of sixteen") << 16 << 2;
        QTest::newRow("a step and a pixel, odd lines") << 17 << 5;
        QTest::newRow("one step of 32") << 32 << 2;
        QTest::newRow("odd width past both steps") << 49 << 7;
        QTest::newRow("a last step over the one of sixteen") << 30 << 2;
        QTest::newRow("a last step over the one of 32, and an odd pixel") << 57 << 3;
        QTest::newRow("a 64-split tile") << 200 << 112;
        QTest::newRow("a 16-split tile") << 400 << 225;
        QTest::newRow("a tile one pixel wider") << 401 << 9;
    }

    // The window's pixels are written straight into the window system's picture: every byte
    // of a line's width and none past it, the vector code as the plain one, both as the
    // matrix says.
    void turnsPlanesIntoRgbByTheStudioMatrix()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        const GuardedPlane luma(width, height, width + 3);
        const GuardedPlane cb(chromaWidth, chromaHeight, chromaWidth, 31);
        const GuardedPlane cr(chromaWidth, chromaHeight, chromaWidth + 5, 57);
        QVERIFY(luma.data() && cb.data() && cr.data());
        const uint8_t *const planes[3] = {luma.data(), cb.data(), cr.data()};
        const int strides[3] = {width + 3, chromaWidth, chromaWidth + 5};
        const int stride = width * 4 + 16;
        std::vector<uint8_t> fast(size_t(stride) * size_t(height), 0xab);
        std::vector<uint8_t> plain = fast;
        nativewindow::planesToRgb32(planes, strides, width, height, fast.data(), stride);
        nativewindow::planesToRgb32Plain(planes, strides, width, height, plain.data(), stride);
        QVERIFY(fast == plain);
        double worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = width * 4; x < stride; ++x)
                QCOMPARE(fast[size_t(y * stride + x)], uint8_t(0xab));
            for (int x = 0; x < width; ++x) {
                const double l = 1.164383 * (patternAt(x, y) - 16);
                const double u = patternAt(x / 2 + 31, y / 2) - 128;
                const double v = patternAt(x / 2 + 57, y / 2) - 128;
                const double want[3] = {l + 2.017232 * u, l - 0.391762 * u - 0.812968 * v,
                                        l + 1.596027 * v};
                const uint8_t *got = &fast[size_t(y * stride + x * 4)];
                for (int channel = 0; channel < 3; ++channel)
                    worst = std::max(
                        worst, std::abs(got[channel] - std::clamp(want[channel], 0.0, 255.0)));
                QCOMPARE(got[3], uint8_t(255));
            }
        }
        QVERIFY2(worst <= 1.0, qPrintable(QString("off by %1").arg(worst)));
    }

    // The vector code sums a pixel's shares in another order than the plain code: every
    // luma and chroma sample together, at the extremes of saturation too, gives the same
    // bytes. A line a chroma pair, its 256 lumas at both the 32-pixel step and the last ones.
    void turnsEverySampleIntoRgbAsThePlainCode()
    {
        constexpr int width = 256 + 16 + 2;
        std::vector<uint8_t> luma(width), cb(width / 2), cr(width / 2);
        for (int x = 0; x < width; ++x)
            luma[size_t(x)] = uint8_t(x < 256 ? x : 255 - (x - 256) * 13);
        std::vector<uint8_t> fast(size_t(width) * 4), plain(fast.size());
        const uint8_t *const planes[3] = {luma.data(), cb.data(), cr.data()};
        const int strides[3] = {width, width / 2, width / 2};
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                std::fill(cb.begin(), cb.end(), uint8_t(u));
                std::fill(cr.begin(), cr.end(), uint8_t(v));
                // Another chroma pair beside, so a sample doubled into the wrong pixels shows.
                cb[5] = uint8_t(255 - u);
                cr[70] = uint8_t(255 - v);
                nativewindow::planesToRgb32(planes, strides, width, 1, fast.data(), width * 4);
                nativewindow::planesToRgb32Plain(planes, strides, width, 1, plain.data(),
                                                 width * 4);
                if (fast != plain)
                    QFAIL(qPrintable(QString("cb %1 cr %2").arg(u).arg(v)));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestPlaneScaler)
#include "tst_planescaler.moc"
