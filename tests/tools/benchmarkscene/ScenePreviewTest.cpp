// A plain preview of the benchmark scene drawn on the CPU from the package alone: every mesh node at
// its place, flat-shaded by the sun in its texture's mean colour, the point lights as dots, through
// the camera of a timeline frame. It shows where the shots look and what they hold, for a person to
// check (saved under <build>/tests/benchmarkscene/preview_<frame>.png), without any renderer.

#include "loader/PackageReader.h"
#include "scene/SceneMath.h"
#include "support/PngFile.h"
#include "tools/benchmarkscene/BenchmarkScene.h"
#include "tools/benchmarkscene/BenchmarkTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace
{

using namespace ts;

// Rotates v by the unit quaternion q (x, y, z, w): with t = 2(u × v), the result is v + w·t + u ×
// t. A quaternion that is not unit length also scales v.
Vec3 rotate(const float q[4], Vec3 v)
{
    const Vec3 u{q[0], q[1], q[2]};
    const Vec3 t = math::cross(u, v);
    const Vec3 t2{2 * t.x, 2 * t.y, 2 * t.z};
    const Vec3 c = math::cross(u, t2);
    return {v.x + q[3] * t2.x + c.x, v.y + q[3] * t2.y + c.y, v.z + q[3] * t2.z + c.z};
}

// A clip's position or rotation at a time, keys interpolated linearly (normalised for rotations).
template <class Key, int N> void sample(const std::vector<Key>& keys, float time, float out[N])
{
    // k stops at the last key whose successor is not earlier than time. Before the first key f
    // clamps to 0, giving the first value. Past the last key a and b are the same key, giving the
    // last value. With keys at 0 s and 2 s and time 0.5 s, f = 0.25.
    size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].time < time)
        ++k;
    const Key& a = keys[k];
    const Key& b = keys[std::min(k + 1, keys.size() - 1)];
    const float f = b.time > a.time ? std::clamp((time - a.time) / (b.time - a.time), 0.f, 1.f) : 0.f;
    float length = 0;
    for (int i = 0; i < N; ++i)
    {
        out[i] = a.value[i] + (b.value[i] - a.value[i]) * f;
        length += out[i] * out[i];
    }
    // Rotations are linearly blended and then renormalised, so the quaternion stays unit length
    // for rotate.
    if (N == 4)
        for (int i = 0; i < N; ++i)
            out[i] /= std::sqrt(length);
}

// coveredPixels counts the pixels any triangle wrote. lightsInView counts the point lights
// projected inside the image, whether or not they are hidden. middleDepth is the centre pixel's
// camera distance, 1e30 where nothing covers it.
struct Preview
{
    uint32_t width = 640, height = 360;
    std::vector<uint8_t> rgba;
    size_t coveredPixels = 0, lightsInView = 0;
    float middleDepth = 0;
};

