#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace CorvaneLauncher
{

// The runner's arguments, key to value, in the order the command line lists them. The order is that
// of a hash map's element list (FNV-1a 64-bit hash, 8 buckets to start with, at most one element per
// bucket on average): a new key goes just before the first element of its bucket, or to the end of
// the list when its bucket is empty; growing the table re-places the elements one by one from the front.
class ArgumentMap
{
  public:
    ArgumentMap();

    // Adds the key at its place, or changes only the value of a present key.
    void set(const std::string& key, const std::string& value);

    const std::list<std::pair<std::string, std::string>>& entries() const { return elements; }
    size_t bucketCount() const { return buckets.size(); }

    static uint64_t hash(const std::string& key);

  private:
    using Element = std::list<std::pair<std::string, std::string>>::iterator;

    size_t bucketOf(const std::string& key) const { return hash(key) & (buckets.size() - 1); }
    // Moves the element to its bucket's place (appending when the bucket is empty).
    void place(Element element);
    void grow();

    std::list<std::pair<std::string, std::string>> elements;
    std::vector<Element> buckets; // each bucket's first element, or elements.end() when empty
};

} // namespace CorvaneLauncher
