// Writes one short alarm tone as a 16-bit mono PCM WAV file: make_tone OUT.wav HZ MS [BEEPS]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void put16(std::vector<unsigned char> &out, uint16_t v)
{
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}

void put32(std::vector<unsigned char> &out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_tone OUT.wav HZ MS [BEEPS]\n");
        return 2;
    }
    const double hz = std::atof(argv[2]);
    const int ms = std::atoi(argv[3]);
    const int beeps = argc > 4 ? std::atoi(argv[4]) : 1;
    const uint32_t rate = 22050;
    const uint32_t samples = rate * static_cast<uint32_t>(ms) / 1000;
    const uint32_t dataBytes = samples * 2;

    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);        // PCM
    put16(out, 1);        // mono
    put32(out, rate);
    put32(out, rate * 2); // bytes per second
    put16(out, 2);        // block align
    put16(out, 16);       // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    const uint32_t beepLength = samples / static_cast<uint32_t>(beeps > 0 ? beeps : 1);
    for (uint32_t i = 0; i < samples; ++i) {
        // Each beep sounds for its first two thirds, with a short fade at both ends.
        const uint32_t inBeep = i % beepLength;
        const uint32_t on = beepLength * 2 / 3;
        double level = 0.0;
        if (inBeep < on) {
            const double edge = std::min(inBeep, on - inBeep) / (rate * 0.005);
            level = std::min(1.0, edge) * 0.4;
        }
        const double value = level * std::sin(2.0 * M_PI * hz * i / rate);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
    }
    FILE *file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        std::fprintf(stderr, "make_tone: cannot write %s\n", argv[1]);
        return 1;
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
