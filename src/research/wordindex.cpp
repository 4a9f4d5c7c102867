/*
 * Builds, stores and searches a file that maps each word to the records and text fields holding
 * it. The builder collects folded words through add(), and write() lays them out as header, word
 * entries, word text and postings, stamped with the size and time of the library's files.
 * WordIndex::open maps that file and refuses it when the stamp no longer fits, and find() scans
 * its words and returns a field mask per record. Both sides share one pair of byte tables, so text
 * passed to find() must already be folded with fold().
 */
#include "research/wordindex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace research {

namespace {

// Lookup tables for single Windows-1252 bytes: fold gives the upper-case form, word tells whether
// the byte belongs to a word. A change to either one makes existing index files disagree with new
// searches, and the stamp does not notice that.
struct Tables {
    std::array<unsigned char, 256> fold{};
    std::array<bool, 256> word{};
    Tables()
    {
        for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(c);
        for (int c = 'a'; c <= 'z'; ++c) fold[c] = static_cast<unsigned char>(c - 32);
        // Windows-1252 letters above ASCII: à..þ (but ÷) fold to À..Þ; š œ ž ÿ to Š Œ Ž Ÿ.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) fold[c] = static_cast<unsigned char>(c - 0x20);
        // These four pairs do not lie 0x20 apart like the others, so each is set by hand.
        fold[0x9A] = 0x8A;
        fold[0x9C] = 0x8C;
        fold[0x9E] = 0x8E;
        fold[0xFF] = 0x9F;
        for (int c = '0'; c <= '9'; ++c) word[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) word[c] = word[c + 32] = true;
        // The multiplication and division signs sit among the accented letters but separate words.
        for (int c = 0xC0; c <= 0xFF; ++c) word[c] = c != 0xD7 && c != 0xF7;
        for (int c : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}) word[c] = true;
    }
};
const Tables &tables()
{
    static const Tables t;
    return t;
}

constexpr char kMagic[8] = {'C', 'V', 'W', 'I', 'D', 'X', '0', '1'};

// Written and read back as raw memory, so the field order and sizes are the file format. The
// 64-bit fields start at multiples of 8, which leaves no padding in its 72 bytes.
struct Header {
    char magic[8];
    std::uint32_t records;
    std::uint32_t wordCount;
    std::uint64_t dbfSize;
    std::int64_t dbfTime;
    std::uint64_t fptSize;
    std::int64_t fptTime;
    std::uint64_t stringsOffset;
    std::uint64_t postingsOffset;
    std::uint64_t postingCount;
};

// text and length locate the word in the strings block in bytes; first and count locate its
// postings, counted in postings. LAMP with 3 postings followed by VASES with 2 gives {0, 4, 0, 3}
// and {4, 5, 3, 2}.
struct WordEntry {
    std::uint32_t text, length, first, count;
};

// The state of the library the index was made from.
struct Stamp {
    std::uint64_t dbfSize = 0, fptSize = 0;
    std::int64_t dbfTime = 0, fptTime = 0;
};
// A file that can't be read leaves its time at 0 and a fixed error value as its size, so a library
// without an .fpt still gets the same stamp each time.
Stamp stampOf(const fs::path &library)
{
    Stamp s;
    std::error_code ec;
    fs::path fpt = library;
    fpt.replace_extension(".fpt");
    s.dbfSize = fs::file_size(library, ec);
    if (!ec) s.dbfTime = fs::last_write_time(library, ec).time_since_epoch().count();
    s.fptSize = fs::file_size(fpt, ec);
    if (!ec) s.fptTime = fs::last_write_time(fpt, ec).time_since_epoch().count();
    return s;
}

}  // namespace

unsigned char foldByte(unsigned char c)
{
    return tables().fold[c];
}
bool isWordByte(unsigned char c)
{
    return tables().word[c];
}

// One byte becomes one byte, so offsets in the folded text also hold in the original.
std::string fold(std::string_view bytes)
{
    std::string out(bytes);
    const auto &t = tables().fold;
    for (char &c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

// The results are views into the caller's buffer, which must outlive them. ART-DECO VASE gives
// ART, DECO and VASE; text without word bytes gives an empty list.
std::vector<std::string_view> words(std::string_view folded)
{
    std::vector<std::string_view> out;
    const auto &w = tables().word;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !w[static_cast<unsigned char>(folded[i])]) ++i;
        const std::size_t b = i;
        while (i < folded.size() && w[static_cast<unsigned char>(folded[i])]) ++i;
        if (i > b) out.push_back(folded.substr(b, i - b));
    }
    return out;
}

// ---- building

