/*
 * Assembles the benchmark's test scene as an AssetPackage. It holds generated checker, vignette
 * and colour-grading textures; the caller's SPIR-V shaders; one vertex layout; the three formula
 * meshes; two effects; one sampler; and three materials with their bindings and name links. It
 * also holds mesh, camera and light nodes, a timeline of per-frame events, and two animation clips
 * started on the first frame and stopped on the last. SceneWriter appends strings and nodes and
 * returns their indices, so the order of calls fixes every index the records use, and the Mesh and
 * Material enums depend on that order. addSkyMaterial separately adds a material for an effect
 * named "sky", if the package has one.
 */
#include "tools/scenebuilder/TestScene.h"

#include "scene/SceneMath.h"
#include "tools/scenebuilder/MeshGenerator.h"
#include "tools/scenebuilder/PostProcessTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ts::content
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kFramesPerSecond = 60.f;

// Expects a unit axis; the result is (x, y, z, w) with w = cos(angle / 2).
Quaternion axisAngle(Vec3 axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// The rotation that turns a camera looking along -Z at `from` towards `target` (no roll).
Quaternion lookAt(Vec3 from, Vec3 target)
{
    // `target` must differ from `from`, because the direction is divided by its length.
    Vec3 d{target.x - from.x, target.y - from.y, target.z - from.z};
    const float length = std::sqrt(math::dot(d, d));
    d = {d.x / length, d.y / length, d.z / length};
    // Yaw 0 looks down −Z. From (0, 0, 11) towards the origin, d = (0, 0, −1), so yaw and pitch
    // are both 0 and the result is the identity. Pitch is multiplied in after yaw, about the
    // camera's own X axis, so no roll enters.
    const float yaw = std::atan2(-d.x, -d.z);
    const float pitch = std::asin(std::clamp(d.y, -1.f, 1.f));
    Quaternion rotation = axisAngle({0, 1, 0}, yaw);
    return rotation *= axisAngle({1, 0, 0}, pitch);
}

// A checker board with its whole mip chain, each level the box-filtered one above it.
PackageTexture makeChecker(uint32_t nameIndex, const uint8_t light[4], const uint8_t dark[4])
{
    // 64 × 64 texels with 8-texel squares, which makes eight squares a side.
    constexpr uint32_t size = 64;
    constexpr uint32_t square = 8;
    PackageTexture texture;
    std::vector<uint8_t> level(size * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const uint8_t* colour = ((x / square + y / square) % 2 == 0) ? light : dark;
            std::copy(colour, colour + 4, level.begin() + (y * size + x) * 4);
        }
    uint32_t width = size;
    // push_back copies `level`, which must stay readable as the source of the next level.
    texture.levels.push_back(level);
    // Halves the width until it reaches 1: 64, 32, 16, 8, 4, 2, 1, seven levels in all, and
    // mipCount is taken from that count.
    while (width > 1)
    {
        const uint32_t half = width / 2;
        std::vector<uint8_t> next(half * half * 4);
        for (uint32_t y = 0; y < half; ++y)
            for (uint32_t x = 0; x < half; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                {
                    const auto at = [&](uint32_t sx, uint32_t sy)
                    { return level[(sy * width + sx) * 4 + c]; };
                    const uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                         at(2 * x + 1, 2 * y + 1);
                    // (sum + 2) / 4 rounds the average to the nearest value. Two 230 and two 120
                    // texels give (700 + 2) / 4 = 175.
                    next[(y * half + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
        level = std::move(next);
        width = half;
        texture.levels.push_back(level);
    }
    texture.header.format = 3; // R8G8B8A8Unorm
    texture.header.type = TextureBlockHeader::Type2D;
    texture.header.width = size;
    texture.header.height = size;
    texture.header.depth = 1;
    texture.header.mipCount = static_cast<uint32_t>(texture.levels.size());
    texture.header.layerCount = 1;
    texture.header.nameIndex = nameIndex;
    return texture;
}

PackageShader makeShader(const std::vector<uint8_t>& code)
{
    PackageShader shader;
    shader.header.format = ShaderBlockHeader::kFormatSpirv;
    shader.code = code;
    return shader;
}

// The binding number is always 0 here and arrayCount is 1; `fifth` is given the set number as
// well.
EffectBindingRecord binding(uint32_t set, uint32_t stages, uint32_t semantic, uint32_t type)
{
    EffectBindingRecord record;
    record.set = set;
    record.binding = 0;
    record.stages = stages;
    record.semantic = semantic;
    record.type = type;
    record.fifth = set;
    record.arrayCount = 1;
    return record;
}

constexpr uint32_t kAlbedoSemantic = 7;

// Set 0: the technique block; set 1: the item and view records; set 2: the material's albedo.
PackageEffect makeEffect(uint32_t nameIndex, uint32_t vertexShader, uint32_t fragmentShader, bool textured)
{
    PackageEffect effect;
    effect.header.vertexLayoutIndex = 0;
    effect.header.nameIndex = nameIndex;
    // A stage record is (stage, shader index). The fragment stage is left out when fragmentShader
    // is kNoIndex.
    effect.stages.push_back({ShaderBlockHeader::Vertex, vertexShader});
    if (fragmentShader != kNoIndex)
        effect.stages.push_back({ShaderBlockHeader::Fragment, fragmentShader});
    // The push order fixes the binding indices: 0 for set 0, 1 and 2 for set 1 (binding 0, then
    // the view record at binding 1), and 3 for the albedo texture. The material bindings in
    // buildTestScene name 3.
    effect.bindings.push_back(binding(0, ShaderBlockHeader::Fragment, 0, EffectBindingRecord::UniformBufferDynamic));
    effect.bindings.push_back(
        binding(1, ShaderBlockHeader::Vertex, 0, EffectBindingRecord::UniformBufferDynamic));
    EffectBindingRecord viewRecord =
        binding(1, ShaderBlockHeader::Vertex, 0, EffectBindingRecord::UniformBufferDynamic);
    viewRecord.binding = 1;
    effect.bindings.push_back(viewRecord);
    if (textured)
        effect.bindings.push_back(
            binding(2, ShaderBlockHeader::Fragment, kAlbedoSemantic, EffectBindingRecord::Texture));
    return effect;
}

class SceneWriter
{
  public:
    explicit SceneWriter(AssetPackage& package) : m_package(package) {}

    // Appends without looking for duplicates, so the same text added twice gets two indices.
    uint32_t string(const std::string& text)
    {
        m_package.strings.push_back(text);
        return static_cast<uint32_t>(m_package.strings.size() - 1);
    }

    // Returns the new node's index. Nodes start with no mesh, no materials and no children, and
    // SceneWriter never adds children.
    uint32_t node(const std::string& name, Vec3 position, Vec3 scale = {1, 1, 1},
                  Quaternion rotation = {0, 0, 0, 1})
    {
        PackageSceneNode node;
        node.header.nameIndex = string(name);
        const float p[3] = {position.x, position.y, position.z};
        const float s[3] = {scale.x, scale.y, scale.z};
        const float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
        std::copy(p, p + 3, node.header.position);
        std::copy(s, s + 3, node.header.scale);
        std::copy(r, r + 4, node.header.rotation);
        m_package.scene.nodes.push_back(node);
        return static_cast<uint32_t>(m_package.scene.nodes.size() - 1);
    }

    uint32_t meshNode(const std::string& name, uint32_t mesh, uint32_t material, Vec3 position, Vec3 scale,
                      Quaternion rotation = {0, 0, 0, 1})
    {
        // meshIndex reaches the file only because the node also gets a non-empty material list;
        // PackageWriter skips the mesh word otherwise.
        const uint32_t index = node(name, position, scale, rotation);
        m_package.scene.nodes[index].meshIndex = mesh;
        m_package.scene.nodes[index].materials = {material};
        return index;
    }

    // Each light gets its own node at `position`, and parameters[0] carries the range.
    void light(uint32_t type, const std::string& name, Vec3 position, Vec3 colour, float intensity,
               Vec3 direction, float range)
    {
        LightBlockHeader record;
        record.type = type;
        record.nodeIndex = node(name, position);
        record.colour[0] = colour.x, record.colour[1] = colour.y, record.colour[2] = colour.z;
        record.intensity = intensity;
        record.direction[0] = direction.x, record.direction[1] = direction.y,
        record.direction[2] = direction.z;
        record.parameters[0] = range;
        m_package.scene.lights.push_back(record);
    }

  private:
    AssetPackage& m_package;
};

// Must match the order of package.meshes in buildTestScene: plane 0, box 1, sphere 2.
enum Mesh : uint32_t
{
    PlaneMesh,
    BoxMesh,
    SphereMesh
};

// Materials in creation order: ground 0, painted 1, glazed 2.
enum Material : uint32_t
{
    GroundMaterial,
    PaintedMaterial,
    GlazedMaterial
};

// A circle of radius 11 about the Y axis, at height 4 ± 1 going up and down twice per loop; t = 0
// gives (0, 4, 11).
Vec3 cameraPosition(float t, float loopSeconds)
{
    const float angle = 2.f * kPi * t / loopSeconds;
    return {11.f * std::sin(angle), 4.f + std::sin(angle * 2.f), 11.f * std::cos(angle)};
}

} // namespace

// Listed in the same order as package.shaders in buildTestScene, so a file's position here is its
// shader index.
std::vector<std::string> testSceneShaderFiles()
{
    return {"scene.vert.spv", "scene.frag.spv",        "sceneSeparateAmbient.frag.spv",
            "depth.vert.spv", "depth_masked.vert.spv", "depth_masked.frag.spv"};
}

AssetPackage buildTestScene(const TestSceneShaders& shaders, uint32_t frameCount)
{
    AssetPackage package;
    SceneWriter writer(package);

    // The push order makes the three checkers textures 0 to 2, the indices the material bindings
    // below use, and the vignette and colour table textures 3 and 4.
    const uint8_t white[4] = {230, 230, 225, 255}, grey[4] = {120, 120, 118, 255};
    const uint8_t orange[4] = {235, 140, 40, 255}, rust[4] = {160, 70, 30, 255};
    const uint8_t blue[4] = {70, 130, 220, 255}, navy[4] = {30, 50, 120, 255};
    package.textures.push_back(makeChecker(writer.string("groundChecker"), white, grey));
    package.textures.push_back(makeChecker(writer.string("paintChecker"), orange, rust));
    package.textures.push_back(makeChecker(writer.string("glazeChecker"), blue, navy));
    package.textures.push_back(makeVignetteTexture(writer.string("vignette")));
    package.textures.push_back(makeColorGradientTexture(writer.string("colorGradient")));

    package.shaders = {makeShader(shaders.sceneVertex),
                       makeShader(shaders.sceneFragment),
                       makeShader(shaders.sceneSeparateAmbientFragment),
                       makeShader(shaders.depthVertex),
                       makeShader(shaders.maskedDepthVertex),
                       makeShader(shaders.maskedDepthFragment)};
    package.vertexLayouts = {{{52 /* R32G32B32Float */, 52, 51 /* R32G32Float */}}};
    package.meshes = {makePlane(0, 10.f), makeBox(0), makeSphere(0, 16, 24)};

    // The shadow casters and the depth pre-pass come with their routines' effects. The opaque routine
    // draws "opaque" as its SeparateAmbient variant where its pass has the targets for it.
    package.effects = {makeEffect(writer.string("opaque"), 0, 1, true),
                       makeEffect(writer.string("opaqueSeparateAmbient"), 0, 2, true)};

    SamplerBlockHeader sampler;
    sampler.mipmapMode = 1; // linear
    // Sets both the minification and magnification filters to 1.
    sampler.minFilter = sampler.magFilter = 1;
    sampler.maxLod = 1000.f;
    sampler.anisotropyEnable = 1; // at the registry's default anisotropy
    package.samplers.push_back(sampler);

    // One shared string serves as the set name of every name link.
    const uint32_t opaqueSet = writer.string("OPAQUE");
    // Material binding i targets effect 0's record 3 and holds the values {i, 0}, where i is the
    // checker texture index.
    for (uint32_t texture = 0; texture < 3; ++texture)
    {
        PackageMaterialBinding albedo;
        albedo.header.effectIndex = 0;
        albedo.header.bindingIndex = 3; // the albedo record of the effect
        albedo.values = {texture, 0};
        package.materialBindings.push_back(albedo);
    }
    for (const char* name : {"ground", "painted", "glazed"})
    {
        PackageMaterial material;
        material.header.effectIndex = 0;
        material.header.setIndex = 2;
        material.header.nameIndex = writer.string(name);
        // The material about to be pushed has index i, equal to materials.size() beforehand. It
        // refers to material binding i, so ground uses groundChecker, painted uses paintChecker
        // and glazed uses glazeChecker; its name link carries the same index.
        material.bindingRefs = {static_cast<uint32_t>(package.materials.size())};
        package.nameLinks.push_back({0, opaqueSet, 0, static_cast<uint32_t>(package.materials.size())});
        package.materials.push_back(material);
    }

    // Every node is top-level.
    PackageScene& scene = package.scene;
    // Stored one above the first top-level node (packagecheck prints it less one), so 1 means from
    // node 0.
    scene.topLevelStart = 1;
    // The seven mesh nodes become nodes 0 to 6, in this order. The ground is the unit plane scaled
    // to 40 × 40, with its texture repeating 10 times.
    writer.meshNode("Ground", PlaneMesh, GroundMaterial, {0, 0, 0}, {40, 1, 40});
    writer.meshNode("Box_0", BoxMesh, PaintedMaterial, {-3, 1, -2}, {2, 2, 2}, axisAngle({0, 1, 0}, 0.4f));
    writer.meshNode("Box_1", BoxMesh, PaintedMaterial, {3.5f, 0.75f, 1}, {1.5f, 1.5f, 1.5f},
                    axisAngle({0, 1, 0}, -0.7f));
    writer.meshNode("Box_2", BoxMesh, GlazedMaterial, {0.5f, 0.5f, 4}, {3, 1, 1});
    const uint32_t bobbingBox = writer.meshNode("Box_3", BoxMesh, PaintedMaterial, {-1, 3, 0}, {1, 1, 1});
    const uint32_t spinningSphere =
        writer.meshNode("Sphere_0", SphereMesh, GlazedMaterial, {0, 1.5f, -4}, {3, 3, 3});
    const uint32_t blinkingSphere =
        writer.meshNode("Sphere_1", SphereMesh, GroundMaterial, {4, 0.5f, -3}, {1, 1, 1});

    const Vec3 focus{0, 1, 0};
    // The camera starts at cameraPosition(0, 1) = (0, 4, 11), facing the focus; the loop length
    // does not matter at t = 0.
    const uint32_t camera =
        writer.node("MainCamera", cameraPosition(0, 1), {1, 1, 1}, lookAt(cameraPosition(0, 1), focus));
    // The focus node, at the same point the camera looks at, becomes the camera record's target
    // node.
    const uint32_t focusNode = writer.node("MainCamera_v2_Focus", focus);
    CameraBlockHeader cameraRecord;
    cameraRecord.nodeIndex = camera;
    cameraRecord.horizontalFov = 1.3f;
    cameraRecord.nearPlane = 0.1f;
    cameraRecord.farPlane = 200.f;
    cameraRecord.aspect = 16.f / 9.f;
    cameraRecord.targetNodeIndex = focusNode;
    cameraRecord.isCurrent = 1;
    scene.cameras.push_back(cameraRecord);

    // Light type 0 with a direction and range 0 is used for the sun, type 1 for the four point
    // lights.
    writer.light(0, "Sun", {0, 20, 0}, {1.f, 0.95f, 0.85f}, 3.f, {-0.4f, -0.8f, -0.45f}, 0.f);
    const Vec3 pointColours[4] = {{1, 0.3f, 0.2f}, {0.2f, 1, 0.3f}, {0.3f, 0.4f, 1}, {1, 0.9f, 0.4f}};
    for (int i = 0; i < 4; ++i)
    {
        // The point lights sit on a circle of radius 6 at height 1.5, a quarter turn apart and
        // starting 0.3 rad from +Z.
        const float angle = kPi * 0.5f * static_cast<float>(i) + 0.3f;
        writer.light(1, "PointLight_" + std::to_string(i), {6 * std::sin(angle), 1.5f, 6 * std::cos(angle)},
                     pointColours[i], 8.f, {0, -1, 0}, 8.f);
    }

    // Timeline: the small box bobs through events of every frame; the second sphere goes out for a
    // third of the loop.
    scene.timeline.resize(frameCount);
    // Each frame's event moves Box_3 from its height at frame f to its height at f + 1 over 1/60
    // s. The sine repeats every 60 frames whatever frameCount is; for example, height(15) = 3 +
    // sin(π/2) = 4.
    for (uint32_t frame = 0; frame < frameCount; ++frame)
    {
        const auto height = [](uint32_t f)
        { return 3.f + std::sin(2.f * kPi * static_cast<float>(f) / 60.f); };
        TimelineEventRecord bob;
        bob.nodeIndex = bobbingBox;
        bob.eventType = TimelineEventRecord::Translation;
        bob.startTime = static_cast<float>(frame) / kFramesPerSecond;
        bob.endTime = static_cast<float>(frame + 1) / kFramesPerSecond;
        bob.from[0] = bob.to[0] = -1.f;
        bob.from[1] = height(frame);
        bob.to[1] = height(frame + 1);
        scene.timeline[frame].events.push_back(bob);
    }
    // Frame frameCount / 3 disables Sphere_1 and frame 2·frameCount / 3 enables it again; 180
    // frames give frames 60 and 120. frameCount must be at least 1 for these indices to exist.
    for (const auto& [frame, enable] : {std::pair{frameCount / 3, 0u}, std::pair{frameCount * 2 / 3, 1u}})
    {
        TimelineEventRecord blink;
        blink.nodeIndex = blinkingSphere;
        blink.eventType = TimelineEventRecord::NodeEnable;
        // The flag is bit 0 of the first byte of `from`, not a float value.
        std::memcpy(&blink.from[0], &enable, sizeof(enable));
        scene.timeline[frame].events.push_back(blink);
    }

    // The camera circles the focus once per loop; the big sphere turns.
    const float loopSeconds = static_cast<float>(frameCount) / kFramesPerSecond;
    // 25 keys run from t = 0 to t = loopSeconds, so the last key returns to the first position at
    // angle 2π.
    PackageAnimationClip flight;
    flight.header.nodeIndex = camera;
    constexpr int kFlightKeys = 24;
    for (int k = 0; k <= kFlightKeys; ++k)
    {
        const float t = loopSeconds * static_cast<float>(k) / kFlightKeys;
        const Vec3 p = cameraPosition(t, loopSeconds);
        const Quaternion q = lookAt(p, focus);
        flight.positionKeys.push_back({t, {p.x, p.y, p.z}});
        flight.rotationKeys.push_back({t, {q.x, q.y, q.z, q.w}});
    }
    // A single scale key holds the camera's scale at 1.
    flight.scaleKeys = {{0.f, {1, 1, 1}}};
    PackageAnimationClip spin;
    spin.header.nodeIndex = spinningSphere;
    spin.positionKeys = {{0.f, {0, 1.5f, -4}}};
    // Five quarter-turn keys from 0 to 2π. The last is (0, 0, 0, −1), the same rotation as the
    // first up to the quaternion's sign.
    for (int k = 0; k <= 4; ++k)
    {
        const Quaternion q = axisAngle({0, 1, 0}, kPi * 0.5f * static_cast<float>(k));
        spin.rotationKeys.push_back({loopSeconds * static_cast<float>(k) / 4, {q.x, q.y, q.z, q.w}});
    }
    spin.scaleKeys = {{0.f, {3, 3, 3}}};
    scene.clips = {flight, spin};

    // Clips start as the loop leaves frame 0 and stop as it leaves the last frame, so that a new loop
    // never finds them running twice.
    scene.animationFrames.resize(frameCount);
    // Clip 0 is the flight and clip 1 the spin. front() and back() need frameCount ≥ 1, and with
    // frameCount 1 they name the same frame.
    scene.animationFrames.front().changes = {{0, ClipChangeRecord::Start}, {1, ClipChangeRecord::Start}};
    scene.animationFrames.back().changes = {{0, ClipChangeRecord::Stop}, {1, ClipChangeRecord::Stop}};
    return package;
}

// Finds the first effect whose name string is "sky" and appends a material named "sky_material"
// for it, then returns true. It returns false, changing nothing, when no such effect exists.
// Effect name indices must be kNoIndex or valid string indices.
bool addSkyMaterial(AssetPackage& package)
{
    for (size_t e = 0; e < package.effects.size(); ++e)
    {
        const uint32_t name = package.effects[e].header.nameIndex;
        if (name == kNoIndex || package.strings[name] != "sky")
            continue;
        PackageMaterial sky;
        sky.header.effectIndex = static_cast<uint32_t>(e);
        sky.header.setIndex = 1; // the effect takes nothing from its material
        // The index is taken before the string is pushed, so it points at "sky_material". The
        // material gets no binding refs and no name link.
        sky.header.nameIndex = static_cast<uint32_t>(package.strings.size());
        package.strings.push_back("sky_material");
        package.materials.push_back(sky);
        return true;
    }
    return false;
}

} // namespace ts::content
