/*
 * Encodes 4x4 RGBA8 texels into 16-byte BC7 blocks and uses only modes 6 and 1. Mode 6 is always
 * fitted from the principal axis of the block's colours and then refined by least-squares refits.
 * For opaque blocks whose mode 6 error is above a small threshold, all 64 partitions are ranked by
 * how far each subset strays from its own line. Mode 1 is tried on the four best partitions, and
 * the lower squared error wins. Before packing, the writers flip endpoints wherever an anchor
 * index needs it.
 */
#include "tools/texturecompress/Bc7Encoder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace ts::content
{

namespace
{

// Subset of each texel (two bits per texel, texel 0 lowest) for the 64 two-subset partitions.
constexpr uint32_t kPartitions2[64] = {
    0x50505050u, 0x40404040u, 0x54545454u, 0x54505040u, 0x50404000u, 0x55545450u, 0x55545040u, 0x54504000u,
    0x50400000u, 0x55555450u, 0x55544000u, 0x54400000u, 0x55555440u, 0x55550000u, 0x55555500u, 0x55000000u,
    0x55150100u, 0x00004054u, 0x15010000u, 0x00405054u, 0x00004050u, 0x15050100u, 0x05010000u, 0x40505054u,
    0x00404050u, 0x05010100u, 0x14141414u, 0x05141450u, 0x01155440u, 0x00555500u, 0x15014054u, 0x05414150u,
    0x44444444u, 0x55005500u, 0x11441144u, 0x05055050u, 0x05500550u, 0x11114444u, 0x41144114u, 0x44111144u,
    0x15055054u, 0x01055040u, 0x05041050u, 0x05455150u, 0x14414114u, 0x50050550u, 0x41411414u, 0x00141400u,
    0x00041504u, 0x00105410u, 0x10541000u, 0x04150400u, 0x50410514u, 0x41051450u, 0x05415014u, 0x14054150u,
    0x41050514u, 0x41505014u, 0x40011554u, 0x54150140u, 0x50505500u, 0x00555050u, 0x15151010u, 0x54540000u,
};

// The texel whose index of subset 1 is stored one bit short (its top bit is 0).
constexpr uint8_t kAnchorSecond2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                        15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
                                        15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
                                        6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15};

// These are interpolation weights out of 64 for 3-bit (mode 1) and 4-bit (mode 6) indices, where
// weight 0 gives the first endpoint and 64 the second.
constexpr int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Texel t's subset sits in bits 2t and 2t+1 of the partition's word, so texel 5 reads bits 10 and
// 11.
int subsetOf(uint32_t partition, int texel) { return int((kPartitions2[partition] >> (2 * texel)) & 3u); }

// Writes fields least significant bit first into a buffer that must already be zeroed, because put
// only sets bits; `at` counts the bits written so far.
struct BitWriter
{
    uint8_t* bytes;
    int at = 0;
    void put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++at)
            if ((value >> i) & 1u)
                bytes[at / 8] |= uint8_t(1u << (at % 8));
    }
};