void WordIndexBuilder::add(std::uint32_t recno, int slot, std::string_view bytes)
{
    const auto &w = tables().word;
    const auto &f = tables().fold;
    // The slot is the field's bit in the mask, so it must lie between 0 and 31.
    const std::uint32_t bit = 1u << slot;
    std::string word;
    std::size_t i = 0;
    while (i < bytes.size()) {
        while (i < bytes.size() && !w[static_cast<unsigned char>(bytes[i])]) ++i;
        word.clear();
        while (i < bytes.size() && w[static_cast<unsigned char>(bytes[i])])
            word.push_back(static_cast<char>(f[static_cast<unsigned char>(bytes[i++])]));
        if (word.empty()) continue;
        auto &list = postings_[word];
        // Only the last posting is compared, so a record's fields should be added one after
        // another. VASE in slots 0 and 2 of record 7 then becomes the single posting (7, 5).
        if (!list.empty() && list.back().first == recno)
            list.back().second |= bit;
        else
            list.emplace_back(recno, bit);
    }
}

xbase::Status WordIndexBuilder::write(const fs::path &file, const fs::path &library, std::uint32_t records)
{
    // Pointers into postings_, which must stay unchanged until the postings are written below.
    std::vector<const std::pair<const std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> *>
        sorted;
    sorted.reserve(postings_.size());
    for (const auto &p : postings_) sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->first < b->first; });

    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.records = records;
    h.wordCount = std::uint32_t(sorted.size());
    // The stamp is taken now, not when the words were added, so the library's files must be in
    // their final state before this call.
    const Stamp s = stampOf(library);
    h.dbfSize = s.dbfSize;
    h.dbfTime = s.dbfTime;
    h.fptSize = s.fptSize;
    h.fptTime = s.fptTime;
    std::vector<WordEntry> entries;
    entries.reserve(sorted.size());
    std::string strings;
    std::uint64_t first = 0;
    for (auto *p : sorted) {
        entries.push_back({std::uint32_t(strings.size()), std::uint32_t(p->first.size()),
                           std::uint32_t(first), std::uint32_t(p->second.size())});
        strings += p->first;
        first += p->second.size();
    }
    h.stringsOffset = sizeof(Header) + entries.size() * sizeof(WordEntry);
    // Rounded up to a multiple of 8. With the two words LAMP and VASES the strings start at 72 +
    // 32 = 104 and end at 113, so the postings start at 120 after 7 bytes of padding.
    h.postingsOffset = (h.stringsOffset + strings.size() + 7) / 8 * 8;
    h.postingCount = first;

    // Written under another name and renamed at the end, so a failed write leaves an existing
    // index untouched.
    const fs::path part = fs::path(file).concat(".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return xbase::Error{xbase::Err::WriteFailed,
                                "The word index " + file.string() + " could not be written"};
        out.write(reinterpret_cast<const char *>(&h), sizeof h);
        out.write(reinterpret_cast<const char *>(entries.data()),
                  std::streamsize(entries.size() * sizeof(WordEntry)));
        out.write(strings.data(), std::streamsize(strings.size()));
        const std::string pad(h.postingsOffset - h.stringsOffset - strings.size(), '\0');
        out.write(pad.data(), std::streamsize(pad.size()));
        // Must follow the same order as the entries, whose first values were summed up in it. Each
        // posting is 8 bytes: record number, then mask.
        for (auto *p : sorted)
            out.write(reinterpret_cast<const char *>(p->second.data()),
                      std::streamsize(p->second.size() * 8));
        // Forces buffered data out so that a full disk shows up in the check below, before the
        // rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(part, ec);
            return xbase::Error{xbase::Err::WriteFailed,
                                "The word index " + file.string() + " could not be written"};
        }
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    if (ec)
        return xbase::Error{xbase::Err::WriteFailed,
                            "The word index could not be put in place: " + ec.message()};
    return {};
}

// ---- reading

WordIndex::~WordIndex()
{
    if (map_) munmap(map_, size_);
}

