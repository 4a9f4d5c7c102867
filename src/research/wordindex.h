// The word index of the research library: for every word of the library's
// text fields, the records (and which of their text fields) that hold it. It
// lies beside the library (objectarchive.wix), is written by every build, and
// answers "contains" searches without reading the texts.
//
// It stays correct by refusing to answer when it is not current: it records the
// size and modification time of the library's table and memo file, and any
// change to them (an edit in the browser) makes the search read the records
// instead until the index is written again (the browser does so when it closes
// after an edit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/error.h"

namespace research {

// Case folding and word characters of the library's code page (Windows-1252):
// letters upper-cased as Qt upper-cases them; a word is a run of letters and digits.
unsigned char foldByte(unsigned char c);
bool isWordByte(unsigned char c);
std::string fold(std::string_view bytes);

// The words of a folded text that a contained text must lie in: its maximal
// runs of word characters.
std::vector<std::string_view> words(std::string_view folded);

class WordIndexBuilder {
public:
    // One text field (slot: its place in allTextFields()) of one record, as stored.
    void add(std::uint32_t recno, int slot, std::string_view bytes);
    // Written under a temporary name and renamed into place; `library` is the
    // table whose state the index records.
    xbase::Status write(const std::filesystem::path &file, const std::filesystem::path &library,
                        std::uint32_t records);

private:
    std::unordered_map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> postings_;
};

class WordIndex {
public:
    ~WordIndex();
    // The index of the library, when it is there and current; nothing otherwise.
    static std::unique_ptr<WordIndex> open(const std::filesystem::path &file,
                                           const std::filesystem::path &library);

    struct Answer {
        // Per record (index = recno): the text fields (bits by slot) that may hold the text.
        std::vector<std::uint32_t> masks;
        // True when the masks are exactly the fields that hold it (a text of one
        // word's characters); otherwise they are candidates to be read.
        bool exact = false;
    };
    // The records whose fields hold the folded text; nothing when the index
    // cannot narrow it (a text without word characters).
    std::optional<Answer> find(const std::string &folded) const;
    std::uint32_t records() const { return records_; }

private:
    WordIndex() = default;
    void *map_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t records_ = 0, wordCount_ = 0;
    const unsigned char *words_ = nullptr;     // the word table
    const unsigned char *strings_ = nullptr;   // the word texts
    const unsigned char *postings_ = nullptr;  // (recno, mask) pairs
};

}  // namespace research
