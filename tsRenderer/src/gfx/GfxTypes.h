#pragma once

// Handles, codes and argument records of the graphics interface. Everything here is plain data with
// a fixed layout: back ends, packages and command streams rely on the sizes asserted below.

#include "gfx/PixelFormat.h"

#include <cstdint>

// One mip level of one layer of CPU image data; defined with the engine's resources.
struct ImageData;

namespace gfx
{

// Opaque handles. Each back end gives them their contents (or casts them to its own objects);
// engine code only stores them and hands them back.
struct Device;
struct Queue;
struct Buffer;
struct Image;
struct ImageView;
struct Sampler;
struct ShaderModule;
struct MemoryBlock;
struct DescriptorSetLayout;
struct DescriptorPool;
struct DescriptorSet;
struct IndirectDrawBuffer;
struct GraphicsPipeline;
struct ComputePipeline;
struct CommandList;

// Render-graph objects (gfx/RenderGraph.h).
class RenderGraph;
class Stage;
class RenderGraphNode;
class GraphicsPass;
class ComputePass;
class GraphTexture;
class ExternalTarget;
struct Attachment;

// ---- Codes --------------------------------------------------------------------------------------

namespace BufferUsage
{
enum Bits : uint32_t
{
    TransferDst = 1,
    TransferSrc = 2,
    Uniform = 4,
    Storage = 8,
    Vertex = 16,
    Index = 32,
    IndirectDraw = 64, // one slice of the given size per frame in flight
    PerFrame = 128,    // size aligned up to 256, one slice per frame in flight, host-visible and mapped
};
}

// Slices of per-frame buffers start at multiples of this.
constexpr uint64_t PerFrameSliceAlignment = 256;

namespace ImageUsage
{
enum Bits : uint32_t
{
    TransferDst = 1,
    TransferSrc = 2,
    Sampled = 4,
    Storage = 8,
    ColorAttachment = 16,
    DepthStencilAttachment = 32,
};
}

namespace ImageKind
{
enum Value : uint32_t
{
    Image1D = 0,
    Image2D = 1, // an array view when it has more than one layer
    Image3D = 2,
    Cube = 3, // six layers per cube
};
}

namespace ShaderStage
{
enum Bits : uint32_t
{
    Vertex = 1,
    TessellationControl = 2,
    TessellationEvaluation = 4,
    Geometry = 8,
    Fragment = 16,
    Compute = 32,
    AllGraphics = 64,
};
}

namespace DescriptorType
{
enum Value : uint32_t
{
    CombinedImageSampler = 0,
    Sampler = 1,
    SampledImage = 2,
    UniformBufferDynamic = 3,
    UniformBuffer = 4,
    StorageBuffer = 5,
    StorageBufferDynamic = 6,
    StorageImage = 7,
};

// Which arrays of a descriptor write the elements of a binding of this type are taken from.
constexpr bool usesBuffers(uint32_t type)
{
    return type >= UniformBufferDynamic && type <= StorageBufferDynamic;
}
constexpr bool usesSamplers(uint32_t type)
{
    return type == CombinedImageSampler || type == Sampler;
}
constexpr bool usesImageViews(uint32_t type)
{
    return type == CombinedImageSampler || type == SampledImage || type == StorageImage;
}
// Bindings of these types take a dynamic offset when their set is bound.
constexpr bool isDynamic(uint32_t type)
{
    return type == UniformBufferDynamic || type == StorageBufferDynamic;
}
} // namespace DescriptorType

// Features Vulkan 1.0 leaves optional that the engine's pipelines adapt to (hasDeviceFeature).
namespace DeviceFeature
{
enum Value : uint32_t
{
    IndependentBlend = 1, // each colour target of a pipeline blends and masks on its own
};
}

// Any value above Always means always.
namespace CompareOp
{
enum Value : uint32_t
{
    Never = 0,
    Less = 1,
    Equal = 2,
    LessOrEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterOrEqual = 6,
    Always = 7
};
}

namespace MipmapMode
{
enum Value : uint32_t
{
    None = 0,
    Nearest = 1,
    Linear = 2
};
}

namespace Filter
{
enum Value : uint32_t
{
    Nearest = 0,
    Linear = 1
};
}

namespace AddressMode
{
enum Value : uint32_t
{
    Repeat = 0,
    MirroredRepeat = 1,
    ClampToEdge = 2,
    ClampToBorder = 3,
    MirrorClampToEdge = 4
};
}

namespace BorderColor
{
enum Value : uint32_t
{
    TransparentBlackFloat = 0,
    TransparentBlackInt = 1,
    OpaqueBlackFloat = 2,
    OpaqueBlackInt = 3,
    OpaqueWhiteFloat = 4,
    OpaqueWhiteInt = 5,
};
}

// Any other value means triangle list.
namespace Topology
{
enum Value : uint32_t
{
    PointList = 0,
    LineList = 1,
    LineStrip = 2,
    TriangleList = 3,
    TriangleStrip = 4,
    TriangleFan = 5
};
}

// Any other value means fill.
namespace PolygonMode
{
enum Value : uint32_t
{
    Fill = 0,
    Line = 1,
    Point = 2
};
}

namespace CullMode
{
enum Bits : uint32_t
{
    None = 0,
    Front = 1,
    Back = 2
};
}

// Every value other than Clockwise means counter-clockwise.
namespace FrontFace
{
enum Value : uint32_t
{
    CounterClockwise = 0,
    Clockwise = 1
};
}

// Any other value means keep.
namespace StencilOp
{
enum Value : uint32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementAndClamp = 3,
    DecrementAndClamp = 4,
    Invert = 5,
    IncrementAndWrap = 6,
    DecrementAndWrap = 7,
};
}