Preview drawPreview(const AssetPackage& package, uint32_t frame)
{
    const PackageScene& scene = package.scene;
    // Timeline frames are turned into seconds at 60 per frame second for sampling the clips.
    const float time = float(frame) / 60.f;
    uint32_t camera = kNoIndex;
    float fov = 1.f;
    // Walks every timeline frame up to this one, so the camera is the one named by the last
    // CameraSwitch so far. A FieldOfView event on this very frame gives its start value; an
    // earlier one gives its end value.
    for (uint32_t f = 0; f <= frame; ++f)
        for (const TimelineEventRecord& event : scene.timeline[f].events)
        {
            if (event.eventType == TimelineEventRecord::CameraSwitch)
                camera = event.nodeIndex;
            if (event.eventType == TimelineEventRecord::FieldOfView)
                fov = f == frame ? event.from[0] : event.to[0];
        }
    float eye[3], turn[4];
    // The camera node's own placement, replaced by its animation clip sampled at this time when it
    // has one.
    std::memcpy(eye, scene.nodes[camera].header.position, sizeof(eye));
    std::memcpy(turn, scene.nodes[camera].header.rotation, sizeof(turn));
    for (const PackageAnimationClip& clip : scene.clips)
        if (clip.header.nodeIndex == camera)
        {
            sample<VectorKeyRecord, 3>(clip.positionKeys, time, eye);
            sample<RotationKeyRecord, 4>(clip.rotationKeys, time, turn);
        }
    // The conjugate reverses the camera's unit rotation, taking world offsets into camera space.
    const float inverse[4] = {-turn[0], -turn[1], -turn[2], turn[3]};
    Preview preview;
    // The field of view is vertical; the horizontal half-extent is widened by the 640/360 aspect.
    const float tanY = std::tan(fov / 2), tanX = tanY * float(preview.width) / float(preview.height);
    // World point → camera space (looking along -Z) → pixel x, y and camera distance.
    constexpr float kNear = 0.1f;
    const auto toView = [&](Vec3 p) { return rotate(inverse, {p.x - eye[0], p.y - eye[1], p.z - eye[2]}); };
    const auto toPixel = [&](Vec3 v, float& x, float& y, float& depth)
    {
        // Perspective divide, then [-1, 1] to pixels with y flipped so that up is row 0. A point
        // at v = (0, 0, -5) lands on the centre (320, 180).
        depth = -v.z;
        x = (v.x / (depth * tanX) * 0.5f + 0.5f) * float(preview.width);
        y = (0.5f - v.y / (depth * tanY) * 0.5f) * float(preview.height);
    };
    const auto project = [&](Vec3 p, float& x, float& y, float& depth)
    {
        const Vec3 v = toView(p);
        // Points nearer than kNear, or behind the camera, give no pixel.
        if (-v.z < kNear)
            return false;
        toPixel(v, x, y, depth);
        return true;
    };

    // Every byte starts at 255, so alpha stays opaque. A depth of 1e30 marks a pixel that no
    // triangle has drawn.
    preview.rgba.assign(size_t(preview.width) * preview.height * 4, 255);
    std::vector<float> depthBuffer(size_t(preview.width) * preview.height, 1e30f);
    for (uint32_t y = 0; y < preview.height; ++y)
        for (uint32_t x = 0; x < preview.width; ++x)
        {
            // Sky gradient from (80, 130, 210) at the top row towards (180, 210, 230) at the
            // bottom.
            const float t = float(y) / float(preview.height);
            uint8_t* p = &preview.rgba[(size_t(y) * preview.width + x) * 4];
            p[0] = uint8_t(80 + 100 * t), p[1] = uint8_t(130 + 80 * t), p[2] = uint8_t(210 + 20 * t);
        }

    // Each material's colour: its texture's mean, from a small drawing of it.
    std::map<uint32_t, Vec3> colours;
    // The first light's direction is reversed and normalised, giving the direction towards the
    // light used for the flat shading.
    const Vec3 toSun = [&]
    {
        const float* d = scene.lights[0].direction;
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        return Vec3{-d[0] / l, -d[1] / l, -d[2] / l};
    }();
    for (const PackageSceneNode& node : scene.nodes)
    {
        if (node.materials.empty())
            continue;
        const uint32_t material = node.materials[0];
        if (!colours.count(material))
        {
            const std::string& name = package.strings[package.materials[material].header.nameIndex];
            // Each texture is drawn once at 16 texels and cached per material. Its mean colour is
            // weighted by alpha, so transparent texels add nothing.
            const content::RgbaImage image = content::drawSceneTexture(name, 16);
            Vec3 sum{0, 0, 0};
            float weight = 0;
            for (size_t i = 0; i < image.texels.size(); i += 4)
            {
                const float a = image.texels[i + 3] / 255.f;
                sum = {sum.x + image.texels[i] * a, sum.y + image.texels[i + 1] * a,
                       sum.z + image.texels[i + 2] * a};
                weight += a;
            }
            colours[material] = {sum.x / weight, sum.y / weight, sum.z / weight};
        }
        const Vec3 colour = colours[material];
        const PackageMesh& mesh = package.meshes[node.meshIndex];
        // Vertices are read as eight floats each, with the position in the first three.
        const float* vertices = reinterpret_cast<const float*>(mesh.vertices.data());
        const float* s = node.header.scale;
        const auto world = [&](uint32_t index)
        {
            const float* v = vertices + size_t(index) * 8;
            // Scale, then rotation, then the node's position: the same order for every vertex of
            // the node.
            const Vec3 r = rotate(node.header.rotation, {v[0] * s[0], v[1] * s[1], v[2] * s[2]});
            return Vec3{r.x + node.header.position[0], r.y + node.header.position[1],
                        r.z + node.header.position[2]};
        };
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        {
            const Vec3 a = world(mesh.indices[i]), b = world(mesh.indices[i + 1]),
                       c = world(mesh.indices[i + 2]);
            // Face normal from the corners; triangles with no area give a zero normal and are
            // skipped.
            Vec3 n = math::cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
            const float nl = std::sqrt(math::dot(n, n));
            if (nl == 0)
                continue;
            n = {n.x / nl, n.y / nl, n.z / nl};
            // 0.3 ambient plus 0.7 from the sun. The absolute value lights both windings alike: a
            // face turned to the sun gets 1.0, an edge-on face 0.3.
            const float light = 0.3f + 0.7f * std::abs(math::dot(n, toSun));
            // Clipped at the near plane; the corners in front become one or two triangles.
            const Vec3 corners[3] = {a, b, c};
            // Clipping against the near plane. Each edge adds its start corner if that corner is
            // in front, and the crossing point if the edge crosses the plane. One corner in front
            // yields three points (a triangle); two corners yield four (a quad fanned into two
            // triangles).
            Vec3 view[4];
            int count = 0;
            for (int k = 0; k < 3; ++k)
            {
                const Vec3 p0 = toView(corners[k]), p1 = toView(corners[(k + 1) % 3]);
                const bool in0 = -p0.z >= kNear, in1 = -p1.z >= kNear;
                if (in0)
                    view[count++] = p0;
                if (in0 != in1 && count < 4)
                {
                    // t is where the edge's z reaches -kNear; it lies in [0, 1] only because the
                    // two ends are on opposite sides.
                    const float t = (-kNear - p0.z) / (p1.z - p0.z);
                    view[count++] = {p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, -kNear};
                }
            }
            for (int fan = 1; fan + 1 < count; ++fan)
            {
                float x[3], y[3], d[3];
                const Vec3 triangle[3] = {view[0], view[fan], view[fan + 1]};
                for (int k = 0; k < 3; ++k)
                    toPixel(triangle[k], x[k], y[k], d[k]);
                // Twice the signed screen area; a near-zero value means a sliver seen edge-on.
                const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
                if (std::abs(area) < 1e-6f)
                    continue;
                // Bounding box of the triangle, clamped to the image.
                const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
                const int x1 = std::min(int(preview.width) - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
                const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
                const int y1 =
                    std::min(int(preview.height) - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
                for (int py = y0; py <= y1; ++py)
                    for (int px = x0; px <= x1; ++px)
                    {
                        const float fx = float(px) + 0.5f, fy = float(py) + 0.5f;
                        // Barycentric weights at the pixel centre. Dividing by the signed area
                        // makes them positive inside for either winding.
                        const float w0 = ((x[1] - fx) * (y[2] - fy) - (x[2] - fx) * (y[1] - fy)) / area;
                        const float w1 = ((x[2] - fx) * (y[0] - fy) - (x[0] - fx) * (y[2] - fy)) / area;
                        const float w2 = 1 - w0 - w1;
                        if (w0 < 0 || w1 < 0 || w2 < 0)
                            continue;
                        // 1/depth is linear across the screen, so it is interpolated and then
                        // inverted to give the perspective-correct distance.
                        const float depth = 1 / (w0 / d[0] + w1 / d[1] + w2 / d[2]);
                        float& stored = depthBuffer[size_t(py) * preview.width + size_t(px)];
                        // The nearer surface wins; on an equal depth the triangle drawn first
                        // keeps the pixel.
                        if (depth >= stored)
                            continue;
                        stored = depth;
                        uint8_t* p = &preview.rgba[(size_t(py) * preview.width + size_t(px)) * 4];
                        p[0] = uint8_t(std::min(255.f, colour.x * light));
                        p[1] = uint8_t(std::min(255.f, colour.y * light));
                        p[2] = uint8_t(std::min(255.f, colour.z * light));
                    }
            }
        }
    }
    for (float depth : depthBuffer)
        preview.coveredPixels += depth < 1e30f;
    // Depth of the centre pixel (320, 180) of the 640 × 360 image.
    preview.middleDepth = depthBuffer[size_t(preview.height / 2) * preview.width + preview.width / 2];
    // Point lights: a dot of their colour where nothing stands in front of them.
    for (const LightBlockHeader& light : scene.lights)
    {
        // Only lights of type 1 are drawn as dots.
        if (light.type != 1)
            continue;
        const float* p = scene.nodes[light.nodeIndex].header.position;
        float x, y, depth;
        if (!project({p[0], p[1], p[2]}, x, y, depth) || x < 0 || y < 0 || x >= float(preview.width) ||
            y >= float(preview.height))
            continue;
        // Counted before any depth test, so hidden lights still count towards the probe's figure.
        ++preview.lightsInView;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int px = std::clamp(int(x) + dx, 0, int(preview.width) - 1);
                const int py = std::clamp(int(y) + dy, 0, int(preview.height) - 1);
                // A 3 × 3 dot. A pixel is skipped only where a surface stands more than 0.5 in
                // front of the light, so a light sitting on a surface still shows.
                if (depthBuffer[size_t(py) * preview.width + size_t(px)] + 0.5f < depth)
                    continue;
                uint8_t* out = &preview.rgba[(size_t(py) * preview.width + size_t(px)) * 4];
                // Colours are mapped from 128 upwards, so even a dark light shows as at least a
                // mid-grey dot; a component at 1 or above saturates at 255.
                out[0] = uint8_t(std::min(255.f, 128 + 127 * light.colour[0]));
                out[1] = uint8_t(std::min(255.f, 128 + 127 * light.colour[1]));
                out[2] = uint8_t(std::min(255.f, 128 + 127 * light.colour[2]));
            }
    }
    return preview;
}

TEST(ScenePreview, EveryShotLooksAtTheSceneAndTheProbesFrameAtThePlazaLights)
{
    std::ifstream file(std::string(std::getenv("CORVANE_BIN_DIR")) + "/assets/vzp/high_bc7.vzp",
                       std::ios::binary);
    PackageReader reader(file);
    AssetPackage package;
    ASSERT_TRUE(reader.readAll(package));
    const std::filesystem::path folder =
        std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "benchmarkscene";
    std::filesystem::create_directories(folder);
    // The middle of each shot, and the work-group probe's frame.
    for (uint32_t frame : {450u, 1350u, content::kManyLightsFrame, 3150u, 4050u, 4950u, 5850u, 6750u})
    {
        SCOPED_TRACE(frame);
        const Preview preview = drawPreview(package, frame);
        testsupport::writePng((folder / ("preview_" + std::to_string(frame) + ".png")).string(),
                              preview.width, preview.height, preview.rgba);
        // Geometry fills a good part of the view (no shot looks into the empty sky), and the middle of the
        // view is more than 3 m away (no shot looks from inside a wall).
        EXPECT_GT(double(preview.coveredPixels) / (preview.width * preview.height), 0.3);
        EXPECT_GT(preview.middleDepth, 3.f);
        if (frame == content::kManyLightsFrame)
        {
            // At least 100 point lights must project inside the probe frame's view, hidden or not.
            EXPECT_GE(preview.lightsInView, 100u);
        }
    }
}

} // namespace
