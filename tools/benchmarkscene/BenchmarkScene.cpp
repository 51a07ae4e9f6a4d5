/*
 * Turns a SceneDescription into an AssetPackage for one quality level of the city benchmark.
 * encodeSceneTextures first draws and compresses every scene texture once, at the largest
 * quality's size. buildBenchmarkScene then takes each texture's mip chain from the level that fits
 * the chosen quality, appends the routine effects, and creates one material per texture. The
 * materials are created before CityBuilder, which looks them up by name, lays out the city and
 * returns the globe, orbiter and tallest-roof nodes for the animations. SceneWriter is the single
 * funnel for appending strings, nodes, lights, meshes, clips and timeline events to the package,
 * so their indices stay consistent.
 */
#include "tools/benchmarkscene/BenchmarkScene.h"

#include "content/effects/EffectTable.h"
#include "tools/benchmarkscene/BenchmarkMeshes.h"
#include "tools/benchmarkscene/BenchmarkTextures.h"
#include "tools/scenebuilder/MeshGenerator.h"
#include "tools/scenebuilder/PostProcessTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>

namespace ts::content
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
// Frames convert to clip and event seconds at this rate, so 90 frames are 1.5 s.
constexpr float kFramesPerSecond = 60.f;
constexpr float kAspect = 16.f / 9.f;
// Index into package.vertexLayouts; buildBenchmarkScene defines exactly one layout, in this order.
constexpr uint32_t kSceneLayout = 0; // position, normal, texture coordinates