// Any other value means zero.
namespace BlendFactor
{
enum Value : uint32_t
{
    Zero = 0,
    One = 1,
    SrcColor = 2,
    OneMinusSrcColor = 3,
    DstColor = 4,
    OneMinusDstColor = 5,
    SrcAlpha = 6,
    OneMinusSrcAlpha = 7,
    DstAlpha = 8,
    OneMinusDstAlpha = 9,
    ConstantColor = 10,
    OneMinusConstantColor = 11,
    ConstantAlpha = 12,
    OneMinusConstantAlpha = 13,
    SrcAlphaSaturate = 14,
    Src1Color = 15,
    OneMinusSrc1Color = 16,
    Src1Alpha = 17,
    OneMinusSrc1Alpha = 18,
};
}

// Any other value means add.
namespace BlendOp
{
enum Value : uint32_t
{
    Add = 0,
    Subtract = 1,
    ReverseSubtract = 2,
    Min = 3,
    Max = 4
};
}

namespace ColorWrite
{
enum Bits : uint32_t
{
    R = 1,
    G = 2,
    B = 4,
    A = 8,
    All = 15
};
}

// Any other value means clear.
namespace LogicOp
{
enum Value : uint32_t
{
    Clear = 0,
    And = 1,
    AndReverse = 2,
    Copy = 3,
    AndInverted = 4,
    NoOp = 5,
    Xor = 6,
    Or = 7,
    Nor = 8,
    Equivalent = 9,
    Invert = 10,
    OrReverse = 11,
    CopyInverted = 12,
    OrInverted = 13,
    Nand = 14,
    Set = 15,
};
}

// Which fields of a DynamicState record a pipeline applies per draw.
namespace DynamicStateBit
{
enum Bits : uint32_t
{
    Viewport = 1,
    Scissor = 2,
    LineWidth = 4,
    DepthBias = 8,
    BlendConstants = 16,
    // Applied by the Vulkan recording only; no pipeline declares these.
    DepthBounds = 32,
    StencilCompareMask = 64,
    StencilWriteMask = 128,
    StencilReference = 256,
};
}

// ---- Render-graph codes -------------------------------------------------------------------------

namespace NodeType
{
enum Value : uint32_t
{
    GraphicsPass = 0,
    ComputePass = 1,
    GraphTexture = 2,
    ExternalTarget = 3
};
}

namespace AccessKind
{
enum Bits : uint32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3
};
}

namespace SlotKind
{
enum Value : uint32_t
{
    StorageBuffer = 0,
    UniformBuffer = 1,
    VertexBuffer = 2,
    IndexBuffer = 3,
    IndirectBuffer = 4,
    StorageImage = 5,
    SampledImage = 6,
    PresentedImage = 10, // input of an external target or of the graph's output node
};
}

namespace AttachmentKind
{
enum Value : uint32_t
{
    BufferOutput = 0,
    StorageImageOutput = 5,
    GraphTexture = 6,
    RenderOutput = 7, // colour or depth attachment output of a graphics pass
    Constant = 8,
    Input = 9, // the own record of an input slot
};
}