// A rounded blend of two endpoints: e0 0, e1 255 and weight 21 give (21*255 + 32) >> 6 = 84.
int interpolate(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

// One line of colours through a set of texels: the endpoints as floats, over `channels` channels.
struct Line
{
    float e0[4], e1[4];
};

// The line is the mean plus the dominant covariance axis, found by power iteration, and its ends
// lie at the smallest and largest projections onto that axis. Channels past `channels` are 255 on
// both ends.
Line principalLine(const uint8_t texels[64], const int* members, int count, int channels)
{
    float mean[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            mean[c] += texels[members[i] * 4 + c];
    for (int c = 0; c < channels; ++c)
        mean[c] /= float(count);
    float cov[4][4] = {};
    for (int i = 0; i < count; ++i)
    {
        float d[4];
        for (int c = 0; c < channels; ++c)
            d[c] = texels[members[i] * 4 + c] - mean[c];
        for (int a = 0; a < channels; ++a)
            for (int b = 0; b < channels; ++b)
                cov[a][b] += d[a] * d[b];
    }
    // When the covariance maps the axis to zero, as when all members share one colour, the loop
    // stops, every projection is 0 and both ends equal the mean.
    float axis[4] = {1, 1, 1, 1};
    for (int iteration = 0; iteration < 8; ++iteration)
    {
        float next[4] = {0, 0, 0, 0};
        for (int a = 0; a < channels; ++a)
            for (int b = 0; b < channels; ++b)
                next[a] += cov[a][b] * axis[b];
        float length = 0;
        for (int c = 0; c < channels; ++c)
            length += next[c] * next[c];
        if (length < 1e-12f)
            break;
        length = std::sqrt(length);
        for (int c = 0; c < channels; ++c)
            axis[c] = next[c] / length;
    }
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < count; ++i)
    {
        float t = 0;
        for (int c = 0; c < channels; ++c)
            t += (texels[members[i] * 4 + c] - mean[c]) * axis[c];
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    Line line{};
    for (int c = 0; c < 4; ++c)
    {
        line.e0[c] = c < channels ? mean[c] + lo * axis[c] : 255.f;
        line.e1[c] = c < channels ? mean[c] + hi * axis[c] : 255.f;
    }
    return line;
}

// The least-squares endpoints for the texels' chosen weights (out of 64); false when all weights agree.
bool refitLine(const uint8_t texels[64], const int* members, int count, const uint8_t* indices,
               const int* weights, int channels, Line& line)
{
    // These are the normal equations for minimising the sum of |(1-w)e0 + w e1 - texel|^2 per
    // channel: a e0 + b e1 = x and b e0 + c2 e1 = y, solved below by Cramer's rule.
    float a = 0, b = 0, c2 = 0, x[4] = {}, y[4] = {};
    for (int i = 0; i < count; ++i)
    {
        const float w = float(weights[indices[members[i]]]) / 64.f;
        a += (1 - w) * (1 - w);
        b += (1 - w) * w;
        c2 += w * w;
        for (int c = 0; c < channels; ++c)
        {
            x[c] += (1 - w) * texels[members[i] * 4 + c];
            y[c] += w * texels[members[i] * 4 + c];
        }
    }
    const float det = a * c2 - b * b;
    // A zero determinant means every member has the same weight; for example, sixteen members at
    // weight 0 give a = 16 and b = c2 = 0. The line is then left unchanged.
    if (std::fabs(det) < 1e-6f)
        return false;
    // Only the first `channels` channels are rewritten, so a 3-channel line keeps its alpha of
    // 255.
    for (int c = 0; c < channels; ++c)
    {
        line.e0[c] = std::clamp((c2 * x[c] - b * y[c]) / det, 0.f, 255.f);
        line.e1[c] = std::clamp((a * y[c] - b * x[c]) / det, 0.f, 255.f);
    }
    return true;
}

// Mode 6: 7-bit endpoints with one p-bit each, RGBA, 16 weights.
struct Mode6
{
    int q[2][4];
    int p[2];
    uint8_t indices[16];
    // Starts at INT_MAX so that any scored trial replaces a default-constructed result.
    int error = INT_MAX;
};

// Mode 1: 6-bit RGB endpoints with one p-bit per subset, 8 weights.
struct Mode1
{
    uint32_t partition;
    int q[2][2][3]; // subset, endpoint, channel
    int p[2];
    uint8_t indices[16];
    int error = INT_MAX;
};

// Joins the 7 stored bits with the p-bit: q 127 with p 1 gives 255.
int decode7(int q, int p) { return (q << 1) | p; }
// The 7 bits formed from q and p are widened to 8 by repeating the top bit: q 32 with p 0 gives 64
// and then 129.
int decode6(int q, int p)
{
    const int v = (q << 1) | p;
    return (v << 1) | (v >> 6);
}

// Chooses the nearest of `steps` colours for each member; returns the summed squared error.
int assign(const uint8_t texels[64], const int* members, int count, const int palette[][4], int steps,
           int channels, uint8_t* indices)
{
    // Ties keep the lower index. The largest possible total, 16 x 4 x 255^2 = 4,161,600, fits in
    // an int.
    int total = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* t = texels + members[i] * 4;
        int best = INT_MAX, bestIndex = 0;
        for (int s = 0; s < steps; ++s)
        {
            int e = 0;
            for (int c = 0; c < channels; ++c)
            {
                const int d = palette[s][c] - t[c];
                e += d * d;
            }
            if (e < best)
                best = e, bestIndex = s;
        }
        indices[members[i]] = uint8_t(bestIndex);
        total += best;
    }
    return total;
}

// Tries all four p-bit pairs and replaces `best` only on a strictly lower error, so repeated calls
// keep the best result so far.
void fitMode6(const uint8_t texels[64], const Line& line, Mode6& best)
{
    static const int all[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int p0 = 0; p0 < 2; ++p0)
        for (int p1 = 0; p1 < 2; ++p1)
        {
            Mode6 trial;
            trial.p[0] = p0, trial.p[1] = p1;
            int e0[4], e1[4];
            for (int c = 0; c < 4; ++c)
            {
                // For example, 200 with p 1 rounds 99.5 to 100, which decodes to 201; with p 0 it
                // gives 100, which decodes exactly to 200.
                trial.q[0][c] = std::clamp(int(std::lround((line.e0[c] - p0) / 2.f)), 0, 127);
                trial.q[1][c] = std::clamp(int(std::lround((line.e1[c] - p1) / 2.f)), 0, 127);
                e0[c] = decode7(trial.q[0][c], p0);
                e1[c] = decode7(trial.q[1][c], p1);
            }
            int palette[16][4];
            for (int s = 0; s < 16; ++s)
                for (int c = 0; c < 4; ++c)
                    palette[s][c] = interpolate(e0[c], e1[c], kWeights4[s]);
            trial.error = assign(texels, all, 16, palette, 16, 4, trial.indices);
            if (trial.error < best.error)
                best = trial;
        }
}

Mode6 encodeMode6(const uint8_t texels[64])
{
    static const int all[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Mode6 best;
    Line line = principalLine(texels, all, 16, 4);
    fitMode6(texels, line, best);
    // Runs at most two refits from the current indices and stops early when the weights are
    // degenerate or a refit does not lower the error.
    for (int round = 0; round < 2; ++round)
    {
        const Mode6 before = best;
        if (!refitLine(texels, all, 16, best.indices, kWeights4, 4, line))
            break;
        fitMode6(texels, line, best);
        if (best.error >= before.error)
            break;
    }
    return best;
}

// Tries both p-bits and copies the better one into `out`. It writes only the members' indices and
// this subset's endpoints and p-bit, and it adds this subset's error onto out.error.
void fitMode1Subset(const uint8_t texels[64], const int* members, int count, const Line& line, int subset,
                    Mode1& out)
{
    int bestError = INT_MAX;
    uint8_t bestIndices[16];
    int bestQ[2][3] = {}, bestP = 0;
    for (int p = 0; p < 2; ++p)
    {
        int q[2][3], e[2][3];
        for (int end = 0; end < 2; ++end)
            for (int c = 0; c < 3; ++c)
            {
                const float target = end == 0 ? line.e0[c] : line.e1[c];
                // Scales the target to the 7-bit range, removes the p-bit and halves, then checks
                // the ±1 neighbours: 200 with p 0 gives 49.8, so 50, which decodes to 201 and is
                // nearer than 49 at 197.
                int candidate = std::clamp(int(std::lround((target * 127.f / 255.f - p) / 2.f)), 0, 63);
                for (int step : {-1, 1})
                {
                    const int other = std::clamp(candidate + step, 0, 63);
                    if (std::fabs(decode6(other, p) - target) < std::fabs(decode6(candidate, p) - target))
                        candidate = other;
                }
                q[end][c] = candidate;
                e[end][c] = decode6(candidate, p);
            }
        int palette[8][4];
        for (int s = 0; s < 8; ++s)
            for (int c = 0; c < 3; ++c)
                palette[s][c] = interpolate(e[0][c], e[1][c], kWeights3[s]);
        uint8_t indices[16];
        const int error = assign(texels, members, count, palette, 8, 3, indices);
        if (error < bestError)
        {
            bestError = error;
            std::memcpy(bestIndices, indices, 16);
            std::memcpy(bestQ, q, sizeof(q));
            bestP = p;
        }
    }
    for (int i = 0; i < count; ++i)
        out.indices[members[i]] = bestIndices[members[i]];
    std::memcpy(out.q[subset], bestQ, sizeof(bestQ));
    out.p[subset] = bestP;
    out.error += bestError;
}

Mode1 encodeMode1(const uint8_t texels[64], uint32_t partition)
{
    Mode1 result;
    result.partition = partition;
    // fitMode1Subset adds to error, so it has to start from 0 rather than INT_MAX.
    result.error = 0;
    for (int subset = 0; subset < 2; ++subset)
    {
        int members[16], count = 0;
        for (int t = 0; t < 16; ++t)
            if (subsetOf(partition, t) == subset)
                members[count++] = t;
        Line line = principalLine(texels, members, count, 3);
        Mode1 first = result;
        fitMode1Subset(texels, members, count, line, subset, first);
        if (refitLine(texels, members, count, first.indices, kWeights3, 3, line))
        {
            Mode1 second = result;
            fitMode1Subset(texels, members, count, line, subset, second);
            // Both trials start from the same result, so comparing their totals compares only this
            // subset's error.
            result = second.error < first.error ? second : first;
        }
        else
            result = first;
    }
    return result;
}

// How far the texels of each subset lie off their best line (a cheap ranking of partitions).
float partitionSpread(const uint8_t texels[64], uint32_t partition)
{
    float total = 0;
    for (int subset = 0; subset < 2; ++subset)
    {
        int members[16], count = 0;
        for (int t = 0; t < 16; ++t)
            if (subsetOf(partition, t) == subset)
                members[count++] = t;
        const Line line = principalLine(texels, members, count, 3);
        float axis[3], length = 0;
        for (int c = 0; c < 3; ++c)
        {
            axis[c] = line.e1[c] - line.e0[c];
            length += axis[c] * axis[c];
        }
        // When the ends coincide, the axis is zero, `along` stays 0 and each texel counts its full
        // squared distance from that point.
        length = std::sqrt(std::max(length, 1e-12f));
        for (int i = 0; i < count; ++i)
        {
            float d[3], along = 0, all = 0;
            for (int c = 0; c < 3; ++c)
            {
                d[c] = texels[members[i] * 4 + c] - line.e0[c];
                along += d[c] * axis[c] / length;
                all += d[c] * d[c];
            }
            // Squared distance minus squared projection gives the perpendicular part.
            total += all - along * along;
        }
    }
    return total;
}

// Takes `m` by value because it may flip the ends before packing. The layout is 7 mode bits, 56
// endpoint bits, 2 p-bits and 3 + 15*4 index bits, which make 128.
void writeMode6(Mode6 m, uint8_t block[16])
{
    if (m.indices[0] >= 8) // the anchor's top bit is implied 0: swap the ends
    {
        std::swap(m.q[0], m.q[1]);
        std::swap(m.p[0], m.p[1]);
        for (uint8_t& index : m.indices)
            index = uint8_t(15 - index);
    }
    std::memset(block, 0, 16);
    BitWriter bits{block};
    // Six zero bits followed by a one select mode 6.
    bits.put(1u << 6, 7);
    for (int c = 0; c < 4; ++c)
        for (int end = 0; end < 2; ++end)
            bits.put(uint32_t(m.q[end][c]), 7);
    bits.put(uint32_t(m.p[0]), 1);
    bits.put(uint32_t(m.p[1]), 1);
    for (int t = 0; t < 16; ++t)
        bits.put(m.indices[t], t == 0 ? 3 : 4);
}

// Texel 0 anchors subset 0, and the table gives subset 1's anchor. Each subset whose anchor index
// is 4 or more gets its ends swapped and its indices inverted with 7 - i. The p-bit is shared, so
// it stays. The layout is 2 + 6 + 72 + 2 + 46 = 128 bits.
void writeMode1(Mode1 m, uint8_t block[16])
{
    const int anchors[2] = {0, kAnchorSecond2[m.partition]};
    for (int subset = 0; subset < 2; ++subset)
        if (m.indices[anchors[subset]] >= 4)
        {
            std::swap(m.q[subset][0], m.q[subset][1]);
            for (int t = 0; t < 16; ++t)
                if (subsetOf(m.partition, t) == subset)
                    m.indices[t] = uint8_t(7 - m.indices[t]);
        }
    std::memset(block, 0, 16);
    BitWriter bits{block};
    bits.put(2u, 2);
    bits.put(m.partition, 6);
    for (int c = 0; c < 3; ++c)
        for (int subset = 0; subset < 2; ++subset)
            for (int end = 0; end < 2; ++end)
                bits.put(uint32_t(m.q[subset][end][c]), 6);
    bits.put(uint32_t(m.p[0]), 1);
    bits.put(uint32_t(m.p[1]), 1);
    for (int t = 0; t < 16; ++t)
        bits.put(m.indices[t], (t == anchors[0] || t == anchors[1]) ? 2 : 3);
}

} // namespace

void encodeBc7Block(const uint8_t texels[64], uint8_t block[16])
{
    const Mode6 mode6 = encodeMode6(texels);
    // Mode 1 carries no alpha, so a texel with alpha below 255 keeps the block in mode 6.
    bool opaque = true;
    for (int t = 0; t < 16; ++t)
        opaque = opaque && texels[t * 4 + 3] == 255;
    // Below about 1.5 per channel and texel mode 6 is as good as the eye can tell.
    if (!opaque || mode6.error <= 16 * 3 * 2)
        return writeMode6(mode6, block);

    // partial_sort puts the four lowest spreads first, and ties go to the lower partition number
    // through the pair ordering.
    std::array<std::pair<float, uint32_t>, 64> ranked;
    for (uint32_t p = 0; p < 64; ++p)
        ranked[p] = {partitionSpread(texels, p), p};
    std::partial_sort(ranked.begin(), ranked.begin() + 4, ranked.end());
    Mode1 best;
    for (int i = 0; i < 4; ++i)
    {
        const Mode1 trial = encodeMode1(texels, ranked[i].second);
        if (trial.error < best.error)
            best = trial;
    }
    // Ties go to mode 6.
    if (best.error < mode6.error)
        writeMode1(best, block);
    else
        writeMode6(mode6, block);
}

std::vector<uint8_t> encodeBc7(const RgbaImage& image)
{
    // Partial edge blocks are rounded up: a 5x5 image has 2x2 blocks, or 64 bytes.
    const uint32_t blocksX = (image.width + 3) / 4, blocksY = (image.height + 3) / 4;
    std::vector<uint8_t> out(size_t(blocksX) * blocksY * 16);
    // Runs one task per block row, and each task writes only its own blocksX * 16 bytes using its
    // own texel buffer.
    parallelFor(blocksY,
                [&](uint32_t by)
                {
                    uint8_t texels[64];
                    for (uint32_t bx = 0; bx < blocksX; ++bx)
                    {
                        readBlock(image, bx, by, texels);
                        encodeBc7Block(texels, &out[(size_t(by) * blocksX + bx) * 16]);
                    }
                });
    return out;
}

} // namespace ts::content
