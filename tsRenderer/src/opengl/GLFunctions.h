/*
 * Declares the back end's OpenGL entry points as one X-macro list, and builds from it a struct of
 * function pointers, a global instance of that struct and the loader functions that fill it. The
 * same list drives the member declarations here and the loading loop in the loader, so adding a
 * function means adding one X(...) line and both follow. Callers reach GL as gl.Name(...). Every
 * member starts null, so the loader must run with a current context before any call goes through
 * the table.
 */
#pragma once

// Every OpenGL function the back end calls, reached through one table of function pointers filled at
// start-up from the context's loader (GLFW's). Nothing links the GL library itself; a test can fill
// the table with a recording fake instead. The types come from the Khronos registry header.

#include <GL/glcorearb.h>

// X(pointer type, member name, GL name): the one list the table, the loader and the test fakes share.
#define CORVANE_GL_FUNCTIONS(X)                                                                              \
    X(PFNGLGETERRORPROC, GetError, "glGetError")                                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, "glGetIntegerv")                                                    \
    X(PFNGLGETFLOATVPROC, GetFloatv, "glGetFloatv")                                                          \
    X(PFNGLGETSTRINGPROC, GetString, "glGetString")                                                          \
    X(PFNGLGETSTRINGIPROC, GetStringi, "glGetStringi")                                                       \
    X(PFNGLGETINTERNALFORMATIVPROC, GetInternalformativ, "glGetInternalformativ")                            \
    X(PFNGLFINISHPROC, Finish, "glFinish")                                                                   \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, "glPixelStorei")                                                    \
    X(PFNGLDEBUGMESSAGECALLBACKPROC, DebugMessageCallback, "glDebugMessageCallback")                         \
    X(PFNGLDEBUGMESSAGECONTROLPROC, DebugMessageControl, "glDebugMessageControl")                            \
    X(PFNGLCLIPCONTROLPROC, ClipControl, "glClipControl")                                                    \
    /* Fixed-function state */                                                                               \
    X(PFNGLVIEWPORTPROC, Viewport, "glViewport")                                                             \
    X(PFNGLSCISSORPROC, Scissor, "glScissor")                                                                \
    X(PFNGLDEPTHRANGEFPROC, DepthRangef, "glDepthRangef")                                                    \
    X(PFNGLENABLEPROC, Enable, "glEnable")                                                                   \
    X(PFNGLDISABLEPROC, Disable, "glDisable")                                                                \
    X(PFNGLENABLEIPROC, Enablei, "glEnablei")                                                                \
    X(PFNGLDISABLEIPROC, Disablei, "glDisablei")                                                             \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers, "glDrawBuffers")                                                    \
    X(PFNGLPOLYGONMODEPROC, PolygonMode, "glPolygonMode")                                                    \
    X(PFNGLCULLFACEPROC, CullFace, "glCullFace")                                                             \
    X(PFNGLFRONTFACEPROC, FrontFace, "glFrontFace")                                                          \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, "glPolygonOffset")                                              \
    X(PFNGLLINEWIDTHPROC, LineWidth, "glLineWidth")                                                          \
    X(PFNGLPOINTSIZEPROC, PointSize, "glPointSize")                                                          \
    X(PFNGLMINSAMPLESHADINGPROC, MinSampleShading, "glMinSampleShading")                                     \
    X(PFNGLSAMPLECOVERAGEPROC, SampleCoverage, "glSampleCoverage")                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask, "glDepthMask")                                                          \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, "glDepthFunc")                                                          \
    X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate, "glStencilMaskSeparate")                            \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate, "glStencilFuncSeparate")                            \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate, "glStencilOpSeparate")                                  \
    X(PFNGLBLENDFUNCSEPARATEIPROC, BlendFuncSeparatei, "glBlendFuncSeparatei")                               \
    X(PFNGLBLENDEQUATIONSEPARATEIPROC, BlendEquationSeparatei, "glBlendEquationSeparatei")                   \
    X(PFNGLCOLORMASKIPROC, ColorMaski, "glColorMaski")                                                       \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, "glBlendFuncSeparate")                                  \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate, "glBlendEquationSeparate")                      \
    X(PFNGLCOLORMASKPROC, ColorMask, "glColorMask")                                                          \
    X(PFNGLBLENDCOLORPROC, BlendColor, "glBlendColor")                                                       \
    X(PFNGLLOGICOPPROC, LogicOp, "glLogicOp")                                                                \
    /* Vertex input and buffers */                                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, "glGenVertexArrays")                                        \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, "glDeleteVertexArrays")                               \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, "glBindVertexArray")                                        \
    X(PFNGLBINDVERTEXBUFFERPROC, BindVertexBuffer, "glBindVertexBuffer")                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, "glEnableVertexAttribArray")                \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, "glDisableVertexAttribArray")             \
    X(PFNGLVERTEXATTRIBFORMATPROC, VertexAttribFormat, "glVertexAttribFormat")                               \
    X(PFNGLVERTEXATTRIBIFORMATPROC, VertexAttribIFormat, "glVertexAttribIFormat")                            \
    X(PFNGLVERTEXATTRIBBINDINGPROC, VertexAttribBinding, "glVertexAttribBinding")                            \
    X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers")                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers")                                              \
    X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer")                                                       \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase, "glBindBufferBase")                                           \
    X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange, "glBindBufferRange")                                        \
    X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData")                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, "glBufferSubData")                                              \
    X(PFNGLGETBUFFERSUBDATAPROC, GetBufferSubData, "glGetBufferSubData")                                     \
    X(PFNGLCOPYBUFFERSUBDATAPROC, CopyBufferSubData, "glCopyBufferSubData")                                  \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange, "glMapBufferRange")                                           \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer, "glUnmapBuffer")                                                    \
    /* Programs */                                                                                           \
    X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader")                                                 \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource")                                                 \
    X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader")                                              \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv")                                                    \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog")                                     \
    X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader")                                                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram")                                              \
    X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader")                                                 \
    X(PFNGLDETACHSHADERPROC, DetachShader, "glDetachShader")                                                 \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram")                                                    \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv")                                                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog")                                  \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram")                                              \
    X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram")                                                       \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding, "glUniformBlockBinding")                            \
    /* Textures and samplers */                                                                              \
    X(PFNGLGENTEXTURESPROC, GenTextures, "glGenTextures")                                                    \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, "glDeleteTextures")                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture")                                              \
    X(PFNGLBINDTEXTUREPROC, BindTexture, "glBindTexture")                                                    \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, "glTexParameteri")                                              \
    X(PFNGLTEXSTORAGE1DPROC, TexStorage1D, "glTexStorage1D")                                                 \
    X(PFNGLTEXSTORAGE2DPROC, TexStorage2D, "glTexStorage2D")                                                 \
    X(PFNGLTEXSTORAGE3DPROC, TexStorage3D, "glTexStorage3D")                                                 \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, GetTexLevelParameteriv, "glGetTexLevelParameteriv")                   \
    X(PFNGLTEXSUBIMAGE1DPROC, TexSubImage1D, "glTexSubImage1D")                                              \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D, "glTexSubImage2D")                                              \
    X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D, "glTexSubImage3D")                                              \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC, CompressedTexSubImage1D, "glCompressedTexSubImage1D")                \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D, "glCompressedTexSubImage2D")                \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, CompressedTexSubImage3D, "glCompressedTexSubImage3D")                \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage, "glGetTexImage")                                                    \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage, "glGetCompressedTexImage")                      \
    X(PFNGLGENSAMPLERSPROC, GenSamplers, "glGenSamplers")                                                    \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers, "glDeleteSamplers")                                           \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri, "glSamplerParameteri")                                  \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf, "glSamplerParameterf")                                  \
    X(PFNGLBINDSAMPLERPROC, BindSampler, "glBindSampler")                                                    \
    X(PFNGLBINDIMAGETEXTUREPROC, BindImageTexture, "glBindImageTexture")                                     \
    /* Framebuffers */                                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers")                                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers")                               \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer")                                        \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, "glFramebufferTexture2D")                         \
    X(PFNGLFRAMEBUFFERTEXTURELAYERPROC, FramebufferTextureLayer, "glFramebufferTextureLayer")                \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer")                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus")                   \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers")                                     \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers")                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer")                                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage")                            \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer")                                        \
    X(PFNGLREADBUFFERPROC, ReadBuffer, "glReadBuffer")                                                       \
    X(PFNGLREADPIXELSPROC, ReadPixels, "glReadPixels")                                                       \
    X(PFNGLCLEARBUFFERIVPROC, ClearBufferiv, "glClearBufferiv")                                              \
    X(PFNGLCLEARBUFFERUIVPROC, ClearBufferuiv, "glClearBufferuiv")                                           \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv, "glClearBufferfv")                                              \
    X(PFNGLCLEARCOLORPROC, ClearColor, "glClearColor")                                                       \
    X(PFNGLCLEARPROC, Clear, "glClear")                                                                      \
    /* Work and synchronisation */                                                                           \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, "glDrawArrays")                                                       \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, "glDrawElements")                                                 \
    X(PFNGLDISPATCHCOMPUTEPROC, DispatchCompute, "glDispatchCompute")                                        \
    X(PFNGLMEMORYBARRIERPROC, MemoryBarrier, "glMemoryBarrier")                                              \
    X(PFNGLFENCESYNCPROC, FenceSync, "glFenceSync")                                                          \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync, "glClientWaitSync")                                           \
    X(PFNGLDELETESYNCPROC, DeleteSync, "glDeleteSync")

struct GLFunctions
{
// Default-initialising each member to nullptr is what lets loadGLFunctions tell that the loader
// returned nothing for a name. It also leaves glClipControl null on drivers that lack it.
#define CORVANE_GL_MEMBER(type, name, glName) type name = nullptr;
    // Any entry added to CORVANE_GL_FUNCTIONS becomes a member here and a required load in
    // loadGLFunctions, unless its GL name is also exempted there the way glClipControl is.
    CORVANE_GL_FUNCTIONS(CORVANE_GL_MEMBER)
#undef CORVANE_GL_MEMBER
};

// The table every GL call of the back end goes through. Filled by loadGLFunctions (or by a test).
extern GLFunctions gl;

using GLProcLoader = void* (*)(const char* name);

// Fills the table from the loader; a function the driver lacks stays null. False (with an Error line
// naming the first missing one) when a function other than the optional ones is missing. Optional:
// glClipControl (OpenGL 4.5 or ARB_clip_control).
bool loadGLFunctions(GLProcLoader loader);
// The loader of the current GLFW context.
bool loadGLFunctionsFromGlfw();
