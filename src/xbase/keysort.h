// Keys gathered for building index tags in bulk: held without their trailing
// padding in one buffer per tag, sorted when asked for, and spilled in sorted
// runs to a scratch file beside the index when they outgrow a memory budget,
// to be merged on the way out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "xbase/error.h"

namespace xbase {

class KeySorter {
public:
    using Emit = std::function<Status(std::string_view key, std::uint32_t recno)>;

    // pads: each tag's padding byte (blank for texts, zero otherwise). The
    // scratch file is made in folder when first needed and gone when done.
    KeySorter(std::vector<char> pads, std::filesystem::path folder, std::size_t budget);
    ~KeySorter();
    KeySorter(const KeySorter &) = delete;
    KeySorter &operator=(const KeySorter &) = delete;

    std::size_t tags() const { return tags_.size(); }
    // A key without its trailing padding.
    Status add(std::size_t tag, std::string_view key, std::uint32_t recno);
    // Takes back an entry still held in memory; false when it is not there
    // (never added, or already spilled).
    bool cancel(std::size_t tag, std::string_view key, std::uint32_t recno);
    bool empty(std::size_t tag) const;
    // Whether cancel() finds an entry without a long search.
    bool searchable(std::size_t tag, std::size_t most) const
    {
        return tags_[tag].recnoOrder || tags_[tag].items.size() <= most;
    }
    bool spilled(std::size_t tag) const { return !tags_[tag].runs.empty(); }
    std::size_t count(std::size_t tag) const;  // entries held, spilled ones too
    std::uint32_t maxRecno(std::size_t tag) const { return tags_[tag].maxRecno; }
    std::size_t bytes() const { return bytes_; }
    // Every entry of a tag in (key, record) order, once; the tag is empty after.
    Status drain(std::size_t tag, const Emit &emit);

private:
    struct Item {
        std::uint64_t prefix;  // the first eight key bytes, padded, big-endian
        std::uint32_t at;      // in the arena: a 16-bit length, then the key
        std::uint32_t recno;   // 0: cancelled
    };
    struct Run {
        std::uint64_t offset, count;
    };
    struct TagKeys {
        char pad = ' ';
        std::vector<char> arena;
        std::vector<Item> items;
        std::vector<Run> runs;
        std::size_t live = 0;
        std::size_t spilledCount = 0;
        std::uint32_t maxRecno = 0;
        bool recnoOrder = true;  // items in rising record order (appends)
    };
    std::string_view keyOf(const TagKeys &t, const Item &i) const;
    void sortItems(TagKeys &t);
    Status spill();
    Status openScratch();

    std::vector<TagKeys> tags_;
    std::filesystem::path folder_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    int fd_ = -1;
    std::uint64_t end_ = 0;
};

}  // namespace xbase
