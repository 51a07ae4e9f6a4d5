#pragma once

#include <cstdint>
#include <utility>

namespace ts
{

// Common head of every GPU resource. The count is intrusive so that a raw pointer handed around by the
// engine can always be turned back into a counted reference.
class Resource
{
  public:
    virtual ~Resource() = default;

    // Hands the resource to its registry's destroy queue of its kind.
    virtual void queueDestroy() = 0;

    uint32_t getId() const { return id; }
    uint64_t getReferenceCount() const { return referenceCount; }

    void addReference() { ++referenceCount; }
    void releaseReference()
    {
        if (--referenceCount == 0 && !queued)
        {
            queued = true;
            queueDestroy();
        }
    }

  private:
    friend class ResourceRegistry;

    uint32_t id = ~0u;
    uint64_t referenceCount = 0;
    // Set while the resource sits in a destroy queue, so that a resource found again and released again
    // before the collection is queued only once.
    bool queued = false;
};

// Intrusive reference to a resource of class T; the release that brings the count to 0 queues the
// resource for destruction at the registry's next collection.
template <class T> class ResourceRef
{
  public:
    ResourceRef() = default;
    ResourceRef(std::nullptr_t) {}
    explicit ResourceRef(T* object) : ptr(object)
    {
        if (ptr)
            ptr->addReference();
    }
    ResourceRef(const ResourceRef& other) : ResourceRef(other.ptr) {}
    ResourceRef(ResourceRef&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    ~ResourceRef() { reset(); }

    ResourceRef& operator=(const ResourceRef& other)
    {
        if (other.ptr)
            other.ptr->addReference();
        reset();
        ptr = other.ptr;
        return *this;
    }
    ResourceRef& operator=(ResourceRef&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ptr = std::exchange(other.ptr, nullptr);
        }
        return *this;
    }

    void reset()
    {
        if (T* old = std::exchange(ptr, nullptr))
            old->releaseReference();
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const ResourceRef& other) const { return ptr == other.ptr; }

  private:
    T* ptr = nullptr;
};

} // namespace ts
