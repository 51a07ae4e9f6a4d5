/*
 * Every GLRecordingFake shares one static GLFakeState, which holds both the logged calls and the
 * answers the fake gives. Constructing a fake resets that state and fills every entry of the
 * global table `gl` with the generic FakeCall logger through the CORVANE_GL_FUNCTIONS list. It
 * then replaces the generators and query functions with hand-written versions that read the
 * state's fields. Tests change those fields through state() before exercising the code, and read
 * the log back through calls(), named() or names(). The destructor puts back the whole table
 * copied at construction.
 */
#pragma once

// A GL function table without a context: every call is logged with its name and its arguments as
// numbers (pointers as their addresses), in call order. Names handed out by the glGen* calls count
// up from 1; glGetIntegerv answers the few limits the device reads, a proxy texture fits unless a
// test says otherwise; everything else returns zero.
// Install it for the lifetime of a test; it restores the table it replaced.

#include "opengl/GLFunctions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace gltest
{

// Arguments are kept as doubles so that integers, enums, floats and pointer addresses can all be
// compared in one vector.
struct GLCall
{
    std::string name;
    std::vector<double> args;
};

// The fields below are the answers the fake gives; a test may change them after the fake is built,
// because construction resets them to these defaults.
struct GLFakeState
{
    std::vector<GLCall> calls;
    // Counting starts at 1 because a GL name of 0 means no object.
    uint32_t nextName = 1;
    int32_t uniformAlignment = 256;
    int32_t storageAlignment = 64;
    int32_t majorVersion = 4;
    int32_t minorVersion = 5;
    int32_t storageBlockSize = 1 << 27;
    int32_t uniformBlockSize = 1 << 16;
    bool texturesFit = true; // what a proxy texture answers
    bool framebuffersComplete = true;
    bool formatsSupported = true;
    // Every glMapBufferRange returns this same 64-byte buffer, whatever length is asked for.
    std::vector<uint8_t> mappedBytes = std::vector<uint8_t>(64);
};

// A function-local static, so every fake instance, FakeCall and the free helpers below log into
// the same state.
inline GLFakeState& fakeState()
{
    static GLFakeState state;
    return state;
}

// Pointers are converted through uintptr_t to their address; every other argument is converted
// directly, so an enum is logged as its numeric value.
template <typename T> double asNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

// Only declared; the specialisation below matches function-pointer types, so every type in the
// function list must be a plain function pointer.
template <const char* Name, typename F> struct FakeCall;

template <const char* Name, typename R, typename... A> struct FakeCall<Name, R (*)(A...)>
{
    // Logs the name and every argument, then returns a value-initialised R (zero, or null for
    // pointers); a void function returns nothing.
    static R call(A... args)
    {
        fakeState().calls.push_back({Name, {asNumber(args)...}});
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// A non-type template parameter needs a char array with linkage, so one inline constexpr array is
// made per GL function, for example fakeNameGenBuffers.
#define CORVANE_GL_FAKE_NAME(type, name, glName) inline constexpr char fakeName##name[] = glName;
CORVANE_GL_FUNCTIONS(CORVANE_GL_FAKE_NAME)
#undef CORVANE_GL_FAKE_NAME

inline void logCall(const char* name, std::vector<double> args)
{
    fakeState().calls.push_back({name, std::move(args)});
}

// A glGen* call: n new names.
template <const char* Name> void fakeGenerate(GLsizei n, GLuint* names)
{
    // Names run on across calls: two calls asking for 2 names each hand out 1, 2 and then 3, 4.
    // Only n is logged, not the names pointer.
    for (GLsizei i = 0; i < n; ++i)
        names[i] = fakeState().nextName++;
    logCall(Name, {double(n)});
}

class GLRecordingFake
{
  public:
    GLRecordingFake() : saved(gl)
    {
        // The reset comes first, so calls and changed limits from an earlier test do not leak into
        // this one.
        fakeState() = GLFakeState{};
// Every entry gets the generic logger first; the assignments that follow overwrite selected
// entries, so they must stay after this macro.
#define CORVANE_GL_FAKE(type, name, glName) gl.name = &FakeCall<fakeName##name, type>::call;
        CORVANE_GL_FUNCTIONS(CORVANE_GL_FAKE)
#undef CORVANE_GL_FAKE
        gl.GenBuffers = &fakeGenerate<fakeNameGenBuffers>;
        gl.GenTextures = &fakeGenerate<fakeNameGenTextures>;
        gl.GenSamplers = &fakeGenerate<fakeNameGenSamplers>;
        gl.GenFramebuffers = &fakeGenerate<fakeNameGenFramebuffers>;
        gl.GenRenderbuffers = &fakeGenerate<fakeNameGenRenderbuffers>;
        gl.GenVertexArrays = &fakeGenerate<fakeNameGenVertexArrays>;
        // Any pname not listed receives 0, and only pname is logged.
        gl.GetIntegerv = [](GLenum pname, GLint* value)
        {
            const GLFakeState& state = fakeState();
            switch (pname)
            {
            case GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT:
                *value = state.uniformAlignment;
                break;
            case GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT:
                *value = state.storageAlignment;
                break;
            case GL_MAJOR_VERSION:
                *value = state.majorVersion;
                break;
            case GL_MINOR_VERSION:
                *value = state.minorVersion;
                break;
            case GL_MAX_SHADER_STORAGE_BLOCK_SIZE:
                *value = state.storageBlockSize;
                break;
            case GL_MAX_UNIFORM_BLOCK_SIZE:
                *value = state.uniformBlockSize;
                break;
            default:
                *value = 0;
            }
            logCall("glGetIntegerv", {double(pname)});
        };
        // Answers 1 or 0 for every pname, which is how a proxy texture reports whether it fits.
        gl.GetTexLevelParameteriv = [](GLenum target, GLint level, GLenum pname, GLint* value)
        {
            *value = fakeState().texturesFit ? 1 : 0;
            logCall("glGetTexLevelParameteriv", {double(target), double(level), double(pname)});
        };
        // This query is not logged, so it never shows up in calls(), named() or names().
        gl.GetInternalformativ = [](GLenum, GLenum, GLenum, GLsizei, GLint* value)
        { *value = fakeState().formatsSupported ? GL_TRUE : GL_FALSE; };
        gl.FenceSync = [](GLenum, GLbitfield) -> GLsync
        {
            logCall("glFenceSync", {});
            // The handle is derived from the log size after this call is logged, which makes it
            // non-null and different per call; with 4 earlier calls it is 0x5005.
            return reinterpret_cast<GLsync>(uintptr_t(0x5000 + fakeState().calls.size()));
        };
        gl.MapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield) -> void*
        {
            logCall("glMapBufferRange", {double(target), double(offset), double(length)});
            return fakeState().mappedBytes.data();
        };
        gl.CheckFramebufferStatus = [](GLenum target) -> GLenum
        {
            logCall("glCheckFramebufferStatus", {double(target)});
            return fakeState().framebuffersComplete ? GL_FRAMEBUFFER_COMPLETE
                                                    : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
        };
    }
    ~GLRecordingFake()
    {
        // Only the function table is restored; the shared state keeps its log until the next fake
        // resets it.
        gl = saved;
    }
    // A copy would hold its own saved table and restore it a second time when it is destroyed.
    GLRecordingFake(const GLRecordingFake&) = delete;
    GLRecordingFake& operator=(const GLRecordingFake&) = delete;

    GLFakeState& state()
    {
        return fakeState();
    }
    std::vector<GLCall>& calls()
    {
        return fakeState().calls;
    }
    void clear()
    {
        fakeState().calls.clear();
    }

    // The calls of that name, in order.
    std::vector<GLCall> named(const std::string& name) const
    {
        std::vector<GLCall> found;
        for (const GLCall& call : fakeState().calls)
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    // Every call's name, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const GLCall& call : fakeState().calls)
            out.push_back(call.name);
        return out;
    }

  private:
    GLFunctions saved;
};

} // namespace gltest