// Value type of a constant attachment.
namespace ConstantType
{
enum Value : uint32_t
{
    Uint = 0,
    Float = 2
};
}

// ---- Device-object records ----------------------------------------------------------------------

struct SamplerDesc
{
    uint32_t mipmapMode; // MipmapMode
    uint32_t minFilter;  // Filter
    uint32_t magFilter;
    uint32_t addressModeU; // AddressMode
    uint32_t addressModeV;
    uint32_t addressModeW;
    float maxAnisotropy;
    float mipLodBias;
    float minLod;
    float maxLod;
    bool anisotropyEnable;
    bool compareEnable;
    uint32_t compareOp;   // CompareOp
    uint32_t borderColor; // BorderColor
};
static_assert(sizeof(SamplerDesc) == 52);

struct DescriptorBinding
{
    uint32_t type;    // DescriptorType
    uint32_t stages;  // ShaderStage bits
    uint32_t count;   // array size
    uint32_t binding; // binding number
    uint32_t access;  // AccessKind bits of storage bindings; only hashed, layouts ignore it
};
static_assert(sizeof(DescriptorBinding) == 20);

// One write of updateDescriptorSets; each array the binding's type uses holds count entries.
struct DescriptorWrite
{
    Buffer* const* buffers;       // buffer types
    Sampler* const* samplers;     // types 0 and 1
    ImageView* const* imageViews; // types 0, 2 and 7
    uint64_t count;
    uint64_t binding;
    uint64_t firstElement;
    const uint64_t* offsets; // buffer types; null means 0 for every element
    const uint64_t* ranges;  // buffer types
};
static_assert(sizeof(DescriptorWrite) == 64);

// The GPU's indexed-indirect record; an indirect-draw buffer holds arrays of these per frame.
struct IndirectDrawRecord
{
    uint32_t indexCount;
    uint32_t instanceCount;
    uint32_t firstIndex;
    int32_t vertexOffset;
    uint32_t firstInstance;
};
static_assert(sizeof(IndirectDrawRecord) == 20);

// ---- Pipeline records ---------------------------------------------------------------------------

struct Viewport
{
    float x, y, width, height, minDepth, maxDepth;
};
static_assert(sizeof(Viewport) == 24);

struct Rect
{
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(Rect) == 16);

struct ViewportState
{
    uint32_t count;
    const Viewport* viewports;
};

struct ScissorState
{
    uint32_t count;
    const Rect* scissors;
};

struct RasterState
{
    uint32_t polygonMode; // PolygonMode
    uint32_t cullMode;    // CullMode bits
    uint32_t frontFace;   // FrontFace
    float depthBiasConstant;
    float depthBiasClamp;
    float depthBiasSlope;
    float lineWidth;
    bool depthBiasEnable;
    bool depthClampEnable;
    bool rasterizerDiscardEnable;
};
static_assert(sizeof(RasterState) == 32);

struct MultisampleState
{
    uint32_t samples; // one bit of 1, 2, 4, ..., 64
    float minSampleShading;
    const uint32_t* sampleMask; // may be null
    bool sampleShadingEnable;
    bool alphaToCoverageEnable;
    bool alphaToOneEnable;
};
static_assert(sizeof(MultisampleState) == 24);

struct StencilOpState
{
    uint32_t failOp; // StencilOp
    uint32_t passOp;
    uint32_t depthFailOp;
    uint32_t compareOp; // CompareOp
    uint32_t compareMask;
    uint32_t writeMask;
    uint32_t reference;
};
static_assert(sizeof(StencilOpState) == 28);

struct DepthStencilState
{
    uint32_t depthCompareOp; // CompareOp
    StencilOpState front;
    StencilOpState back;
    float minDepthBounds;
    float maxDepthBounds;
    bool depthTestEnable;
    bool depthWriteEnable;
    bool depthBoundsTestEnable;
    bool stencilTestEnable;
};
static_assert(sizeof(DepthStencilState) == 72);

struct BlendAttachment
{
    bool blendEnable;
    uint32_t srcColorFactor; // BlendFactor
    uint32_t dstColorFactor;
    uint32_t colorBlendOp; // BlendOp
    uint32_t srcAlphaFactor;
    uint32_t dstAlphaFactor;
    uint32_t alphaBlendOp;
    uint32_t colorWriteMask; // ColorWrite bits
};
static_assert(sizeof(BlendAttachment) == 32);

