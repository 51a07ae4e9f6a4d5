/*
 * Encodes 4 x 4 RGBA texel blocks into 8-byte ETC2 RGB blocks and, when alpha is wanted, 8-byte
 * EAC alpha blocks. encodeEtc2RgbBlock runs the individual/differential search and the planar fit
 * on every block, and runs the T/H search only when their best squared error stays above a
 * threshold. Each search returns an Encoded candidate with its 64-bit word and its error, and the
 * smallest error wins. The word is packed by shifting fields into place with field, then written
 * out big-endian. encodeEtc2 splits the picture into rows of blocks and encodes them on parallel
 * threads, each row writing its own slice of the output.
 */
#include "tools/texturecompress/Etc2Encoder.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ts::content
{

namespace
{

// Each row gives the small and large offset of one modifier table; fitSubBlock tries plus and
// minus each, so a row yields four candidate colours around the base.
constexpr int kModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                                  {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Indexed by the 3-bit distance code d of the T and H modes, giving the offset added to and
// subtracted from a colour.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// In every row index 3 holds the most negative offset and index 7 the largest, which
// encodeEacAlphaBlock relies on when it measures a table's span.
constexpr int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

int clamp255(int v) { return std::clamp(v, 0, 255); }
// The expand functions replicate top bits into the low bits so that the largest code becomes 255:
// expand4(15) = 255, expand5(31) = 248 | 7 = 255, expand5(16) = 128 | 4 = 132.
int expand4(int v) { return v * 17; }
int expand5(int v) { return (v << 3) | (v >> 2); }
int expand6(int v) { return (v << 2) | (v >> 4); }
int expand7(int v) { return (v << 1) | (v >> 6); }

// Nothing is masked here, so callers must pass values that fit their field or they spill into the
// bits above it.
uint64_t field(uint64_t value, int lowBit) { return value << lowBit; }

// A texel's place in the index bits: texels are numbered down the columns.
int indexPosition(int texel) { return (texel % 4) * 4 + texel / 4; }

// Squared distance over R, G and B only; alpha plays no part in any RGB mode's error.
int colourError(const uint8_t* texel, int r, int g, int b)
{
    const int dr = texel[0] - r, dg = texel[1] - g, db = texel[2] - b;
    return dr * dr + dg * dg + db * db;
}

// An error of INT_MAX marks "no candidate yet", so the first real encoding always replaces it.
struct Encoded
{
    uint64_t bits = 0;
    int error = INT_MAX;
};

// The index bits of 16 texels' 2-bit selectors.
uint64_t selectorBits(const uint8_t selectors[16])
{
    uint64_t bits = 0;
    for (int t = 0; t < 16; ++t)
    {
        // For example texel 1 (x 1, y 0) lands at position 4, so a selector of 2 sets bit 20 (most
        // significant bit plane) and nothing at bit 4.
        const int at = indexPosition(t);
        bits |= field(selectors[t] >> 1, 16 + at) | field(selectors[t] & 1u, at);
    }
    return bits;
}

// Best modifier table for a base colour over a sub-block: error, table, selectors of its texels.
struct SubBlockFit
{
    int error = INT_MAX;
    int table = 0;
    uint8_t selectors[16] = {};
};

// members lists the 8 texel numbers of one half; selectors are written only at those numbers, and
// the rest of the 16-entry array stays zero so the caller can merge two halves.
SubBlockFit fitSubBlock(const uint8_t texels[64], const int* members, int r, int g, int b)
{
    SubBlockFit best;
    for (int table = 0; table < 8; ++table)
    {
        // Selector order of the format: +small, +large, -small, -large.
        const int offsets[4] = {kModifiers[table][0], kModifiers[table][1], -kModifiers[table][0],
                                -kModifiers[table][1]};
        SubBlockFit trial;
        trial.table = table;
        trial.error = 0;
        // The loop stops as soon as the running error reaches the best table's, so a truncated
        // trial never passes the check below and its partial selectors are dropped.
        for (int i = 0; i < 8 && trial.error < best.error; ++i)
        {
            const uint8_t* t = texels + members[i] * 4;
            int bestError = INT_MAX;
            for (int s = 0; s < 4; ++s)
            {
                // Each offset colour is clamped per channel, so the error is measured against the
                // colour a decoder would produce.
                const int e =
                    colourError(t, clamp255(r + offsets[s]), clamp255(g + offsets[s]), clamp255(b + offsets[s]));
                if (e < bestError)
                    bestError = e, trial.selectors[members[i]] = uint8_t(s);
            }
            trial.error += bestError;
        }
        if (trial.error < best.error)
            best = trial;
    }
    return best;
}

// The texels of the two halves of a block: side by side (flip 0) or one above the other (flip 1).
void halves(int flip, int members[2][8])
{
    int counts[2] = {0, 0};
    for (int t = 0; t < 16; ++t)
    {
        const int x = t % 4, y = t / 4;
        // With flip 0 columns 0 and 1 form half 0; with flip 1 rows 0 and 1 do. Each half keeps
        // its texels in row order.
        const int half = flip ? (y >= 2) : (x >= 2);
        members[half][counts[half]++] = t;
    }
}

// Individual (4-bit bases) and differential (5-bit base and 3-bit signed delta) modes.
Encoded encodeSubBlockModes(const uint8_t texels[64])
{
    Encoded best;
    for (int flip = 0; flip < 2; ++flip)
    {
        int members[2][8];
        halves(flip, members);
        float mean[2][3] = {};
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < 8; ++i)
                for (int c = 0; c < 3; ++c)
                    mean[h][c] += texels[members[h][i] * 4 + c] / 8.f;

        for (int differential = 0; differential < 2; ++differential)
        {
            // Individual mode stores 4-bit bases (0..15), differential mode 5-bit bases (0..31).
            const int levels = differential ? 31 : 15;
            // Each half: the 8 bases from rounding every channel down or up, with their fits.
            int base[2][8][3];
            SubBlockFit fits[2][8];
            for (int h = 0; h < 2; ++h)
                for (int k = 0; k < 8; ++k)
                {
                    int rgb[3];
                    for (int c = 0; c < 3; ++c)
                    {
                        const float scaled = mean[h][c] * levels / 255.f;
                        // Bit c of k chooses floor or floor + 1 for channel c, giving 8
                        // combinations; e.g. a mean of 100 in individual mode scales to 5.88, so
                        // the channel tries 5 and 6.
                        base[h][k][c] = std::clamp(int(std::floor(scaled)) + ((k >> c) & 1), 0, levels);
                        rgb[c] = differential ? expand5(base[h][k][c]) : expand4(base[h][k][c]);
                    }
                    fits[h][k] = fitSubBlock(texels, members[h], rgb[0], rgb[1], rgb[2]);
                }
            // The two halves' errors are independent, so every pairing of their 8 candidates sums
            // to the block's error without refitting.
            for (int k0 = 0; k0 < 8; ++k0)
                for (int k1 = 0; k1 < 8; ++k1)
                {
                    const int error = fits[0][k0].error + fits[1][k1].error;
                    if (error >= best.error)
                        continue;
                    uint64_t bits = 0;
                    bool fits3Bits = true;
                    for (int c = 0; c < 3; ++c)
                    {
                        const int shift = 59 - 8 * c; // R at 63.., G at 55.., B at 47..
                        if (differential)
                        {
                            // The second base is stored only as a 3-bit two's complement delta:
                            // base 10 and 13 give 3 and fit, 14 gives 4 and the pair is skipped; a
                            // delta of -1 is stored as 7.
                            const int delta = base[1][k1][c] - base[0][k0][c];
                            fits3Bits = fits3Bits && delta >= -4 && delta <= 3;
                            bits |= field(uint64_t(base[0][k0][c]), shift) | field(uint64_t(delta & 7), shift - 3);
                        }
                        else
                            bits |= field(uint64_t(base[0][k0][c]), shift + 1) |
                                    field(uint64_t(base[1][k1][c]), shift - 3);
                    }
                    if (!fits3Bits)
                        continue;
                    // Table codes of half 0 and half 1 sit at bits 37 and 34, the differential
                    // flag at bit 33 and the flip flag at bit 32.
                    bits |= field(uint64_t(fits[0][k0].table), 37) | field(uint64_t(fits[1][k1].table), 34) |
                            field(uint64_t(differential), 33) | field(uint64_t(flip), 32);
                    uint8_t selectors[16];
                    for (int i = 0; i < 8; ++i)
                    {
                        selectors[members[0][i]] = fits[0][k0].selectors[members[0][i]];
                        selectors[members[1][i]] = fits[1][k1].selectors[members[1][i]];
                    }
                    best.bits = bits | selectorBits(selectors);
                    best.error = error;
                }
        }
    }
    return best;
}

// Dummy bits of a 5-bit field d d d a a and a 3-bit delta d b b that make their sum leave 0..31:
// returns the bits to set, given the positions of the five-bit field's top and the delta's top.
uint64_t forceOverflow(uint64_t bits, int fieldTop, int deltaTop)
{
    // Worked case: a = 1, b = 2 sum to 3, so the delta's top bit is set, giving 1 + (2 - 4) = -1;
    // with a = 3, b = 2 the field's top three bits become 111, giving 28 + 3 + 2 = 33.
    const int a = int((bits >> (fieldTop - 4)) & 3u), b = int((bits >> (deltaTop - 2)) & 3u);
    if (a + b >= 4)
        return field(7, fieldTop - 2); // 28 + a plus a delta of 0 to 3: above 31
    return field(1, deltaTop);          // 0 + a plus a delta of -4 to -1: below 0
}

// Dummy top bit of a 5-bit field whose lower four bits are set, so that adding its delta stays in 0..31.
uint64_t keepInRange(uint64_t bits, int fieldTop, int deltaTop)
{
    // The low four bits give at most 15 and the delta lies in -4..3, so the sum lies in -4..18 and
    // only a negative sum sets the top bit; e.g. low 2 and delta -3 become 18 - 3 = 15.
    const int low = int((bits >> (fieldTop - 4)) & 15u);
    int delta = int((bits >> (deltaTop - 2)) & 7u);
    delta = delta >= 4 ? delta - 8 : delta;
    return (low + delta >= 0 && low + delta <= 31) ? 0 : field(1, fieldTop);
}

// Fits a plane to each channel, quantises the colours at its origin, right edge and bottom edge,
// and packs them so the word reads as planar mode.
Encoded encodePlanar(const uint8_t texels[64])
{
    // Least squares plane per channel: c = a + bx * x + by * y; the origin, right and down colours
    // stand at x, y = 0 and 4.
    int q[3][3]; // channel, (origin, horizontal, vertical)
    for (int c = 0; c < 3; ++c)
    {
        float mean = 0, cx = 0, cy = 0;
        for (int t = 0; t < 16; ++t)
            mean += texels[t * 4 + c] / 16.f;
        for (int t = 0; t < 16; ++t)
        {
            cx += (float(t % 4) - 1.5f) * texels[t * 4 + c];
            cy += (float(t / 4) - 1.5f) * texels[t * 4 + c];
        }
        // cx and cy are sums of centred coordinate times value; dividing by the coordinate
        // variance sum gives each slope.
        const float bx = cx / 20.f, by = cy / 20.f; // sum of (x - 1.5)^2 over 16 texels is 20
        // The coordinates were centred on 1.5, so the plane's value at x = y = 0 is the mean minus
        // 1.5 times both slopes.
        const float origin = mean - 1.5f * (bx + by);
        const float values[3] = {origin, origin + 4 * bx, origin + 4 * by};
        // Green is stored with 7 bits (0..127), red and blue with 6 bits (0..63).
        const int levels = c == 1 ? 127 : 63;
        for (int k = 0; k < 3; ++k)
            q[c][k] = std::clamp(int(std::lround(values[k] * levels / 255.f)), 0, levels);
    }
    Encoded out;
    out.error = 0;
    for (int t = 0; t < 16; ++t)
    {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
        {
            const auto expand = [c](int v) { return c == 1 ? expand7(v) : expand6(v); };
            const int o = expand(q[c][0]), h = expand(q[c][1]), v = expand(q[c][2]);
            // This is the interpolation a decoder applies, with +2 rounding before the shift by 2,
            // so the error is measured on decoded colours rather than on the unquantised plane.
            rgb[c] = clamp255(((t % 4) * (h - o) + (t / 4) * (v - o) + 4 * o + 2) >> 2);
        }
        out.error += colourError(texels + t * 4, rgb[0], rgb[1], rgb[2]);
    }
    // The green and blue origins are split into pieces so that the dummy bits 63, 55, 47..46 and
    // 42..40 stay free and bit 33 is set; the adjustments below then fill those dummy bits.
    uint64_t bits = field(uint64_t(q[0][0]), 57) | field(uint64_t(q[1][0] >> 6), 56) |
                    field(uint64_t(q[1][0] & 63), 49) | field(uint64_t(q[2][0] >> 5), 48) |
                    field(uint64_t((q[2][0] >> 3) & 3), 43) | field(uint64_t(q[2][0] & 7), 39) |
                    field(uint64_t(q[0][1] >> 1), 34) | field(uint64_t(q[0][1] & 1), 32) | field(1, 33) |
                    field(uint64_t(q[1][1]), 25) | field(uint64_t(q[2][1]), 19) | field(uint64_t(q[0][2]), 13) |
                    field(uint64_t(q[1][2]), 6) | field(uint64_t(q[2][2]), 0);
    // With R and G kept inside 0..31 and B forced out of range, a decoder that reads the
    // differential layout takes the block as planar.
    bits |= keepInRange(bits, 63, 58);
    bits |= keepInRange(bits, 55, 50);
    bits |= forceOverflow(bits, 47, 42);
    out.bits = bits;
    return out;
}

// The nearest of four paint colours for every texel.
int paintBlock(const uint8_t texels[64], const int paint[4][3], uint8_t selectors[16])
{
    // Returns the summed squared error and leaves in selectors the index of the nearest paint
    // colour per texel; ties keep the lower index.
    int total = 0;
    for (int t = 0; t < 16; ++t)
    {
        int best = INT_MAX;
        for (int s = 0; s < 4; ++s)
        {
            const int e = colourError(texels + t * 4, paint[s][0], paint[s][1], paint[s][2]);
            if (e < best)
                best = e, selectors[t] = uint8_t(s);
        }
        total += best;
    }
    return total;
}

// Rounds each channel mean to the nearest 4-bit code; e.g. 128 scales to 7.53 and becomes 8.
void quantize4(const float mean[3], int out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(int(std::lround(mean[c] * 15.f / 255.f)), 0, 15);
}

// Splits the texels into two groups along the main colour axis and tries both T layouts and the H
// layouts over every split and distance, keeping the lowest error.
Encoded encodeTAndH(const uint8_t texels[64])
{
    // Order the texels along the block's main colour axis and try every split into two groups.
    float mean[3] = {};
    for (int t = 0; t < 16; ++t)
        for (int c = 0; c < 3; ++c)
            mean[c] += texels[t * 4 + c] / 16.f;
    float cov[3][3] = {};
    for (int t = 0; t < 16; ++t)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                cov[a][b] += (texels[t * 4 + a] - mean[a]) * (texels[t * 4 + b] - mean[b]);
    float axis[3] = {1, 1, 1};
    // Eight steps of power iteration from (1, 1, 1) approximate the covariance's dominant
    // eigenvector.
    for (int iteration = 0; iteration < 8; ++iteration)
    {
        float next[3] = {};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                next[a] += cov[a][b] * axis[b];
        const float length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        // A block with no variation has a zero covariance, so the iteration stops and the texels
        // are ordered along (1, 1, 1), where all projections are equal.
        if (length < 1e-9f)
            break;
        for (int a = 0; a < 3; ++a)
            axis[a] = next[a] / length;
    }
    int order[16];
    float along[16];
    for (int t = 0; t < 16; ++t)
    {
        order[t] = t;
        along[t] = texels[t * 4] * axis[0] + texels[t * 4 + 1] * axis[1] + texels[t * 4 + 2] * axis[2];
    }
    std::sort(order, order + 16, [&](int a, int b) { return along[a] < along[b]; });

    Encoded best;
    uint8_t selectors[16];
    // Split s puts the s lowest projections in group 0 and the other 16 - s in group 1, so both
    // groups are never empty.
    for (int split = 1; split < 16; ++split)
    {
        float groupMean[2][3] = {};
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                groupMean[i >= split][c] += texels[order[i] * 4 + c];
        for (int c = 0; c < 3; ++c)
        {
            groupMean[0][c] /= float(split);
            groupMean[1][c] /= float(16 - split);
        }
        int colours[2][3];
        quantize4(groupMean[0], colours[0]);
        quantize4(groupMean[1], colours[1]);
        for (int d = 0; d < 8; ++d)
        {
            const int dist = kDistances[d];
            // T mode: one group a single colour, the other its colour and that colour plus and minus d.
            for (int single = 0; single < 2; ++single)
            {
                const int* c1 = colours[single];
                const int* c2 = colours[1 - single];
                int paint[4][3];
                for (int c = 0; c < 3; ++c)
                {
                    // Paint order follows the selector values: 0 is the single colour, 1 is the
                    // other plus d, 2 the other itself, 3 the other minus d.
                    paint[0][c] = expand4(c1[c]);
                    paint[1][c] = clamp255(expand4(c2[c]) + dist);
                    paint[2][c] = expand4(c2[c]);
                    paint[3][c] = clamp255(expand4(c2[c]) - dist);
                }
                const int error = paintBlock(texels, paint, selectors);
                if (error >= best.error)
                    continue;
                uint64_t bits = field(uint64_t(c1[0] >> 2), 59) | field(uint64_t(c1[0] & 3), 56) |
                                field(uint64_t(c1[1]), 52) | field(uint64_t(c1[2]), 48) |
                                field(uint64_t(c2[0]), 44) | field(uint64_t(c2[1]), 40) |
                                field(uint64_t(c2[2]), 36) | field(uint64_t(d >> 1), 34) | field(1, 33) |
                                field(uint64_t(d & 1), 32);
                // The red field is split around two dummy bits; forcing it out of 0..31 is what
                // makes a decoder read T mode.
                bits |= forceOverflow(bits, 63, 58);
                best = {bits | selectorBits(selectors), error};
            }
            // H mode: both groups a colour plus and minus d. The distance's lowest bit is which of the
            // two colours is larger, so odd and even distances order the colours differently.
            const auto value = [](const int* c) { return (c[0] << 8) | (c[1] << 4) | c[2]; };
            for (int first = 0; first < 2; ++first)
            {
                const int* c1 = colours[first];
                const int* c2 = colours[1 - first];
                // For odd d only the order with c1 at least c2 is tried, for even d only c1 below
                // c2, so the omitted low bit of d is implied by the colour order.
                if ((value(c1) >= value(c2)) != bool(d & 1))
                    continue;
                int paint[4][3];
                for (int c = 0; c < 3; ++c)
                {
                    paint[0][c] = clamp255(expand4(c1[c]) + dist);
                    paint[1][c] = clamp255(expand4(c1[c]) - dist);
                    paint[2][c] = clamp255(expand4(c2[c]) + dist);
                    paint[3][c] = clamp255(expand4(c2[c]) - dist);
                }
                const int error = paintBlock(texels, paint, selectors);
                if (error >= best.error)
                    continue;
                // Only the top two bits of d are stored (at 34 and 32); the gaps left in the green
                // and blue pieces of c1 are the dummy bits.
                uint64_t bits = field(uint64_t(c1[0]), 59) | field(uint64_t(c1[1] >> 1), 56) |
                                field(uint64_t(c1[1] & 1), 52) | field(uint64_t(c1[2] >> 3), 51) |
                                field(uint64_t(c1[2] & 7), 47) | field(uint64_t(c2[0]), 43) |
                                field(uint64_t(c2[1]), 39) | field(uint64_t(c2[2]), 35) |
                                field(uint64_t(d >> 2), 34) | field(1, 33) | field(uint64_t((d >> 1) & 1), 32);
                // R must stay in range while G overflows, which is how a decoder tells H mode from
                // T mode.
                bits |= keepInRange(bits, 63, 58);
                bits |= forceOverflow(bits, 55, 50);
                best = {bits | selectorBits(selectors), error};
            }
        }
    }
    return best;
}

// Byte 0 receives bits 63..56, so the block is written most significant byte first.
void storeBigEndian(uint64_t bits, uint8_t block[8])
{
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(bits >> (56 - 8 * i));
}

} // namespace

void encodeEtc2RgbBlock(const uint8_t texels[64], uint8_t block[8])
{
    Encoded best = encodeSubBlockModes(texels);
    const Encoded planar = encodePlanar(texels);
    if (planar.error < best.error)
        best = planar;
    // Above about 3 per channel and texel, try the two-group modes (edges between colours).
    if (best.error > 16 * 3 * 9)
    {
        // The threshold 16 * 3 * 9 = 432 is a squared error of 9 (3 squared) for each channel of
        // all 16 texels.
        const Encoded twoGroups = encodeTAndH(texels);
        if (twoGroups.error < best.error)
            best = twoGroups;
    }
    storeBigEndian(best.bits, block);
}

void encodeEacAlphaBlock(const uint8_t texels[64], uint8_t block[8])
{
    int lo = 255, hi = 0;
    for (int t = 0; t < 16; ++t)
    {
        lo = std::min<int>(lo, texels[t * 4 + 3]);
        hi = std::max<int>(hi, texels[t * 4 + 3]);
    }
    int bestError = INT_MAX;
    uint64_t bestBits = 0;
    // The table loop ends early once some candidate reproduces every alpha exactly.
    for (int table = 0; table < 16 && bestError > 0; ++table)
    {
        const int* m = kEacModifiers[table];
        // Example with table 0: span 14 - (-15) = 29; alphas 0..255 give a guess of 255 / 29 =
        // 8.79, rounded to 9, so multipliers 8 to 10 are tried.
        const int span = m[7] - m[3]; // largest minus smallest modifier
        const int guess = std::max(1, int(std::lround(float(hi - lo) / float(span))));
        for (int multiplier = std::max(1, guess - 1); multiplier <= std::min(15, guess + 1); ++multiplier)
        {
            // The base is chosen so the table's extremes straddle the alpha range's midpoint: for
            // table 0 and multiplier 9, 128 - (-1 * 9 / 2) = 128 + 4 = 132, and bases 130..134 are
            // tried.
            const int centre = (lo + hi + 1) / 2 - (m[7] + m[3]) * multiplier / 2;
            for (int base = std::max(0, centre - 2); base <= std::min(255, centre + 2); ++base)
            {
                int error = 0;
                uint64_t bits = field(uint64_t(base), 56) | field(uint64_t(multiplier), 52) |
                                field(uint64_t(table), 48);
                // A trial that reaches the best error stops early; its partly filled bits are
                // never stored because the error test below fails.
                for (int t = 0; t < 16 && error < bestError; ++t)
                {
                    const int alpha = texels[t * 4 + 3];
                    int e = INT_MAX, pick = 0;
                    for (int s = 0; s < 8; ++s)
                    {
                        const int d = clamp255(base + m[s] * multiplier) - alpha;
                        if (d * d < e)
                            e = d * d, pick = s;
                    }
                    error += e;
                    // Base, multiplier and table fill bits 63..48, and each texel's 3-bit index
                    // goes below them, texel by column order, from bits 47..45 downwards.
                    bits |= field(uint64_t(pick), 45 - 3 * indexPosition(t));
                }
                if (error < bestError)
                    bestError = error, bestBits = bits;
            }
        }
    }
    storeBigEndian(bestBits, block);
}

std::vector<uint8_t> encodeEtc2(const RgbaImage& image, bool withAlpha)
{
    // Partial blocks at the edges count as whole blocks; a 10 x 6 picture gives 3 x 2 blocks, 48
    // bytes for RGB8 or 96 with alpha.
    const uint32_t blocksX = (image.width + 3) / 4, blocksY = (image.height + 3) / 4;
    const size_t blockBytes = withAlpha ? 16 : 8;
    std::vector<uint8_t> out(size_t(blocksX) * blocksY * blockBytes);
    // Each parallel item is one row of blocks, and rows write disjoint ranges of out, so the
    // threads share no writable state.
    parallelFor(blocksY,
                [&](uint32_t by)
                {
                    uint8_t texels[64];
                    for (uint32_t bx = 0; bx < blocksX; ++bx)
                    {
                        readBlock(image, bx, by, texels);
                        uint8_t* block = &out[(size_t(by) * blocksX + bx) * blockBytes];
                        if (withAlpha)
                            encodeEacAlphaBlock(texels, block);
                        encodeEtc2RgbBlock(texels, block + (withAlpha ? 8 : 0));
                    }
                });
    return out;
}

} // namespace ts::content