float radians(float degrees)
{
    return degrees * kPi / 180.f;
}
float seconds(uint32_t frame)
{
    return float(frame) / kFramesPerSecond;
}
Vec3 lerp(Vec3 a, Vec3 b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// Smoothstep easing: 0 and 1 stay fixed, 0.5 maps to 0.5 and 0.25 maps to 0.15625.
float smooth(float t)
{
    return t * t * (3 - 2 * t);
}

// Mixes three integers into a value in [0, 1] taken from the low 16 bits. The same inputs always
// give the same value, so layouts repeat for a given seed.
float hash(uint32_t a, uint32_t b, uint32_t seed)
{
    uint32_t h = a * 374761393u + b * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.f;
}

// A position's tenths as a hash input. Negative ones wrap modulo 2^32 (through a signed 64-bit
// integer: a negative float cast straight to an unsigned integer is undefined), which keeps the
// turns the packages have always had.
uint32_t hashTenths(float coordinate)
{
    // Truncates towards zero: −1.25 gives −12, which wraps to 4294967284.
    return static_cast<uint32_t>(static_cast<int64_t>(coordinate * 10));
}

// Unit quaternion for a rotation of `angle` radians about `axis`, which must be a unit vector.
Quaternion axisAngle(Vec3 axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// The rotation that turns a camera looking along -Z at `from` towards `target` (no roll).
Quaternion lookAt(Vec3 from, Vec3 target)
{
    Vec3 d{target.x - from.x, target.y - from.y, target.z - from.z};
    const float length = std::sqrt(math::dot(d, d));
    d = {d.x / length, d.y / length, d.z / length};
    // Yaw about Y is applied first, then pitch about the rotated X. A target straight down −Z
    // gives atan2(0, 1) = 0 and asin(0) = 0, the identity.
    Quaternion rotation = axisAngle({0, 1, 0}, std::atan2(-d.x, -d.z));
    // The clamp keeps asin defined when rounding pushes d.y slightly outside [−1, 1].
    return rotation *= axisAngle({1, 0, 0}, std::asin(std::clamp(d.y, -1.f, 1.f)));
}

// The routine effects that draw each texture's material, and the render set it is drawn in. The lit
// effects fit every chain, so either package draws lit and shadowed with any of them; the opaque
// routine of the high-end chain draws the opaque and foliage surfaces as their "SeparateAmbient"
// variants, whose ambient term its ambient occlusion darkens. The high-end package puts foliage and
// frosted glass in their own sets, which the high-end chain draws; the mobile one alpha-tests its
// foliage in "OPAQUE" and blends all its glass in "TRANSPARENT", the sets every chain draws.
struct MaterialKind
{
    const char* effect;
    const char* renderSet;
};

MaterialKind materialKind(const std::string& texture, bool highEnd)
{
    if (texture == "leaves")
        return {"litFoliage", highEnd ? "FOLIAGE" : "OPAQUE"};
    if (texture == "glassClear")
        return {"litTransparent", "TRANSPARENT"};
    if (texture == "glassFrosted")
        return highEnd ? MaterialKind{"translucentFrosted", "TRANSLUCENT"} : MaterialKind{"litTransparent", "TRANSPARENT"};
    // Any texture not named above is drawn as a lit opaque surface in the OPAQUE set.
    return {"litOpaque", "OPAQUE"};
}

class SceneWriter
{
  public:
    explicit SceneWriter(AssetPackage& package) : m_package(package) {}

    // Interns text by a linear search of the package's strings: a repeat returns the existing
    // index, and only a new text is appended.
    uint32_t string(const std::string& text)
    {
        for (size_t i = 0; i < m_package.strings.size(); ++i)
            if (m_package.strings[i] == text)
                return uint32_t(i);
        m_package.strings.push_back(text);
        return uint32_t(m_package.strings.size() - 1);
    }

    // Every node is appended at the root with no parent link, and the return value is its index in
    // scene.nodes.
    uint32_t node(const std::string& name, Vec3 position, Vec3 scale = {1, 1, 1},
                  Quaternion rotation = {0, 0, 0, 1})
    {
        PackageSceneNode node;
        node.header.nameIndex = string(name);
        const float p[3] = {position.x, position.y, position.z}, s[3] = {scale.x, scale.y, scale.z};
        const float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
        std::copy(p, p + 3, node.header.position);
        std::copy(s, s + 3, node.header.scale);
        std::copy(r, r + 4, node.header.rotation);
        m_package.scene.nodes.push_back(node);
        return uint32_t(m_package.scene.nodes.size() - 1);
    }

    uint32_t meshNode(const std::string& name, uint32_t mesh, uint32_t material, Vec3 position,
                      Vec3 scale = {1, 1, 1}, Quaternion rotation = {0, 0, 0, 1})
    {
        const uint32_t index = node(name, position, scale, rotation);
        m_package.scene.nodes[index].meshIndex = mesh;
        // Each mesh node gets exactly one material slot.
        m_package.scene.nodes[index].materials = {material};
        return index;
    }

    void pointLight(const std::string& name, Vec3 position, Vec3 colour, float intensity, float range)
    {
        // A point light is type 1, with a fixed downward direction and its range in parameters[0].
        light(1, name, position, colour, intensity, {0, -1, 0}, range);
    }

    void light(uint32_t type, const std::string& name, Vec3 position, Vec3 colour, float intensity,
               Vec3 direction, float range)
    {
        LightBlockHeader record;
        record.type = type;
        // Every light gets its own node, which carries its position.
        record.nodeIndex = node(name, position);
        record.colour[0] = colour.x, record.colour[1] = colour.y, record.colour[2] = colour.z;
        record.intensity = intensity;
        record.direction[0] = direction.x, record.direction[1] = direction.y,
        record.direction[2] = direction.z;
        record.parameters[0] = range;
        m_package.scene.lights.push_back(record);
    }

    uint32_t mesh(PackageMesh mesh)
    {
        m_package.meshes.push_back(std::move(mesh));
        return uint32_t(m_package.meshes.size() - 1);
    }

    // One mesh per distinct box size and texture scale.
    uint32_t box(Vec3 size, float metresPerRepeat)
    {
        // The key is exact float equality, so all lamp poles (0.15 × 5 × 0.15 at 1 m) share one
        // mesh.
        const auto key = std::make_tuple(size.x, size.y, size.z, metresPerRepeat);
        const auto found = m_boxes.find(key);
        if (found != m_boxes.end())
            return found->second;
        return m_boxes[key] = mesh(makeSizedBox(kSceneLayout, size, metresPerRepeat));
    }

    uint32_t clip(uint32_t node, std::vector<VectorKeyRecord> positions,
                  std::vector<RotationKeyRecord> rotations, Vec3 scale = {1, 1, 1})
    {
        PackageAnimationClip clip;
        clip.header.nodeIndex = node;
        clip.positionKeys = std::move(positions);
        clip.rotationKeys = std::move(rotations);
        // Scale is held constant by a single key at time 0.
        clip.scaleKeys = {{0.f, {scale.x, scale.y, scale.z}}};
        m_package.scene.clips.push_back(std::move(clip));
        return uint32_t(m_package.scene.clips.size() - 1);
    }

    void event(uint32_t frame, TimelineEventRecord record)
    {
        // Indexes the timeline by frame, so the timeline must already hold `frame + 1` entries.
        m_package.scene.timeline[frame].events.push_back(record);
    }

  private:
    AssetPackage& m_package;
    // Maps a box size and texture scale to the mesh index already written for it.
    std::map<std::tuple<float, float, float, float>, uint32_t> m_boxes;
};

VectorKeyRecord positionKey(float time, Vec3 p)
{
    return {time, {p.x, p.y, p.z}};
}
RotationKeyRecord rotationKey(float time, Quaternion q)
{
    return {time, {q.x, q.y, q.z, q.w}};
}

// The city laid out from the description: slabs, buildings, roofs, the plaza, park and pavilion.
class CityBuilder
{
  public:
    // Keeps references only, so the description, quality, writer and material map must outlive the
    // builder.
    CityBuilder(const SceneDescription& description, const QualitySettings& quality, SceneWriter& writer,
                const std::map<std::string, uint32_t>& materials)
        : d(description), q(quality), w(writer), m(materials)
    {
    }

    // Half the city's width: 5 blocks of 40 m give 100.
    float half() const { return float(d.blocksPerSide) * d.blockPitch * 0.5f; }
    float blockSize() const { return d.blockPitch - d.streetWidth; }
    // Columns and rows are centred on 0. With 5 blocks they run −2..2, so centres fall at −80..80.
    Vec3 blockCentre(int column, int row) const
    {
        return {float(column) * d.blockPitch, 0, float(row) * d.blockPitch};
    }
    // Street centre lines lie halfway between blocks, and around the city's edge.
    std::vector<float> streetLines() const
    {
        std::vector<float> lines;
        // For n = 2, k runs −3..2, giving lines at −100, −60, −20, 20, 60 and 100 with a 40 m
        // pitch.
        const int n = int(d.blocksPerSide) / 2;
        for (int k = -n - 1; k <= n; ++k)
            lines.push_back((float(k) + 0.5f) * d.blockPitch);
        return lines;
    }

    void build()
    {
        // The ground slab extends 30 m past each edge, and its top sits at y = 0.
        w.meshNode("Ground", w.box({2 * half() + 60, 0.2f, 2 * half() + 60}, 6.f), m.at("asphalt"),
                   {0, -0.1f, 0});
        const int n = int(d.blocksPerSide) / 2;
        for (int column = -n; column <= n; ++column)
            for (int row = -n; row <= n; ++row)
            {
                const Vec3 centre = blockCentre(column, row);
                const bool park = column == d.park.column && row == d.park.row;
                const std::string name = "Block_" + std::to_string(column) + "_" + std::to_string(row);
                // Block slabs are 0.3 m tall with their top at 0.3, the height buildings, trees
                // and lamps stand on.
                w.meshNode(name, w.box({blockSize(), 0.3f, blockSize()}, 5.5f),
                           m.at(park ? "grass" : "pavement"), {centre.x, 0.15f, centre.z});
                // The park, plaza and pavilion blocks get no buildings; their contents are built
                // after the loop.
                if (park || (column == d.plaza.column && row == d.plaza.row) ||
                    (column == d.pavilion.column && row == d.pavilion.row))
                    continue;
                buildings(column, row, name);
            }
        plaza();
        park();
        pavilion();
        lamps();
    }

    // Lots of a block, each with a building of its own height and facade.
    void buildings(int column, int row, const std::string& blockName)
    {
        const Vec3 centre = blockCentre(column, row);
        const uint32_t lots = q.lotsPerBlockSide;
        const float lot = blockSize() / float(lots);
        // 0 at the city centre, about 1 at the middle of an edge and about 1.41 at a corner.
        const float distance = std::hypot(centre.x, centre.z) / half();
        for (uint32_t i = 0; i < lots; ++i)
            for (uint32_t j = 0; j < lots; ++j)
            {
                // The +50 offset keeps column and row indices down to −50 non-negative.
                // Multiplying by 7 separates the lots of neighbouring blocks while there are at
                // most 7 lots per side.
                const float h1 = hash(uint32_t(column + 50) * 7 + i, uint32_t(row + 50) * 7 + j, d.seed);
                const float h2 = hash(uint32_t(column + 50) * 7 + i, uint32_t(row + 50) * 7 + j, d.seed + 1);
                // Taller towards the centre; heights in whole storeys of 4 m.
                const float storeys = std::round(3 + h1 * 10 * (1.3f - distance));
                const float height = std::max(3.f, storeys) * 4.f;
                // Leaves a 1 m gap on each side of a lot.
                const float footprint = lot - 2.f;
                const Vec3 at{centre.x - blockSize() / 2 + lot * (float(i) + 0.5f), 0.3f,
                              centre.z - blockSize() / 2 + lot * (float(j) + 0.5f)};
                const std::string name = blockName + "_Building_" + std::to_string(i) + std::to_string(j);
                w.meshNode(name, w.box({footprint, height, footprint}, 10.f),
                           m.at(h2 > 0.5f ? "facadeBrick" : "facadeConcrete"),
                           {at.x, at.y + height / 2, at.z});
                w.meshNode(name + "_Roof", w.box({footprint + 0.6f, 0.5f, footprint + 0.6f}, 8.f),
                           m.at("roof"), {at.x, at.y + height + 0.25f, at.z});
                // Remembers the top of the tallest roof so the beacon can sit on it later.
                if (height > tallest.y)
                    tallest = {at.x, at.y + height + 0.5f, at.z};
            }
    }

    void plaza()
    {
        const Vec3 c = blockCentre(d.plaza.column, d.plaza.row);
        w.meshNode("Plaza_Fountain", w.box({6, 0.8f, 6}, 2.f), m.at("pavement"), {c.x, 0.7f, c.z});
        globe = w.meshNode("Plaza_Globe", sphereMesh(), m.at("metal"), {c.x, 4.f, c.z}, {3, 3, 3});
        orbiter = w.meshNode("Plaza_Orbiter", sphereMesh(), m.at("lampGlow"), {c.x + 4, 4.f, c.z},
                             {0.8f, 0.8f, 0.8f});
        // Lights on strings around the fountain: rings that widen and rise, in festival colours.
        const Vec3 palette[6] = {{1, 0.35f, 0.2f},   {1, 0.8f, 0.3f}, {0.3f, 0.6f, 1},
                                 {0.9f, 0.3f, 0.9f}, {0.3f, 1, 0.5f}, {1, 0.95f, 0.85f}};
        // Rings of 16 lights each. Odd rings turn by half a step, widen by 1.8 m and rise by 0.7
        // m. Example: light 17 is in ring 1, at radius 6.3 and angle 2π·1.5/16.
        const uint32_t perRing = 16;
        for (uint32_t i = 0; i < q.plazaLights; ++i)
        {
            const uint32_t ring = i / perRing;
            const float angle = 2 * kPi * (float(i % perRing) + 0.5f * float(ring % 2)) / float(perRing);
            const float radius = 4.5f + 1.8f * float(ring);
            const Vec3 p{c.x + radius * std::cos(angle),
                         2.5f + 0.7f * float(ring) + 0.3f * std::sin(angle * 3),
                         c.z + radius * std::sin(angle)};
            const std::string name = "PlazaLight_" + std::to_string(i);
            w.meshNode(name + "_Bulb", sphereMesh(), m.at("lampGlow"), p, {0.25f, 0.25f, 0.25f});
            // Colours cycle through the six palette entries, and each light sits 0.2 m below its
            // bulb.
            w.pointLight(name, {p.x, p.y - 0.2f, p.z}, palette[i % 6], 4.f, 7.f);
        }
    }

    void park()
    {
        const Vec3 c = blockCentre(d.park.column, d.park.row);
        // At most 25 trees go on a square grid: 10 trees give a side of 4, filled row by row. A
        // 1.5 m margin runs around the edge, and each tree is jittered by up to ±0.3 of the
        // spacing.
        const uint32_t parkTrees = std::min(q.trees, 25u);
        const uint32_t side = uint32_t(std::ceil(std::sqrt(float(parkTrees))));
        const float spacing = (blockSize() - 3) / float(side);
        for (uint32_t i = 0; i < parkTrees; ++i)
        {
            const float jx = hash(i, 1, d.seed + 3) - 0.5f, jz = hash(i, 2, d.seed + 3) - 0.5f;
            tree("ParkTree_" + std::to_string(i),
                 {c.x - (blockSize() - 3) / 2 + spacing * (float(i % side) + 0.5f + jx * 0.6f), 0.3f,
                  c.z - (blockSize() - 3) / 2 + spacing * (float(i / side) + 0.5f + jz * 0.6f)},
                 0.8f + 0.4f * hash(i, 3, d.seed + 3));
        }
        // The rest line the avenue north of the plaza, on both sidewalks.
        const float avenue = 0.5f * d.blockPitch;
        // The remaining trees come in pairs every 10 m, alternating sides of the street whose
        // centre line lies at half a pitch.
        for (uint32_t i = parkTrees; i < q.trees; ++i)
        {
            const uint32_t k = i - parkTrees;
            const float x = -half() + 6 + float(k / 2) * 10.f;
            const float side2 = (k % 2 ? 1.f : -1.f) * (d.streetWidth / 2 + 1.2f);
            tree("AvenueTree_" + std::to_string(k), {x, 0.3f, avenue + side2},
                 0.7f + 0.3f * hash(k, 4, d.seed));
        }
    }

    void tree(const std::string& name, Vec3 at, float size)
    {
        // The 3 m trunk box is centred at 1.5·size so that its base rests on `at` after scaling.
        w.meshNode(name + "_Trunk", w.box({0.35f, 3.f, 0.35f}, 1.f), m.at("bark"),
                   {at.x, at.y + 1.5f * size, at.z}, {size, size, size});
        // The turn derives from the tree's position, so it is stable across builds; the hash maps
        // it into [0, π].
        const Quaternion turn = axisAngle({0, 1, 0}, hash(hashTenths(at.x), hashTenths(at.z), 5) * kPi);
        w.meshNode(name + "_Crown", foliageMesh(), m.at("leaves"), {at.x, at.y + 1.8f * size, at.z},
                   {size, size, size}, turn);
    }

    void pavilion()
    {
        const Vec3 c = blockCentre(d.pavilion.column, d.pavilion.row);
        const Vec3 size{16, 6, 10};
        // Corner bits pick the sign: bit 0 for x, bit 1 for z.
        for (int corner = 0; corner < 4; ++corner)
        {
            const float x = c.x + (corner % 2 ? 1 : -1) * size.x / 2,
                        z = c.z + (corner / 2 ? 1 : -1) * size.z / 2;
            w.meshNode("Pavilion_Pillar_" + std::to_string(corner), w.box({0.4f, size.y, 0.4f}, 2.f),
                       m.at("metal"), {x, 0.3f + size.y / 2, z});
        }
        const uint32_t clear = m.at("glassClear"), frosted = m.at("glassFrosted");
        w.meshNode("Pavilion_Glass_North", w.box({size.x, size.y, 0.1f}, 3.f), clear,
                   {c.x, 0.3f + size.y / 2, c.z - size.z / 2});
        w.meshNode("Pavilion_Glass_South", w.box({size.x, size.y, 0.1f}, 3.f), clear,
                   {c.x, 0.3f + size.y / 2, c.z + size.z / 2});
        w.meshNode("Pavilion_Glass_West", w.box({0.1f, size.y, size.z}, 3.f), clear,
                   {c.x - size.x / 2, 0.3f + size.y / 2, c.z});
        w.meshNode("Pavilion_Glass_East", w.box({0.1f, size.y, size.z}, 3.f), clear,
                   {c.x + size.x / 2, 0.3f + size.y / 2, c.z});
        w.meshNode("Pavilion_Glass_Roof", w.box({size.x + 0.4f, 0.15f, size.z + 0.4f}, 3.f), clear,
                   {c.x, 0.3f + size.y, c.z});
        for (int i = 0; i < 3; ++i)
        {
            // Three screens at a quarter, half and three quarters across the width, each with a
            // lantern offset 2 m in x and 3.5 m in z.
            const float x = c.x - size.x / 4 + float(i) * size.x / 4;
            w.meshNode("Pavilion_Screen_" + std::to_string(i), w.box({0.08f, 3.5f, 4.f}, 2.f), frosted,
                       {x, 0.3f + 1.75f, c.z - 1.f});
            w.meshNode("Pavilion_Lantern_" + std::to_string(i), sphereMesh(), frosted,
                       {x + 2.f, 1.5f, c.z + 2.5f}, {1.8f, 1.8f, 1.8f});
        }
    }

    // Street lamps every `lampSpacing` metres along each street, on alternating sides, away from crossings.
    void lamps()
    {
        // Axis 0 runs along x with the line fixing z; axis 1 swaps them. Lamps start half a
        // spacing in from the city edge.
        const std::vector<float> lines = streetLines();
        uint32_t count = 0;
        for (int axis = 0; axis < 2; ++axis)
            for (float line : lines)
                for (float along = -half() + q.lampSpacing * 0.5f; along < half(); along += q.lampSpacing)
                {
                    bool nearCrossing = false;
                    for (float cross : lines)
                        nearCrossing = nearCrossing || std::fabs(along - cross) < d.streetWidth / 2 + 1.f;
                    if (nearCrossing)
                        continue;
                    // The count is shared across all streets, so sides alternate globally and lamp
                    // names stay unique.
                    const float side = (count % 2 ? 1.f : -1.f) * (d.streetWidth / 2 + 0.6f);
                    const Vec3 base =
                        axis == 0 ? Vec3{along, 0.3f, line + side} : Vec3{line + side, 0.3f, along};
                    const std::string name = "StreetLamp_" + std::to_string(count++);
                    w.meshNode(name + "_Pole", w.box({0.15f, 5.f, 0.15f}, 1.f), m.at("metal"),
                               {base.x, base.y + 2.5f, base.z});
                    w.meshNode(name + "_Head", w.box({0.6f, 0.25f, 0.6f}, 1.f), m.at("lampGlow"),
                               {base.x, base.y + 5.1f, base.z});
                    w.pointLight(name, {base.x, base.y + 4.9f, base.z}, {1.f, 0.8f, 0.55f}, 6.f, 14.f);
                }
    }

    uint32_t sphereMesh()
    {
        // kNoIndex marks a mesh not yet written; later calls reuse the first mesh.
        if (sphere == kNoIndex)
            sphere = w.mesh(makeSphere(kSceneLayout, 16, 24));
        return sphere;
    }
    uint32_t foliageMesh()
    {
        if (foliage == kNoIndex)
            foliage = w.mesh(makeFoliageCards(kSceneLayout, 4.5f, 4.5f));
        return foliage;
    }

    const SceneDescription& d;
    const QualitySettings& q;
    SceneWriter& w;
    const std::map<std::string, uint32_t>& m;
    // globe and orbiter stay kNoIndex until plaza() runs, and buildBenchmarkScene reads them after
    // build().
    uint32_t sphere = kNoIndex, foliage = kNoIndex, globe = kNoIndex, orbiter = kNoIndex;
    Vec3 tallest{0, 0, 0};
};

} // namespace

// Every texture is sized from the largest texture size among all qualities, so one encoding serves
// each of them.
bool encodeSceneTextures(const SceneDescription& description, TextureCodec codec,
                         const std::string& cacheFolder, EncodedSceneTextures* out, std::string* error)
{
    out->codec = codec;
    out->largestSize = 0;
    for (const auto& [name, quality] : description.qualities)
        out->largestSize = std::max(out->largestSize, quality.textureSize);
    out->textures.clear();
    for (const SceneTexture& texture : sceneTextures())
    {
        // Scales the largest size by the texture's share, with a minimum of 16: 1024 × 0.25 gives
        // 256. No qualities at all leave largestSize 0, so every texture becomes 16.
        const uint32_t size = std::max(16u, uint32_t(float(out->largestSize) * texture.sizeShare));
        const RgbaImage image = drawSceneTexture(texture.name, size);
        EncodedSceneTextures::Texture encoded{
            image.width, image.height, codecFormat(codec, texture.withAlpha), {}};
        // On failure, `out` keeps the textures encoded before this one.
        if (!compressChain(makeMipChain(image), codec, texture.withAlpha, cacheFolder, &encoded.levels,
                           error))
            return false;
        out->textures.push_back(std::move(encoded));
    }
    return true;
}

bool buildBenchmarkScene(const SceneDescription& description, const std::string& qualityName,
                         const EncodedSceneTextures& encoded, const std::string& shaderFolder,
                         AssetPackage* out, std::string* error)
{
    const auto found = description.qualities.find(qualityName);
    if (found == description.qualities.end())
    {
        *error = "the description has no quality \"" + qualityName + "\"";
        return false;
    }
    const QualitySettings& quality = found->second;
    AssetPackage package;
    SceneWriter writer(package);
    package.vertexLayouts = {{{kPositionFormat, kPositionFormat, kTexCoordFormat}}};

    // Textures: a quality whose size is below the largest starts that many levels down the chain.
    uint32_t skip = 0;
    // Counts the halvings from the largest size down to the quality's size: 1024 → 256 gives a
    // skip of 2. Every texture drops the same number of levels.
    while ((encoded.largestSize >> skip) > quality.textureSize)
        ++skip;
    const std::vector<SceneTexture>& names = sceneTextures();
    for (size_t t = 0; t < names.size(); ++t)
    {
        const EncodedSceneTextures::Texture& source = encoded.textures[t];
        // Clamped to the chain's last level, so a short chain still yields at least one level.
        const uint32_t first = std::min<uint32_t>(skip, uint32_t(source.levels.size()) - 1);
        PackageTexture texture;
        texture.header.format = source.format;
        texture.header.type = TextureBlockHeader::Type2D;
        // The base dimensions are halved once per dropped level, but never below 1.
        texture.header.width = std::max(1u, source.width >> first);
        texture.header.height = std::max(1u, source.height >> first);
        texture.header.depth = 1;
        texture.header.layerCount = 1;
        texture.header.nameIndex = writer.string(names[t].name);
        texture.levels.assign(source.levels.begin() + first, source.levels.end());
        texture.header.mipCount = uint32_t(texture.levels.size());
        package.textures.push_back(std::move(texture));
    }
    package.textures.push_back(makeVignetteTexture(writer.string("vignette")));
    package.textures.push_back(makeColorGradientTexture(writer.string("colorGradient")));

    // Effects must be in the package before effectIndex can find them by name.
    if (!appendEffects(package, routineEffects(), {shaderFolder}, error))
        return false;
    // Looks an effect up by comparing its interned name; returns kNoIndex when nothing matches.
    const auto effectIndex = [&](const std::string& name)
    {
        for (size_t e = 0; e < package.effects.size(); ++e)
            if (package.strings[package.effects[e].header.nameIndex] == name)
                return uint32_t(e);
        return kNoIndex;
    };

    SamplerBlockHeader sampler;
    // Linear filtering for mips and for minification and magnification, with maxLod set high
    // enough not to limit the chain.
    sampler.mipmapMode = 1; // linear
    sampler.minFilter = sampler.magFilter = 1;
    sampler.maxLod = 1000.f;
    sampler.anisotropyEnable = 1; // at the registry's default anisotropy
    package.samplers.push_back(sampler);

    // One material per scene texture, its albedo in the set-2 binding of its effect.
    std::map<std::string, uint32_t> materials;
    for (size_t t = 0; t < names.size(); ++t)
    {
        const MaterialKind kind = materialKind(names[t].name, quality.highEnd);
        const uint32_t effect = effectIndex(kind.effect);
        if (effect == kNoIndex)
        {
            *error = std::string("the routines have no effect \"") + kind.effect + "\"";
            return false;
        }
        const std::vector<EffectBindingRecord>& bindings = package.effects[effect].bindings;
        uint32_t albedo = 0;
        // Scans for the effect's set-2, binding-0 entry, where the material's albedo goes.
        while (albedo < bindings.size() && !(bindings[albedo].set == 2 && bindings[albedo].binding == 0))
            ++albedo;
        PackageMaterialBinding binding;
        binding.header.effectIndex = effect;
        binding.header.bindingIndex = albedo;
        // t is the texture's index in package.textures, because the scene textures were pushed
        // first in the same order.
        binding.values = {uint32_t(t), 0};
        package.materialBindings.push_back(binding);
        PackageMaterial material;
        material.header.effectIndex = effect;
        material.header.setIndex = 2;
        material.header.nameIndex = writer.string(names[t].name);
        material.bindingRefs = {uint32_t(package.materialBindings.size() - 1)};
        package.nameLinks.push_back(
            {0, writer.string(kind.renderSet), 0, uint32_t(package.materials.size())});
        // The material index is taken before the push, so it equals the new material's position;
        // the name link above uses the same value.
        materials[names[t].name] = uint32_t(package.materials.size());
        package.materials.push_back(material);
    }
    // The sky routine's material: its effect takes nothing from the material.
    PackageMaterial sky;
    // The sky material uses set 1, and no bindings are attached to it.
    sky.header.effectIndex = effectIndex("sky");
    sky.header.setIndex = 1;
    sky.header.nameIndex = writer.string("sky_material");
    if (sky.header.effectIndex == kNoIndex)
    {
        *error = "the routines have no effect \"sky\"";
        return false;
    }
    package.materials.push_back(sky);

    PackageScene& scene = package.scene;
    scene.topLevelStart = 1; // every node is top-level
    // One timeline entry and one animation-frame entry per frame. SceneWriter::event and the clip
    // start/stop records below index into these.
    scene.timeline.resize(description.frames);
    scene.animationFrames.resize(description.frames);
    const float loopSeconds = seconds(description.frames);

    const Vec3 sun = description.sunDirection;
    // The sun is light type 0, with a node 200 m up and a range of 0.
    writer.light(0, "Sun", {0, 200, 0}, description.sunColour, description.sunIntensity, sun, 0.f);
    CityBuilder city(description, quality, writer, materials);
    // Must run after the materials are built and before the animations, which use the globe,
    // orbiter, street lines and tallest roof.
    city.build();

    // Animated objects: the plaza's turning globe and its orbiting lamp, cars along the streets and a
    // beacon blinking on the tallest roof.
    std::vector<uint32_t> clips;
    {
        std::vector<RotationKeyRecord> turns;
        // The globe turns π/4 per second, with keys every 2 s. The +0.01 includes a final key at
        // the loop end: a 10 s loop gives six keys.
        for (float t = 0; t <= loopSeconds + 0.01f; t += 2.f)
            turns.push_back(rotationKey(t, axisAngle({0, 1, 0}, t * kPi / 4)));
        const Vec3 globe{city.blockCentre(description.plaza.column, description.plaza.row).x, 4.f,
                         city.blockCentre(description.plaza.column, description.plaza.row).z};
        clips.push_back(writer.clip(city.globe, {positionKey(0, globe)}, turns, {3, 3, 3}));
        std::vector<VectorKeyRecord> orbit;
        for (float t = 0; t <= loopSeconds + 0.01f; t += 0.25f)
        {
            // One orbit takes 12 s. The height bobs twice per orbit, and keys are set every 0.25
            // s.
            const float a = t * 2 * kPi / 12.f;
            orbit.push_back(positionKey(
                t, {globe.x + 4 * std::cos(a), 4.f + std::sin(a * 2), globe.z + 4 * std::sin(a)}));
        }
        clips.push_back(writer.clip(city.orbiter, orbit, {rotationKey(0, {0, 0, 0, 1})}, {0.8f, 0.8f, 0.8f}));
    }
    const std::vector<float> lines = city.streetLines();
    const char* paints[3] = {"paintRed", "paintBlue", "paintWhite"};
    for (uint32_t i = 0; i < quality.cars; ++i)
    {
        const bool alongX = i % 2 == 0;
        // Skips the first and last lines, which are the city edges. Cars 2k and 2k+1 share a line,
        // one along x and one along z.
        const float line = lines[1 + (i / 2) % (lines.size() - 2)];
        const float direction = (i / 2) % 2 ? 1.f : -1.f;
        // Each car drives in a lane 2 m off the centre line, on the side of its direction.
        const float lane = line + direction * 2.f;
        // A car crosses the city plus 10 m beyond each edge, at 11–13 m/s. The period is the time
        // one crossing takes.
        const float length = 2 * city.half() + 20, speed = 11.f + float(i % 3);
        const float period = length / speed, phase = hash(i, 9, description.seed);
        const auto place = [&](float fraction)
        {
            // The fraction 0..1 maps to −length/2..+length/2, mirrored when the direction is
            // negative.
            const float s = direction * (-length / 2 + fraction * length);
            return alongX ? Vec3{s, 1.0f, lane} : Vec3{lane, 1.0f, s};
        };
        const Quaternion heading =
            axisAngle({0, 1, 0}, alongX ? (direction > 0 ? 0.f : kPi) : (direction > 0 ? -kPi / 2 : kPi / 2));
        const uint32_t car = writer.meshNode("Car_" + std::to_string(i), writer.box({4.2f, 1.4f, 1.9f}, 4.2f),
                                             materials.at(paints[i % 3]), place(phase), {1, 1, 1}, heading);
        std::vector<VectorKeyRecord> keys = {positionKey(0, place(phase))};
        // Each time a car reaches the far end, it gets a key there and another 1 ms later at the
        // start, so it jumps back. Example: 220 m at 11 m/s is a 20 s period, and phase 0.25 puts
        // the first wrap at 15 s.
        for (float t = (1 - phase) * period; t < loopSeconds; t += period)
        {
            keys.push_back(positionKey(t, place(1)));
            keys.push_back(positionKey(t + 0.001f, place(0)));
        }
        // Where the car is at the loop end: a 10 s loop with a 20 s period and phase 0.25 gives
        // 0.75.
        const float last = std::fmod(loopSeconds / period + phase, 1.f);
        keys.push_back(positionKey(loopSeconds, place(last)));
        clips.push_back(writer.clip(car, keys, {rotationKey(0, heading)}));
    }
    const uint32_t beacon = writer.meshNode("Beacon", city.sphereMesh(), materials.at("paintRed"),
                                            city.tallest, {0.6f, 0.6f, 0.6f});
    // Every 45 frames the beacon toggles, on at 0, off at 45, on at 90 and so on.
    for (uint32_t frame = 0; frame < description.frames; frame += 45)
    {
        TimelineEventRecord blink;
        blink.nodeIndex = beacon;
        blink.eventType = TimelineEventRecord::NodeEnable;
        const uint32_t enable = (frame / 45) % 2 == 0 ? 1u : 0u; // bit 0 of the first byte of `from`
        std::memcpy(&blink.from[0], &enable, sizeof(enable));
        writer.event(frame, blink);
    }

    // Camera shots: a camera each, cut to at the shot's first frame, gliding between its two positions
    // with its field of view moving frame by frame; one focus node follows the shots.
    const std::vector<CameraShot>& shots = description.shots;
    // A shot lasts until the next shot starts, or the last one until the loop ends. The shots must
    // be sorted by firstFrame and non-empty, because shots[0] is read below.
    const auto shotEnd = [&](size_t s)
    { return s + 1 < shots.size() ? shots[s + 1].firstFrame : description.frames; };
    const auto shotPose = [&](size_t s, uint32_t frame, Vec3* camera, Vec3* focus)
    {
        // Eased progress through the shot: 0 at its first frame and 1 at its end.
        const float t = smooth(float(frame - shots[s].firstFrame) / float(shotEnd(s) - shots[s].firstFrame));
        *camera = lerp(shots[s].cameraFrom, shots[s].cameraTo, t);
        *focus = lerp(shots[s].focusFrom, shots[s].focusTo, t);
    };
    const uint32_t focusNode = writer.node("MainCamera_v2_Focus", shots[0].focusFrom);
    std::vector<uint32_t> cameras;
    for (size_t s = 0; s < shots.size(); ++s)
    {
        Vec3 camera, focus;
        shotPose(s, shots[s].firstFrame, &camera, &focus);
        cameras.push_back(writer.node(s == 0 ? "MainCamera" : "MainCamera_" + std::to_string(s + 1), camera,
                                      {1, 1, 1}, lookAt(camera, focus)));
    }
    std::vector<VectorKeyRecord> focusKeys;
    for (size_t s = 0; s < shots.size(); ++s)
    {
        CameraBlockHeader record;
        record.nodeIndex = cameras[s];
        // Converts the vertical start angle to a horizontal one. At 60°, tan 30° × 16/9 ≈ 1.026,
        // so the horizontal angle is about 91.5°. Later changes come from the FieldOfView events.
        record.horizontalFov = 2 * std::atan(std::tan(radians(shots[s].fovFrom) / 2) * kAspect);
        record.nearPlane = 0.1f;
        record.farPlane = 1000.f;
        record.aspect = kAspect;
        record.targetNodeIndex = focusNode;
        // Only the first shot's camera starts current; the rest become current through
        // CameraSwitch events.
        record.isCurrent = s == 0 ? 1 : 0;
        scene.cameras.push_back(record);

        const uint32_t first = shots[s].firstFrame, end = shotEnd(s);
        TimelineEventRecord cut;
        cut.nodeIndex = cameras[s];
        cut.eventType = TimelineEventRecord::CameraSwitch;
        cut.startTime = cut.endTime = seconds(first);
        writer.event(first, cut);
        const auto fov = [&](uint32_t frame)
        {
            // The field of view moves linearly per frame, not eased like the position.
            const float t = float(frame - first) / float(end - first);
            return radians(shots[s].fovFrom + (shots[s].fovTo - shots[s].fovFrom) * t);
        };
        for (uint32_t frame = first; frame < end; ++frame)
        {
            TimelineEventRecord zoom;
            zoom.nodeIndex = cameras[s];
            zoom.eventType = TimelineEventRecord::FieldOfView;
            zoom.startTime = seconds(frame);
            zoom.endTime = seconds(frame + 1);
            zoom.from[0] = fov(frame);
            zoom.to[0] = fov(frame + 1);
            writer.event(frame, zoom);
            // A steady field of view needs only the shot's first event.
            if (shots[s].fovFrom == shots[s].fovTo)
                break; // one event holds a steady field of view
        }
        std::vector<VectorKeyRecord> positions;
        std::vector<RotationKeyRecord> rotations;
        // Keys fall every 15 frames plus one at the end: a shot from 0 to 40 gets keys at 0, 15,
        // 30 and 40.
        for (uint32_t frame = first;; frame = std::min(frame + 15, end))
        {
            Vec3 camera, focus;
            shotPose(s, frame, &camera, &focus);
            // The shot's last key stands just before the cut, the next shot's first at it.
            const float time = frame == end ? seconds(end) - 0.001f : seconds(frame);
            positions.push_back(positionKey(time, camera));
            rotations.push_back(rotationKey(time, lookAt(camera, focus)));
            // All shots add their keys to one focus clip. A shot's end key sits 1 ms before the
            // next shot's first key, so the focus follows every cut.
            focusKeys.push_back(positionKey(time, focus));
            if (frame == end)
                break;
        }
        clips.push_back(writer.clip(cameras[s], positions, rotations));
    }
    clips.push_back(writer.clip(focusNode, focusKeys, {rotationKey(0, {0, 0, 0, 1})}));

    // Clips start as the loop leaves frame 0 and stop as it leaves the last frame.
    for (uint32_t clip : clips)
    {
        // Every clip starts at the first frame and stops at the last one.
        scene.animationFrames.front().changes.push_back({clip, ClipChangeRecord::Start});
        scene.animationFrames.back().changes.push_back({clip, ClipChangeRecord::Stop});
    }
    *out = std::move(package);
    return true;
}

} // namespace ts::content