struct BlendState
{
    uint32_t attachmentCount;
    const BlendAttachment* attachments;
    float blendConstants[4];
    uint32_t logicOp; // LogicOp
    bool logicOpEnable;
};
static_assert(sizeof(BlendState) == 40);

// Passed by value to createGraphicsPipeline; the call copies what it needs.
struct GraphicsPipelineDesc
{
    const ViewportState* viewport;
    const ScissorState* scissor;
    const RasterState* raster;
    const MultisampleState* multisample;
    const DepthStencilState* depthStencil;
    const BlendState* blend;
    const uint32_t* dynamicStates; // DynamicStateBit bits
};
static_assert(sizeof(GraphicsPipelineDesc) == 56);

// A descriptor-set layout and the set index at which the pipeline uses it.
struct SetLayoutRef
{
    DescriptorSetLayout* layout;
    uint32_t set;
};
static_assert(sizeof(SetLayoutRef) == 16);

// Both entry points are named "main".
struct ShaderPair
{
    ShaderModule* vertex;
    ShaderModule* fragment;
};

// Attribute i is at location i of one interleaved stream, attributes packed in order.
struct VertexInputDesc
{
    uint32_t attributeCount;
    const uint32_t* attributeFormats; // PixelFormat codes
    uint32_t topology;                // Topology
};
static_assert(sizeof(VertexInputDesc) == 24);

// One per draw, read through the pointer given to setDynamicStates; the pipeline's DynamicStateBit
// bits choose which fields apply.
struct DynamicState
{
    uint32_t viewportCount;
    const Viewport* viewports;
    uint32_t scissorCount;
    const Rect* scissors;
    float lineWidth;
    float depthBiasConstant;
    float depthBiasClamp;
    float depthBiasSlope;
    float blendConstants[4];
    float minDepthBounds;
    float maxDepthBounds;
    uint32_t frontCompareMask;
    uint32_t frontReference;
    uint32_t frontWriteMask;
    uint32_t backCompareMask;
    uint32_t backReference;
    uint32_t backWriteMask;
};
static_assert(sizeof(DynamicState) == 96);

// ---- Render-graph records -----------------------------------------------------------------------

constexpr uint32_t MaxAttachmentOutputs = 8;

struct GraphicsPassDesc
{
    uint32_t attachmentCount;               // at most MaxAttachmentOutputs
    uint32_t formats[MaxAttachmentOutputs]; // PixelFormat; Depth makes it the depth attachment
    uint32_t width;                         // render area and size of every attachment output
    uint32_t height;
};
static_assert(sizeof(GraphicsPassDesc) == 44);

struct InputSlotDesc
{
    uint32_t kind;   // SlotKind
    uint32_t stages; // ShaderStage bits that read the slot
    uint32_t access; // AccessKind bits
};
static_assert(sizeof(InputSlotDesc) == 12);

struct ResourceImageDesc
{
    uint32_t imageKind; // ImageKind
    uint32_t format;    // PixelFormat
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t layers;
};

// Resource output kinds: 1 a buffer, every other value a storage image.
namespace ResourceOutputKind
{
enum Value : uint32_t
{
    Image = 0,
    Buffer = 1
};
}

struct ResourceOutputDesc
{
    uint32_t kind;   // ResourceOutputKind
    uint32_t access; // AccessKind bits
    uint32_t stages; // ShaderStage bits
    uint32_t reserved;
    union
    {
        uint64_t size;           // a buffer: its size in bytes
        ResourceImageDesc image; // a storage image
    };
};
static_assert(sizeof(ResourceOutputDesc) == 40);

// The value part of an attachment (24 bytes), by the attachment's kind.
union ConstantComponents
{
    float f[4];
    uint32_t u[4];
};

struct ConstantValue
{
    uint32_t type; // ConstantType
    ConstantComponents components;
};

struct ImageValue
{
    ImageView* view; // through which the slot's image is read or rendered
    uint32_t width;
    uint32_t height;
};

struct BufferValue
{
    Buffer* buffer;
    uint64_t offset;
    uint64_t size;
};

union AttachmentDesc
{
    uint64_t words[3]; // first, so that value-initialisation clears all 24 bytes
    ConstantValue constant;
    ImageValue image;
    BufferValue buffer;
};
static_assert(sizeof(AttachmentDesc) == 24);

struct AttachmentImage
{
    ImageView* view;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(AttachmentImage) == 16);

using StageCallback = void (*)(void* userData);

} // namespace gfx
