/*
 * Keeps keys and values in one list in which each bucket's entries stand together, with a vector
 * holding each bucket's first entry, or the list's end when the bucket is empty. set updates a
 * value in place or appends the entry and places it, then grows the table once the entries
 * outnumber the buckets.
 */
#include "launcher/ArgumentMap.h"

#include <iterator>

namespace CorvaneLauncher
{

namespace
{
constexpr size_t initialBuckets = 8;
} // namespace

ArgumentMap::ArgumentMap() : buckets(initialBuckets, elements.end()) {}

uint64_t ArgumentMap::hash(const std::string& key)
{
    // Each byte is cast to unsigned char before mixing, so bytes above 127 hash the same whatever
    // the signedness of char.
    uint64_t value = 14695981039346656037ull;
    for (const char byte : key)
    {
        value ^= static_cast<unsigned char>(byte);
        value *= 1099511628211ull;
    }
    return value;
}

void ArgumentMap::set(const std::string& key, const std::string& value)
{
    const size_t bucket = bucketOf(key);
    // A bucket's elements stand together in the list, starting at its first one.
    for (Element element = buckets[bucket]; element != elements.end() && bucketOf(element->first) == bucket;
         ++element)
    {
        if (element->first == key)
        {
            element->second = value;
            return;
        }
    }
    elements.emplace_back(key, value);
    place(std::prev(elements.end()));
    if (elements.size() > buckets.size())
        grow();
}

void ArgumentMap::place(Element element)
{
    Element& first = buckets[bucketOf(element->first)];
    // Splicing keeps every list iterator valid, so the other buckets' first entries stay correct.
    elements.splice(first, elements, element); // before the bucket's first, or at the end when empty
    first = element;
}

void ArgumentMap::grow()
{
    // Grows eightfold below 512 buckets, then doubles: 8, 64, 512, 1024. Every bucket is reset and
    // each entry is re-placed from the front; the loop ends once the entry that was last has
    // moved.
    buckets.assign(buckets.size() < 512 ? buckets.size() * 8 : buckets.size() * 2, elements.end());
    const Element last = std::prev(elements.end());
    for (;;)
    {
        const Element element = elements.begin();
        place(element);
        if (element == last)
            break;
    }
}

} // namespace CorvaneLauncher