std::unique_ptr<WordIndex> WordIndex::open(const fs::path &file, const fs::path &library)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || std::size_t(st.st_size) < sizeof(Header)) {
        ::close(fd);
        return nullptr;
    }
    void *m = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) return nullptr;
    // From here the object owns the mapping, so each early return below also unmaps it.
    std::unique_ptr<WordIndex> idx(new WordIndex);
    idx->map_ = m;
    idx->size_ = std::size_t(st.st_size);
    Header h;
    std::memcpy(&h, m, sizeof h);
    const Stamp s = stampOf(library);
    // Another state of the library than the one indexed: not answered here.
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.dbfSize != s.dbfSize ||
        h.dbfTime != s.dbfTime || h.fptSize != s.fptSize || h.fptTime != s.fptTime)
        return nullptr;
    // Sizes are checked without overflowing: a damaged header is refused, never followed.
    const std::uint64_t wordsEnd = sizeof(Header) + std::uint64_t(h.wordCount) * sizeof(WordEntry);
    // The posting count is compared by division because multiplying could wrap: 2^61 postings
    // times 8 would come out as 0 and pass. The limit on records also bounds the arrays find()
    // allocates.
    if (wordsEnd > idx->size_ || h.stringsOffset != wordsEnd || h.postingsOffset > idx->size_ ||
        h.postingsOffset < h.stringsOffset || h.postingCount > (idx->size_ - h.postingsOffset) / 8 ||
        h.records > h.dbfSize)  // every record takes at least a byte of the table
        return nullptr;
    const auto *base = static_cast<const unsigned char *>(m);
    idx->records_ = h.records;
    idx->wordCount_ = h.wordCount;
    idx->words_ = base + sizeof(Header);
    idx->strings_ = base + h.stringsOffset;
    idx->postings_ = base + h.postingsOffset;
    // Every word's text and postings lie inside the file.
    for (std::uint32_t i = 0; i < h.wordCount; ++i) {
        WordEntry e;
        std::memcpy(&e, idx->words_ + i * sizeof(WordEntry), sizeof e);
        if (h.stringsOffset + e.text + e.length > h.postingsOffset ||
            std::uint64_t(e.first) + e.count > h.postingCount)
            return nullptr;
    }
    return idx;
}

std::optional<WordIndex::Answer> WordIndex::find(const std::string &folded) const
{
    const auto &w = tables().word;
    struct Piece {
        std::string_view text;
        bool startsWord, endsWord;  // bounded by a non-word character in the text looked for
    };
    std::vector<Piece> pieces;
    for (std::string_view t : words(folded)) {
        // Each piece is a view into folded, so the pointer difference is its offset. In BLUE VASE,
        // BLUE ends at a blank and matches words ending in it, while VASE follows one and matches
        // words starting with it, such as VASES.
        const std::size_t at = std::size_t(t.data() - folded.data());
        pieces.push_back({t, at > 0, at + t.size() < folded.size()});
    }
    // Text without a single word byte can't be answered from words, which differs from an answer
    // with no hits.
    if (pieces.empty()) return std::nullopt;
    (void)w;
    Answer a;
    // Exact only when the text is one unbroken run of word bytes. Otherwise the masks just name
    // candidates: a field holding DECO before ART also passes for ART DECO, so the text itself
    // still has to be compared.
    a.exact = pieces.size() == 1 && pieces[0].text.size() == folded.size();
    // Indexed directly by record number, hence one element more than there are records.
    a.masks.assign(std::size_t(records_) + 1, 0);
    std::vector<std::uint32_t> cur;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::vector<std::uint32_t> &into = p == 0 ? a.masks : cur;
        if (p > 0) cur.assign(std::size_t(records_) + 1, 0);
        const Piece &piece = pieces[p];
        // The whole list is scanned because a piece may sit in the middle of a word, where sorted
        // order is no help.
        for (std::uint32_t i = 0; i < wordCount_; ++i) {
            WordEntry e;
            std::memcpy(&e, words_ + i * sizeof(WordEntry), sizeof e);
            const std::string_view word(reinterpret_cast<const char *>(strings_ + e.text), e.length);
            bool match;
            if (piece.startsWord && piece.endsWord)
                match = word == piece.text;
            else if (piece.startsWord)
                match = word.starts_with(piece.text);
            else if (piece.endsWord)
                match = word.ends_with(piece.text);
            else
                match = word.find(piece.text) != std::string_view::npos;
            if (!match) continue;
            const unsigned char *post = postings_ + std::size_t(e.first) * 8;
            for (std::uint32_t k = 0; k < e.count; ++k) {
                std::uint32_t rec, mask;
                std::memcpy(&rec, post + k * 8, 4);
                std::memcpy(&mask, post + k * 8 + 4, 4);
                // Record numbers inside the postings were not checked on opening, so this test
                // keeps a damaged one from writing outside the array. Masks are ORed because
                // several words can match the same piece.
                if (rec <= records_) into[rec] |= mask;
            }
        }
        // ANDing bit by bit requires all pieces in the same field: masks 3 and 6 leave 2, the one
        // field that holds both.
        if (p > 0)
            for (std::size_t r = 0; r < a.masks.size(); ++r) a.masks[r] &= cur[r];
    }
    return a;
}

}  // namespace research
