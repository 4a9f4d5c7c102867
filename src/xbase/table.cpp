/*
 * Reads, changes, rewrites and verifies tables of fixed-length records together with their memo
 * and index files. Opening takes a marker lock, settles an interrupted rewrite, parses the header
 * into fields_ and lands on the first visible record; from then on buffer_ holds the current
 * record and get() decodes from it. A change encodes values into a copy of that buffer, works out
 * the index keys before and after, writes the record and then applies the key changes. Objects
 * made by openAgain() share files, locks and the record count through shared_ but keep their own
 * position. Pack and structure changes build a second table in staging files and rename it into
 * place, the table file last.
 */
#include "xbase/table.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <thread>

#include "xbase/bytes.h"
#include "xbase/codepages.h"
#include "xbase/convert.h"
#include "xbase/numfmt.h"
#include "xbase/table_private.h"

namespace xbase {

using namespace bytes;
namespace fs = std::filesystem;

namespace {

// Lock layout, beyond any real file size so that locks never block reads.
constexpr std::uint64_t kOpenMarker = 0x7FFFFFFF;  // shared by shared opens, exclusive by exclusive ones
constexpr std::uint64_t kHeaderLock = 0x7FFFFFFE;  // appends and header updates
constexpr std::uint64_t kTableLockLength = 0x07FFFFFF;
// The range starts at 0x77FFFFFF and ends at 0x7FFFFFFD, just below the header lock. Record 1
// locks 0x7FFFFFFD and record kMaxRecords locks 0x78000000, so a lock on the range collides with a
// lock on any single record, while appends can still take the header lock.
constexpr std::uint64_t kTableLockStart = kHeaderLock - kTableLockLength;  // record locks lie inside
constexpr std::uint32_t kMaxRecords = 0x07FFFFFE;

// Offsets count down from the header lock: record 5 locks 0x7FFFFFF9. The number has to be at
// least 1, as 0 would name the header lock itself.
std::uint64_t recordLockOffset(std::uint32_t recno)
{
    return kHeaderLock - recno;
}

// Process-wide defaults. The first is copied into each table as openAs() finishes, so a later
// change leaves open tables as they are; the second is looked at only while a memo file is being
// opened.
std::atomic<bool> g_defaultDeletedHidden{false};
std::atomic<bool> g_lostMemoReadable{false};

// The first byte of a file has to be one of these before readHeader() goes on to use the lengths
// that follow it.
bool knownVersion(std::uint8_t v)
{
    switch (v) {
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0x8C:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            return true;
        default:
            return false;
    }
}

// Folds only the letters a to z, independent of the locale; bytes beyond ASCII have to match
// exactly.
bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Bits are numbered from the lowest bit of the byte at base: bit 10 is bit 2 of the byte at base +
// 1.
bool getBit(const std::string &rec, std::uint32_t base, int bit)
{
    return (static_cast<unsigned char>(rec[base + std::uint32_t(bit >> 3)]) >> (bit & 7)) & 1;
}

void setBit(std::string &rec, std::uint32_t base, int bit, bool on)
{
    auto &c = reinterpret_cast<unsigned char &>(rec[base + std::uint32_t(bit >> 3)]);
    if (on)
        c = static_cast<unsigned char>(c | (1u << (bit & 7)));
    else
        c = static_cast<unsigned char>(c & ~(1u << (bit & 7)));
}

// Three bytes: the year without its century, the month from 1, the day. For 2025 tm_year is 125
// and the first byte becomes 25.
void todayBytes(unsigned char *p)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = static_cast<unsigned char>(tm.tm_year % 100);
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

// Rewrite staging names: "<stem>~rw.dbf/.fpt/.dbt/.cdx" are complete files
// waiting to be renamed into place; "<stem>~rwtmp.*" are being written.
// Kinds: 'd' table, 'm' .fpt memo, 'b' .dbt memo, 'x' index.
fs::path stagePath(const fs::path &dbf, const char *tag, char kind)
{
    // For "a/stock.dbf" and "~rw" the table's stage is "a/stock~rw.dbf". The companions are
    // derived from that name by the same functions as for a real table, so a staged set can itself
    // be opened as a table, which rewrite() does.
    fs::path p = dbf.parent_path() / (dbf.stem().string() + tag);
    p += dbf.extension();
    if (kind == 'm') return memoPathFor(p);
    if (kind == 'b') return memoPathFor(p, 0x83);
    if (kind == 'x') return indexPathFor(p);
    return p;
}

constexpr char kStagedKinds[] = {'d', 'm', 'b', 'x'};

// std::filesystem::rename replaces a file already at the target, and the rewrite relies on that to
// put a new file over the old one in one step.
Status renameFile(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        return makeError(Err::WriteFailed,
                         "rename " + from.string() + " to " + to.string() + ": " + ec.message());
    return {};
}

// For cleaning up, where a file that is not there is normal and another failure has nobody to go
// to.
void removeQuietly(const fs::path &p)
{
    std::error_code ec;
    fs::remove(p, ec);
}

// An error while looking counts as not there.
bool existsQuietly(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// Finishes or undoes a rewrite that a killed process left half done. The staged
// table is renamed to its ready name last, after its memo and index files: once
// it is there, every staged file is complete and the rewrite rolls forward;
// before that, the old files are intact and the staged ones go.
Status recoverRewrite(const fs::path &dbf)
{
    // Files under the temporary name were still being written when the process stopped, so they
    // are dropped whichever way the rest goes.
    for (char kind : kStagedKinds) removeQuietly(stagePath(dbf, "~rwtmp", kind));
    const fs::path readyDbf = stagePath(dbf, "~rw", 'd');
    const fs::path readyFpt = stagePath(dbf, "~rw", 'm');
    const fs::path readyDbt = stagePath(dbf, "~rw", 'b');
    const fs::path readyCdx = stagePath(dbf, "~rw", 'x');
    if (existsQuietly(readyDbf)) {
        // Each rename is guarded because an earlier attempt may have moved that file already. The
        // table goes last: as long as its ready name exists, a stopped recovery can be run again
        // from the start. For a .dbc both memo kinds lead to the same .dct path, and the second
        // test then finds nothing left to move.
        if (existsQuietly(readyFpt)) XB_TRY(renameFile(readyFpt, memoPathFor(dbf)));
        if (existsQuietly(readyDbt)) XB_TRY(renameFile(readyDbt, memoPathFor(dbf, 0x83)));
        if (existsQuietly(readyCdx)) XB_TRY(renameFile(readyCdx, indexPathFor(dbf)));
        return renameFile(readyDbf, dbf);
    }
    removeQuietly(readyFpt);
    removeQuietly(readyDbt);
    removeQuietly(readyCdx);
    return {};
}

bool anyStaged(const fs::path &dbf)
{
    for (const char *tag : {"~rw", "~rwtmp"})
        for (char kind : kStagedKinds)
            if (existsQuietly(stagePath(dbf, tag, kind))) return true;
    return false;
}

// Accepts blanks and NULs around the digits. An empty field and one filled with asterisks both
// give 0 and succeed. The plus sign is cut off because std::from_chars does not take one, and the
// whole rest has to be consumed: "12.5 " gives 12.5, while "1 2" fails.
bool parseNumber(std::string_view s, double &out)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    if (s.empty()) {
        out = 0;
        return true;
    }
    if (s.find_first_not_of('*') == std::string_view::npos) {  // overflow marker
        out = 0;
        return true;
    }
    if (s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The text must not be longer than width, or the subtraction wraps around; both callers test that
// first.
std::string rightAlign(const std::string &s, int width)
{
    return std::string(std::size_t(width) - s.size(), ' ') + s;
}

// False when the text does not fit, and out is then left alone: 123.456 with width 6 and 2
// decimals gives "123.46", while 1234.5 would need the seven characters of "1234.50" and is
// refused.
bool formatDouble(double d, int width, int dec, std::string &out)
{
    if (!std::isfinite(d)) return false;
    const std::string s = formatFixed(d, dec);
    if (s.size() > std::size_t(width)) return false;
    out = rightAlign(s, width);
    return true;
}

// Exact decimal text of a currency amount rounded (half away from zero) to dec places.
bool formatCurrency(Currency c, int width, int dec, std::string &out)
{
    // raw counts ten-thousandths. With 2 decimals div is 100: raw 12345 gives q 123 and r 45, and
    // 90 < 100 leaves 1.23; raw 12350 gives r 50, and 100 >= 100 rounds up to 1.24. Integer
    // arithmetic keeps the amount exact, and 128 bits leave room for scaling up when more than 4
    // decimals are wanted.
    __int128 v = c.raw;
    if (dec < 4) {
        __int128 div = 1;
        for (int i = dec; i < 4; ++i) div *= 10;
        __int128 q = v / div, r = v % div;
        if ((r < 0 ? -r : r) * 2 >= div) q += (v < 0 ? -1 : 1);
        v = q;
    } else {
        for (int i = 4; i < dec; ++i) v *= 10;
    }
    const bool neg = v < 0;
    unsigned __int128 m = neg ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + int(m % 10)));
        m /= 10;
    } while (m);
    // Zeros go in front until one digit stands before the point: 5 with 2 decimals becomes "005"
    // and then "0.05". The sign is added afterwards so that it is not counted as a digit.
    if (dec > 0) {
        while (digits.size() <= std::size_t(dec)) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - dec, '.');
    }
    if (neg) digits.insert(digits.begin(), '-');
    if (digits.size() > std::size_t(width)) return false;
    out = rightAlign(digits, width);
    return true;
}

}  // namespace

namespace {

// The companion file of a table: same name, another extension. The exact name
// in the letter case of the table's own extension comes first; else any file
// beside it whose name differs only in letter case (the first in name order).
// The file itself when it is there; else any file beside it whose name
// differs only in letter case (the first in name order); else the path as given.
fs::path inAnyCase(const fs::path &p)
{
    // The exact name is tried first, so the directory is searched only when it is missing.
    if (existsQuietly(p)) return p;
    const std::string want = p.filename().string();
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Taking the smallest matching name makes the choice independent of the order in which the
        // directory lists its files.
        if (iequals(name, want) && (best.empty() || name < best)) best = name;
    }
    return best.empty() ? p : p.parent_path() / best;
}

// The first letter of the table's extension decides: "STOCK.DBF" looks for "STOCK.FPT",
// "stock.dbf" for "stock.fpt". When no such file exists the name comes back as built, so it also
// serves as the name of a file to be created.
fs::path companionPath(const fs::path &dbfPath, const char *lowerExt, const char *upperExt)
{
    fs::path p = dbfPath;
    const std::string ext = dbfPath.extension().string();
    const bool upper = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    p.replace_extension(upper ? upperExt : lowerExt);
    return inAnyCase(p);
}

}  // namespace

namespace {

// The code-page mark of a .cpg file's first line ("UTF-8", "1251", "CP866",
// "ANSI 1252", "windows-1251"…); 0 when it names none we know.
std::uint8_t markOfCpg(std::string line)
{
    // Separators go and letters are raised before anything is compared, so "windows-1251" becomes
    // "WINDOWS1251", then "1251".
    std::string s;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '-' && c != '_')
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (s == "UTF8") return Table::kCodePageUtf8;
    for (const char *prefix : {"WINDOWS", "ANSI", "OEM", "IBM", "CP"})
        if (s.rfind(prefix, 0) == 0) {
            s.erase(0, std::strlen(prefix));
            break;
        }
    // Only digits may be left, and at most five of them, which keeps the number within what
    // std::stoi can return.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 5) return 0;
    return markOfCodePage(std::stoi(s));
}

// Whether the bytes are well-formed UTF-8 holding at least one character beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes)
{
    bool beyond = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 is 110xxxxx in binary, so
        // one follows. A continuation byte in lead position gives -1.
        int follow = c < 0x80 ? 0 : (c >> 5) == 0x06 ? 1 : (c >> 4) == 0x0E ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character.
        if (follow < 0 || (follow == 1 && c < 0xC2)) return false;
        // A sequence cut off by the end of the text makes the whole text fail.
        if (follow > 0 && i + std::size_t(follow) >= bytes.size()) return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(bytes[i + std::size_t(k)]) >> 6) != 0x02) return false;
        beyond |= follow > 0;
        i += std::size_t(follow) + 1;
    }
    return beyond;
}

}  // namespace

// Settles two code pages, one for the text and one for the field names. A mark in the header
// decides both and ends the search; without one the .cpg file is asked, and the field names are
// looked at last. readHeader() has to run first, since it fills codePage_ and fields_.
void Table::resolveCodePages()
{
    textCodePage_ = nameCodePage_ = codePage_;
    codePageSource_ = "header";
    if (codePage_ != 0) return;
    codePageSource_ = "default";
    const fs::path cpg = companionPath(path_, ".cpg", ".CPG");
    if (existsQuietly(cpg)) {
        std::ifstream in(cpg, std::ios::binary);
        std::string line;
        std::getline(in, line);
        // A byte order mark in front of the name would keep it from being recognised.
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (const std::uint8_t mark = markOfCpg(line)) {
            textCodePage_ = nameCodePage_ = mark;
            codePageSource_ = ".cpg file";
        }
    }
    // Names written in UTF-8 (by GIS and newer tools) read so, whatever the text's code page.
    {
        // All names with non-ASCII bytes have to agree: a single one that is not UTF-8 leaves the
        // names in the code page found so far.
        bool beyond = false, valid = true;
        for (const auto &f : fields_) {
            const bool ascii = std::all_of(f.spec.name.begin(), f.spec.name.end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii) continue;
            if (isUtf8BeyondAscii(f.spec.name))
                beyond = true;
            else
                valid = false;
        }
        if (beyond && valid) nameCodePage_ = kCodePageUtf8;
    }
}

// Versions that have no memo form also come out as Fpt, so the result says something only when the
// table has memo fields.
MemoFile::Format memoFormatFor(std::uint8_t version)
{
    switch (version) {
        case 0x83:
            return MemoFile::Format::Dbt3;
        case 0x8B:
        case 0x8C:
        case 0xCB:
            return MemoFile::Format::Dbt4;
        default:
            return MemoFile::Format::Fpt;
    }
}

namespace {

// A database container is a table whose memo file is the .dct and whose
// structural index is the .dcx of its name, never a .fpt or .cdx beside it.
bool isContainer(const fs::path &path)
{
    return iequals(path.extension().string(), ".dbc");
}

}  // namespace

// The version matters only for choosing between .dbt and .fpt; for a container it is ignored. The
// result is the name of an existing file where one is found in any letter case.
fs::path memoPathFor(const fs::path &dbfPath, std::uint8_t version)
{
    if (isContainer(dbfPath)) return companionPath(dbfPath, ".dct", ".DCT");
    if (memoFormatFor(version) != MemoFile::Format::Fpt) return companionPath(dbfPath, ".dbt", ".DBT");
    return companionPath(dbfPath, ".fpt", ".FPT");
}
fs::path indexPathFor(const fs::path &dbfPath)
{
    if (isContainer(dbfPath)) return companionPath(dbfPath, ".dcx", ".DCX");
    return companionPath(dbfPath, ".cdx", ".CDX");
}

// Takes effect for read-only opens made from now on; a table that is already open keeps the state
// it was opened in.
void Table::setLostMemoReadable(bool readable)
{
    g_lostMemoReadable = readable;
}

void Table::setDefaultDeletedHidden(bool hidden)
{
    g_defaultDeletedHidden = hidden;
}

Table::~Table()
{
    close();
}

void Table::close()
{
    // Locks belong to all objects that share shared_, so only the last of them gives the locks up.
    // unlockAll() needs dbf_, so this comes before the reset below.
    if (dbf_ && shared_ && shared_.use_count() == 1) unlockAll();
    // The last holder writes the index back. Its error is dropped here; sync() beforehand reports
    // it.
    if (cdx_ && cdx_.use_count() == 1) (void)cdx_->flush();
    cdx_.reset();
    relations_.clear();
    dbf_.reset();
    memo_.reset();
    shared_.reset();
    // A closed table is at both ends with no record, and the empty dbf_ is what the other methods
    // test for before they touch the file.
    recno_ = 0;
    bof_ = eof_ = true;
    buffer_.clear();
}

fs::path Table::memoPath() const
{
    return memo_ ? memo_->path() : memoPathFor(path_, version_);
}

std::uint16_t Table::memoBlockSize() const
{
    return memo_ ? memo_->blockSize() : MemoFile::kDefaultBlockSize;
}

// ---------------------------------------------------------------- creating

namespace {

// Whether a field can only be stored in a Visual FoxPro table.
bool needsVfp(const FieldSpec &f)
{
    // A single field of this kind makes create() write a Visual FoxPro table even when an older
    // version was asked for.
    switch (f.type) {
        case FieldType::Varchar:
        case FieldType::Varbinary:
        case FieldType::Double:
        case FieldType::Integer:
        case FieldType::Currency:
        case FieldType::DateTime:
        case FieldType::Blob:
            return true;
        default:
            return f.nullable || f.autoinc;
    }
}

// The type byte of an older table after a structure change: its own while the
// fields allow it, with or without its memo form as the fields need.
std::uint8_t olderVersionFor(std::uint8_t version, bool anyMemo)
{
    // The byte stays as it is when its memo form already matches. Otherwise a table losing its
    // last memo field becomes 0x03; one gaining a memo field becomes 0x8B when it was 0x04, 0x43
    // or 0x63, and 0xF5 in the remaining cases, such as 0x03.
    const bool memoForm = version == 0x83 || version == 0x8B || version == 0xCB || version == 0xF5;
    if (anyMemo == memoForm) return version;
    if (!anyMemo) return 0x03;
    return version == 0x04 || version == 0x43 || version == 0x63 ? 0x8B : 0xF5;
}

}  // namespace

// Writes a header without records, plus an empty memo file when a field needs one. The specs are
// checked and measured first, so a bad field list leaves no file behind. options.keep carries the
// descriptors of a table being rewritten; a field found there by name keeps its stored spelling
// and, when its type is unchanged, its flags.
Status Table::create(const fs::path &path, std::vector<FieldSpec> fields, const CreateOptions &options)
{
    if (fields.empty()) return makeError(Err::InvalidArgument, "a table needs at least one field");
    if (fields.size() > 254) return makeError(Err::InvalidArgument, "a table has at most 254 fields");
    // The descriptor a field carries over from the table being rewritten.
    auto keptOf = [&](const FieldSpec &f) -> const FieldInfo * {
        for (const auto &k : options.keep)
            if (iequals(k.spec.name, f.name)) return &k;
        return nullptr;
    };
    // Counts the flag bits _NullFlags has to hold: one for each variable-length field and one for
    // each nullable field, so a nullable Varchar takes two. Nine bits need (9 + 7) / 8 = 2 bytes.
    int bits = 0;
    bool anyMemo = false, anyVar = false, anyAuto = false, anyVfpOnly = false;
    // The record starts with the one-byte deleted flag, which no descriptor lists.
    std::uint32_t recLen = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Wide character fields (over 254) are kept when a rewrite carries them over.
        const FieldInfo *kept = keptOf(fields[i]);
        const bool wide = kept && kept->spec.type == FieldType::Character && kept->spec.length > 254 &&
                          fields[i].type == FieldType::Character;
        XB_TRY(checkFieldSpec(fields[i], wide));
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].name == fields[i].name)
                return makeError(Err::InvalidArgument, "field " + fields[i].name + " appears twice");
        if (isVarType(fields[i].type)) ++bits, anyVar = true;
        if (fields[i].nullable) ++bits;
        anyMemo |= isMemoType(fields[i].type);
        anyAuto |= fields[i].autoinc;
        anyVfpOnly |= needsVfp(fields[i]);
    }
    // The older form is used only when a version was asked for, it is not a Visual FoxPro one, and
    // no field needs more. With options.version 0 the result is a Visual FoxPro table.
    const bool older = options.version && !isVfpVersion(options.version) && !anyVfpOnly;
    // Older tables keep ten-digit memo pointers.
    for (const FieldSpec &f : fields) recLen += std::uint32_t(older && isMemoType(f.type) ? 10 : f.length);
    const std::uint32_t nullLen = older ? 0 : std::uint32_t((bits + 7) / 8);
    recLen += nullLen;
    if (recLen > 65500) return makeError(Err::InvalidArgument, "record is longer than 65,500 bytes");
    const std::size_t descriptors = fields.size() + (nullLen ? 1 : 0);
    // Only Visual FoxPro tables have the 263-byte backlink after the field list.
    const std::size_t headerLen = 32 + 32 * descriptors + 1 + (older ? 0 : 263);

    // One byte beyond the header holds the end mark. It is not part of headerLen: the first append
    // overwrites it with a record.
    std::string h(headerLen + 1, '\0');
    auto *p = reinterpret_cast<unsigned char *>(h.data());
    if (older) {
        p[0] = olderVersionFor(options.version, anyMemo);
    } else {
        const bool anyBlob = std::any_of(fields.begin(), fields.end(),
                                         [](const FieldSpec &f) { return f.type == FieldType::Blob; });
        p[0] = anyVar || anyBlob ? 0x32 : (anyAuto ? 0x31 : 0x30);
    }
    // The byte actually written, which may differ from options.version; the name and format of the
    // memo file follow from it.
    const std::uint8_t version = p[0];
    todayBytes(p + 1);
    putLe16(p + 8, static_cast<std::uint16_t>(headerLen));
    putLe16(p + 10, static_cast<std::uint16_t>(recLen));
    // Set for memo fields in Visual FoxPro tables only. Bit 0x01 of the same byte, which openAs()
    // reads as "has an index", starts out clear.
    p[28] = anyMemo && !older ? 0x02 : 0x00;
    p[29] = options.codePage;
    std::uint32_t offset = 1;
    unsigned char *d = p + 32;
    for (const FieldSpec &f : fields) {
        const FieldInfo *kept = keptOf(f);
        const int length = older && isMemoType(f.type) ? 10 : f.length;
        const std::string &name = kept ? kept->spec.name : f.name;
        std::memcpy(d, name.data(), std::min<std::size_t>(name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        putLe32(d + 12, offset);
        d[16] = static_cast<unsigned char>(length & 0xFF);
        d[17] = static_cast<unsigned char>(f.type == FieldType::Currency ? 4 : f.decimals);
        // Character fields put the high byte of their width where others keep the decimals: a
        // width of 300 is stored as 44 and 1, as 1 * 256 + 44 = 300. readDescriptors() puts the
        // two together again.
        if (f.type == FieldType::Character) d[17] = static_cast<unsigned char>(length >> 8);
        unsigned char flags = 0;
        if (kept && kept->spec.type == f.type) {
            // The flags as the file had them, with nullability and auto-increment as asked now.
            flags = static_cast<unsigned char>(kept->storedFlags & ~0x0A);
        } else if (!older) {
            // The binary (no code-page translation) bit: on for the types that hold
            // bytes or numbers, on C and M only when asked for.
            if (f.binary || f.type == FieldType::Integer || f.type == FieldType::Currency ||
                f.type == FieldType::Varbinary || f.type == FieldType::Blob || f.type == FieldType::General ||
                f.type == FieldType::Picture)
                flags |= 0x04;
        }
        if (f.nullable) flags |= 0x02;
        if (f.autoinc) {
            // 0x08 is the bit readDescriptors() takes for auto-increment; the binary bit 0x04 goes
            // with it. The next value lies at offset 19 of the descriptor, where append() reads
            // and advances it.
            flags |= 0x0C;
            putLe32(d + 19, f.autoincNext);
            d[23] = f.autoincStep;
        }
        d[18] = flags;
        offset += std::uint32_t(length);
        d += 32;
    }
    if (nullLen) {
        // The hidden field that holds the flag bits comes last in the record. The copied name is
        // exactly ten characters long, so the zero after it from the cleared header ends it. Its
        // type '0' with flag bit 0x01 lets readDescriptors() tell it from a user's field.
        std::memcpy(d, "_NullFlags", 10);
        d[11] = '0';
        putLe32(d + 12, offset);
        d[16] = static_cast<unsigned char>(nullLen);
        d[18] = 0x05;
        d += 32;
    }
    *d = 0x0D;
    h[headerLen] = 0x1A;

    // The memo file first: a table claiming memo fields is never left without one.
    const fs::path memoPath = memoPathFor(path, version);
    if (anyMemo)
        XB_TRY(MemoFile::create(memoPath, options.memoBlockSize, options.overwrite, memoFormatFor(version)));
    Status st;
    if (options.overwrite) {
        st = writeFileAtomically(path, h);
    } else {
        // CreateNew refuses a file that exists. Only a file this call made itself is removed after
        // a failed write; when the open fails, whatever lies there is left alone.
        auto f = File::open(path, File::Mode::CreateNew);
        if (!f) {
            st = f.error();
        } else {
            st = (*f)->writeAt(0, h.data(), h.size());
            if (!st) removeQuietly(path);
        }
    }
    if (!st && anyMemo) removeQuietly(memoPath);
    return st;
}

// ---------------------------------------------------------------- opening

Result<std::unique_ptr<Table>> Table::open(const fs::path &path, OpenMode mode, bool withIndex)
{
    return openAs(path, mode, withIndex, false);
}

// Goes on even when another process has the table open exclusively, so what it reads may be in the
// middle of a change.
Result<std::unique_ptr<Table>> Table::glance(const fs::path &path)
{
    return openAs(path, OpenMode::ReadOnly, false, true);
}

// Runs at most twice: the second pass happens only after a recovery has replaced the files, so the
// table is opened from its new file and not through the handle of the old one. The order inside
// matters: the marker lock comes before recovery, the header before code pages and memo, and the
// move to the first record last.
Result<std::unique_ptr<Table>> Table::openAs(const fs::path &path, OpenMode mode, bool withIndex, bool glance)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The table itself is gone but a complete staged one is there: it is put in place first,
        // as there would be nothing to open otherwise.
        if (!existsQuietly(path) && existsQuietly(stagePath(path, "~rw", 'd'))) XB_TRY(recoverRewrite(path));
        auto f = File::open(path, mode == OpenMode::ReadOnly ? File::Mode::ReadOnly : File::Mode::ReadWrite);
        if (!f) return f.error();
        std::unique_ptr<Table> t(new Table());
        t->path_ = path;
        t->mode_ = mode;
        t->dbf_ = std::move(*f);
        t->shared_ = std::make_shared<Shared>();
        // Shared and read-only opens hold the marker byte together, an exclusive open needs it
        // alone. The lock is tried once without waiting, and it goes with the file handle.
        auto locked = t->dbf_->tryLock(
            kOpenMarker, 1, mode == OpenMode::Exclusive ? File::LockKind::Exclusive : File::LockKind::Shared);
        if (!locked) return locked.error();
        if (!*locked && !glance)
            return makeError(Err::AccessDenied, path.string() + " is opened exclusively elsewhere" +
                                                    (mode == OpenMode::Exclusive ? " or in use" : ""));
        // With the marker held, nobody is rewriting this table: finish what a
        // killed rewrite left, then open the result afresh.
        if (mode != OpenMode::ReadOnly && attempt == 0 && anyStaged(path)) {
            // Tested on the first pass only, so staging files that cannot be removed do not send
            // the open round again. A read-only open does not come here, as it may not change
            // files.
            XB_TRY(recoverRewrite(path));
            continue;
        }
        XB_TRY(t->readHeader());
        t->resolveCodePages();
        // The container is itself opened through openAs(); the test for .dbc keeps that open from
        // looking for a further container.
        if (!t->backlink_.empty() && !isContainer(path)) t->readContainerNames(t->backlink_);
        bool anyMemo = false;
        for (const auto &fi : t->fields_) anyMemo |= isMemoType(fi.spec.type);
        if (anyMemo) {
            // The memo file takes over the sharing of the table: unless the table is exclusive,
            // its next-free pointer is locked and read afresh for each append.
            auto m = MemoFile::open(memoPathFor(path, t->version_), mode != OpenMode::ReadOnly,
                                    mode != OpenMode::Exclusive, memoFormatFor(t->version_));
            if (m) {
                t->memo_ = std::move(*m);
                // New values of one change go out together, before its record.
                t->memo_->setBuffered(mode == OpenMode::Exclusive);
            } else if (mode == OpenMode::ReadOnly && g_lostMemoReadable &&
                       m.error().code == Err::MemoInvalid) {
                // A lost memo file takes the memo values, not the records: read what is there.
                t->memoProblem_ = m.error().message;
            } else {
                return m.error();
            }
        }
        // Bit 0x01 of the header flags says that the table has an index file beside it.
        if (withIndex && (t->flags_ & 0x01)) {
            const fs::path cdx = indexPathFor(path);
            if (existsQuietly(cdx))
                XB_TRY(t->openIndex(cdx));
            else
                t->indexMissing_ = true;  // reads in record order; changes wait for a reindex
        }
        t->deletedHidden_ = g_defaultDeletedHidden;
        // The table is handed out standing on a record or at the end, so buffer_ is filled before
        // the first get().
        XB_TRY(t->goTop());
        return t;
    }
    return makeError(Err::TableCorrupt, path.string() + ": an interrupted rewrite could not be finished");
}

// Works in two passes. The first opens the table read-only with lost memo files allowed and lists
// each non-zero memo reference; then an empty memo file is made, and the second pass, in exclusive
// use, clears the listed references. The list returned tells the caller which values are gone.
Result<std::vector<Table::LostMemo>> Table::recreateLostMemo(const fs::path &path)
{
    std::vector<LostMemo> lost;
    {
        // The switch is process-wide, so it is put back right after the open, before the result is
        // looked at; an early return on error then cannot leave it on.
        const bool was = g_lostMemoReadable.exchange(true);
        auto t = open(path, OpenMode::ReadOnly, false);
        g_lostMemoReadable = was;
        if (!t) return t.error();
        // No problem noted means the memo file opened, and replacing it would throw away good
        // values.
        if ((*t)->memoProblem().empty())
            return makeError(Err::InvalidArgument,
                             path.filename().string() + ": its memo file reads; nothing to mend");
        (*t)->setDeletedHidden(false);
        for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
            XB_TRY((*t)->go(r));
            for (const FieldInfo &f : (*t)->fields_)
                if (isMemoType(f.spec.type))
                    if (const std::uint32_t block = (*t)->memoBlockOf(f, (*t)->buffer_))
                        lost.push_back({r, f.spec.name, block});
        }
        const fs::path memo = memoPathFor(path, (*t)->version_);
        // An unreadable memo file is kept under another name, never lost twice.
        if (existsQuietly(memo)) XB_TRY(renameFile(memo, fs::path(memo.string() + ".unreadable")));
        XB_TRY(MemoFile::create(memo, MemoFile::kDefaultBlockSize, false, memoFormatFor((*t)->version_)));
    }
    // The read-only object has gone out of scope by here, and its open marker with it, before
    // exclusive use is asked for.
    auto t = open(path, OpenMode::Exclusive, false);
    if (!t) return t.error();
    Table &tb = **t;
    for (const LostMemo &l : lost) {
        // go() loads the record again for each entry, so a record with two lost fields is written
        // twice and the second write keeps what the first one cleared.
        XB_TRY(tb.go(l.recno));
        std::string rec = tb.buffer_;
        for (const FieldInfo &f : tb.fields_)
            if (f.spec.name == l.field) tb.setMemoBlock(f, rec, 0);
        XB_TRY(tb.writeRecord(l.recno, rec));
    }
    XB_TRY(tb.sync());
    return lost;
}

// Makes a second cursor over the same open files, with its own position and without the order,
// filter or relations of this one. Sharing shared_ makes locks, record count and auto-increment
// counters common to both, and it is also how rewrite() notices that another object is using the
// table. A new member that describes the file has to be copied here, or the second object sees its
// default.
Result<std::unique_ptr<Table>> Table::openAgain() const
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    std::unique_ptr<Table> t(new Table());
    t->path_ = path_;
    t->dbf_ = dbf_;
    t->memo_ = memo_;
    t->cdx_ = cdx_;
    t->shared_ = shared_;
    t->mode_ = mode_;
    t->version_ = version_;
    t->flags_ = flags_;
    t->codePage_ = codePage_;
    t->textCodePage_ = textCodePage_;
    t->nameCodePage_ = nameCodePage_;
    t->codePageSource_ = codePageSource_;
    t->longNames_ = longNames_;
    t->container_ = container_;
    t->indexMissing_ = indexMissing_;
    t->memoProblem_ = memoProblem_;
    t->writeRefusal_ = writeRefusal_;
    t->level7_ = level7_;
    t->headerLen_ = headerLen_;
    t->recordLen_ = recordLen_;
    t->fields_ = fields_;
    t->nullFlagsOffset_ = nullFlagsOffset_;
    t->nullFlagsLength_ = nullFlagsLength_;
    t->nullFlagsProblem_ = nullFlagsProblem_;
    t->nullFlagsDescriptor_ = nullFlagsDescriptor_;
    t->descriptorOfField_ = descriptorOfField_;
    t->deletedHidden_ = deletedHidden_;
    t->lockRetries_ = lockRetries_;
    XB_TRY(t->goTop());
    return t;
}

// Fills in everything known about the layout and refuses files whose parts do not agree. The main
// test is that the field widths plus the deleted flag add up to the stored record length; it also
// decides between the possible readings of the descriptors. Null bits can be handed out only after
// the fields are settled, and the record count comes last because refreshCount() divides by the
// record length.
Status Table::readHeader()
{
    auto size = dbf_->size();
    if (!size) return size.error();
    const std::string name = path_.string();
    if (*size < 32) return makeError(Err::NotATable, name + ": shorter than a table header");
    unsigned char h[32];
    XB_TRY(dbf_->readAt(0, h, sizeof h));
    version_ = h[0];
    if (!knownVersion(version_)) return makeError(Err::NotATable, name + ": unknown table type byte");
    headerLen_ = le16(h + 8);
    recordLen_ = le16(h + 10);
    flags_ = h[28];
    codePage_ = h[29];
    // The least that makes sense is the 32-byte header, one 32-byte descriptor and a terminator,
    // 65 bytes in all, and a record of the deleted flag and one byte of data.
    if (headerLen_ < 33 + 32 || recordLen_ < 2 || headerLen_ > *size)
        return makeError(Err::NotATable, name + ": header length or record length is impossible");
    std::string hdr(headerLen_, '\0');
    XB_TRY(dbf_->readAt(0, hdr.data(), hdr.size()));
    const bool vfp = isVfp();

    // Two readings of a C field's decimals byte: FoxPro's wide character fields
    // go on in it; where the record length proves the width is the length byte
    // alone (other writers leave something there), it is that.
    std::uint32_t offset = 1;
    bool terminated = false;
    // dBase level 7 (0x04 without memo, 0x8C with): the language driver's name
    // at 32, 48-byte descriptors from 68 with names of up to 32 characters.
    level7_ = false;
    if ((version_ == 0x04 || version_ == 0x8C) && headerLen_ >= 68 + 48 + 1) {
        const DescriptorLayout seven{68, 48, 32};
        // Version 0x04 alone does not prove this layout. It is taken only when its list ends
        // properly and its widths match the record length; otherwise the ordinary reading below is
        // tried.
        if (readDescriptors(hdr, false, offset, terminated, seven) && terminated && offset == recordLen_)
            level7_ = true;
    }
    for (const bool wideC : {true, false}) {
        if (level7_) break;
        // A C field with length byte 44 and decimals byte 1 is 300 wide in the first reading and
        // 44 in the second. The first reading that adds up ends the loop; if neither does, the
        // check further down refuses the file.
        XB_TRY(readDescriptors(hdr, wideC, offset, terminated, DescriptorLayout{32, 32, 11}));
        if (offset == recordLen_) break;
    }
    if (level7_)
        for (auto &fi : fields_) {
            // Level 7 stores these types in its own byte order, so the reading chosen by
            // readDescriptors() is replaced here and decode() turns the bytes round.
            if (fi.storedType == 'I' || fi.storedType == '+') {
                fi.spec.type = FieldType::Integer;
                fi.foreign = FieldInfo::Foreign::Level7Integer;
            } else if (fi.storedType == 'O' || fi.storedType == '@') {
                fi.spec.type = fi.storedType == 'O' ? FieldType::Double : FieldType::DateTime;
                fi.foreign = fi.storedType == 'O' ? FieldInfo::Foreign::Level7Double
                                                  : FieldInfo::Foreign::Level7Timestamp;
            }
        }
    // Older tables may run their field list right up to the header's end without a terminator.
    if (!terminated && vfp) return makeError(Err::NotATable, name + ": field list is not terminated");
    // The backlink of a Visual FoxPro table: the path of its database container, if any.
    if (vfp && headerLen_ >= 263) {
        // The backlink fills the last 263 bytes of the header and ends at its first NUL. An empty
        // one means the table belongs to no container.
        const std::string link = hdr.substr(headerLen_ - 263, 263);
        backlink_ = link.substr(0, strnlen(link.data(), link.size()));
    }
    if (fields_.empty()) return makeError(Err::NotATable, name + ": no fields");
    if (offset != recordLen_)
        return makeError(Err::NotATable, name + ": record length does not match the fields");
    // Bits go out in field order, and within one field the length bit comes before the null bit. A
    // nullable Varchar followed by a nullable Character field gets bits 0 and 1, then 2. The
    // numbers have to match the stored flags, so fields must not be passed over here.
    int bit = 0;
    for (auto &fi : fields_) {
        if (isVarType(fi.spec.type) && fi.foreign == FieldInfo::Foreign::None) fi.varBit = bit++;
        if (fi.spec.nullable) fi.nullBit = bit++;
    }
    // Null flags that are missing or too short for the fields the descriptors
    // mark: the fields they do not cover read as not null (and at full width).
    nullFlagsProblem_.clear();
    // One byte of _NullFlags covers eight bits. A bit number at or past this limit would be read
    // from outside the flags, so the fields concerned get -1 below.
    const int covered = nullFlagsDescriptor_ < 0 ? 0 : int(nullFlagsLength_ * 8);
    if (bit > covered) {
        nullFlagsProblem_ = nullFlagsDescriptor_ < 0
                                ? "the fields name null flags but there is no _NullFlags field"
                                : "_NullFlags holds " + std::to_string(covered) + " flags, the fields need " +
                                      std::to_string(bit);
        for (auto &fi : fields_) {
            if (fi.varBit >= covered) fi.varBit = -1;
            if (fi.nullBit >= covered) {
                fi.nullBit = -1;
                fi.spec.nullable = false;
            }
        }
    }
    // A table read by other writers' rules is never written: why, said once here.
    writeRefusal_.clear();
    // An empty text means the table may be written; requireOpenForWriting() returns this text as
    // the error otherwise.
    if (level7_) {
        writeRefusal_ = path_.filename().string() +
                        " is a dBase level 7 table, which this program reads but does not write";
    } else {
        for (const auto &f : fields_)
            if (f.foreign != FieldInfo::Foreign::None) {
                writeRefusal_ = "field " + f.spec.name + " is of type '" + std::string(1, f.storedType) +
                                "' width " + std::to_string(f.spec.length) +
                                ", which this program reads but does not write; nothing was written";
                break;
            }
    }
    // The counters live in shared_ so that cursors over the same open table draw their numbers
    // from one place.
    shared_->autoincNext.assign(fields_.size(), 0);
    for (std::size_t i = 0; i < fields_.size(); ++i) shared_->autoincNext[i] = fields_[i].spec.autoincNext;
    // This is still the bare number from the header; refreshCount() cuts it down to what the file
    // holds.
    shared_->count = le32(h + 4);
    return refreshCount();
}

// The field descriptors, read with one reading of a C field's decimals byte.
Status Table::readDescriptors(const std::string &hdr, bool wideC, std::uint32_t &offset, bool &terminated,
                              DescriptorLayout layout)
{
    const std::string name = path_.string();
    const bool vfp = isVfp();
    // readHeader() may call this up to three times for one header, so each call starts over with
    // whatever it fills.
    fields_.clear();
    descriptorOfField_.clear();
    skippedFields_.clear();
    nullFlagsDescriptor_ = -1;
    offset = 1;
    terminated = false;
    int descriptor = 0;
    // Level 7 has its 32-character name first and the type, length and decimals at 32, 33 and 34;
    // the classic layout has them at 11, 16 and 17.
    const std::size_t typeAt = layout.size == 48 ? 32 : 11, lengthAt = layout.size == 48 ? 33 : 16;
    // descriptor counts entries that do not become fields too, because append() computes the file
    // position of a field's descriptor from this number.
    for (std::size_t pos = layout.start; pos + 1 <= headerLen_; pos += layout.size, ++descriptor) {
        // Some writers end the field list with 0x00 where the format says 0x0D:
        // no field name starts with a NUL, so either ends it.
        if (hdr[pos] == 0x0D || hdr[pos] == 0x00) {
            terminated = true;
            break;
        }
        // A descriptor cut off by the end of the header is not used, and the list counts as not
        // terminated.
        if (pos + layout.size > headerLen_) break;
        const char *d = hdr.data() + pos;
        std::string fname(d, strnlen(d, layout.nameLength));
        const char type = d[typeAt];
        int len = static_cast<unsigned char>(d[lengthAt]);
        int dec = static_cast<unsigned char>(d[lengthAt + 1]);
        if (type == 'C') {
            if (wideC) len += dec * 256;
            dec = 0;
        }
        const std::uint8_t fl = layout.size == 48 ? 0 : static_cast<std::uint8_t>(d[18]);
        // The flags field takes room in the record, so offset moves past it, but it does not
        // appear among the fields.
        if (type == '0' && ((fl & 0x01) || iequals(fname, "_NullFlags"))) {
            nullFlagsDescriptor_ = descriptor;
            nullFlagsOffset_ = offset;
            nullFlagsLength_ = std::uint32_t(len);
            offset += std::uint32_t(len);
            continue;
        }
        if (len == 0) {
            // A field that holds nothing takes no room: passed over, and named.
            skippedFields_.push_back(fname);
            continue;
        }
        FieldInfo fi;
        fi.spec.name = fname;
        fi.storedFlags = fl;
        fi.storedType = type;
        fi.spec.type = static_cast<FieldType>(type);
        // Types of other writers: those whose meaning is known read as it, the rest as raw bytes.
        if (type == '+' && len == 4) {
            fi.spec.type = FieldType::Integer;
            fi.foreign = FieldInfo::Foreign::Known;
        } else if (type == '@' && len == 8) {
            fi.spec.type = FieldType::DateTime;
            fi.foreign = FieldInfo::Foreign::Known;
        } else if (type == 'O' && len == 8) {
            fi.spec.type = FieldType::Double;
            fi.foreign = FieldInfo::Foreign::Known;
        } else if (type == 'D' && len == 10) {
            fi.foreign = FieldInfo::Foreign::DateText;
        } else if (type == 'I' && len >= 1 && len <= 3) {
            fi.foreign = FieldInfo::Foreign::SmallInt;
        } else if (!isKnownType(type) || (type == 'T' && len != 8)) {
            // The field stays readable as bytes of the given width, so one unknown type does not
            // keep the rest of the table from opening.
            fi.spec.type = FieldType::Varbinary;
            fi.foreign = FieldInfo::Foreign::Raw;
        }
        fi.spec.length = len;
        fi.spec.decimals = dec;
        if (fi.spec.type == FieldType::Currency) fi.spec.decimals = 0;
        if (vfp) {
            // These bits are looked at only in Visual FoxPro tables; in others the stored byte is
            // merely kept in storedFlags.
            fi.spec.nullable = fl & 0x02;
            fi.spec.binary =
                (fl & 0x04) && (fi.spec.type == FieldType::Character || fi.spec.type == FieldType::Memo);
            fi.spec.autoinc = (fl & 0x08) && fi.spec.type == FieldType::Integer;
            if (fi.spec.autoinc) {
                fi.spec.autoincNext = le32(d + 19);
                fi.spec.autoincStep = static_cast<std::uint8_t>(d[23]);
            }
        }
        if (fi.foreign != FieldInfo::Foreign::None) {
            // read by the width the descriptor gives
        } else if (isMemoType(fi.spec.type) && len == 10) {
            // A memo pointer 10 wide is decimal text, as in dBase tables; otherwise it is a binary
            // number of four bytes. memoBlockOf() and setMemoBlock() choose by this flag.
            fi.memo10 = true;
        } else if (const int w = fixedWidth(fi.spec.type); w && w != len) {
            // dBASE uses B as a 10-byte memo pointer; other letters must keep their width.
            if (fi.spec.type == FieldType::Double && len == 10) {
                fi.spec.type = FieldType::Blob;
                fi.memo10 = true;
            } else {
                // A width the letter never has here: its bytes as they are, by the width given.
                fi.spec.type = FieldType::Varbinary;
                fi.foreign = FieldInfo::Foreign::Raw;
            }
        }
        fi.offset = offset;
        offset += std::uint32_t(len);
        descriptorOfField_.push_back(descriptor);
        fields_.push_back(std::move(fi));
    }
    return {};
}

// Brings shared_->count up to date. Exclusive use settles it once after opening and then counts
// its own appends; other modes read the four count bytes again on each call, as another process
// may have appended.
Status Table::refreshCount()
{
    // Nobody else changes an exclusively held file: its count is ours.
    if (mode_ == OpenMode::Exclusive && shared_->countChecked) return {};
    std::uint32_t headerCount = shared_->count;
    if (mode_ != OpenMode::Exclusive) {
        unsigned char c[4];
        XB_TRY(dbf_->readAt(4, c, 4));
        headerCount = le32(c);
    }
    // Never trust a count beyond what the file holds (a crash mid-append).
    auto size = dbf_->size();
    if (!size) return size.error();
    // Only whole records count: a header saying 100 over a file with room for 98 and a half gives
    // 98. A file that ends inside its header holds none.
    const std::uint64_t avail = *size > headerLen_ ? (*size - headerLen_) / recordLen_ : 0;
    shared_->count = static_cast<std::uint32_t>(std::min<std::uint64_t>(headerCount, avail));
    shared_->countChecked = mode_ == OpenMode::Exclusive;
    return {};
}

// The specs keep the counter as it was when the file was opened; the running value is taken from
// shared_, so a rewritten or copied table goes on where this one stands.
std::vector<FieldSpec> Table::fieldSpecs() const
{
    std::vector<FieldSpec> out;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        FieldSpec s = fields_[i].spec;
        if (s.autoinc) s.autoincNext = shared_->autoincNext[i];
        out.push_back(s);
    }
    return out;
}

int Table::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (iequals(fields_[i].spec.name, name)) return static_cast<int>(i);
    return -1;
}

// Tries the stored name, then the long names of the container, then the first ten characters, so
// that CUSTOMER_NAME finds CUSTOMER_N. With long names present nothing is cut, since two of them
// may share their first ten characters.
int Table::fieldIndexInExpression(std::string_view name) const
{
    const int fi = fieldIndex(name);
    if (fi >= 0) return fi;
    // A container's long names, by the table's field order (two that share
    // their first ten characters are told apart).
    if (!longNames_.empty()) {
        for (std::size_t i = 0; i < longNames_.size(); ++i)
            if (iequals(longNames_[i], name)) return static_cast<int>(i);
        return -1;
    }
    if (name.size() <= 10) return fi;
    return fieldIndex(name.substr(0, 10));
}

// The container's Field records whose parent is this table's Table record, in
// record order, are the long names of the table's fields in field order.
void Table::readContainerNames(const std::string &backlink)
{
    // Long names are an extra: whatever goes wrong from here on returns without them, and the
    // table opens with its stored names. The link is relative to the table's folder and may use
    // backslashes.
    std::string rel = backlink;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    // The link's letter case need not be the file's.
    const fs::path dbc = inAnyCase((dir / rel).lexically_normal());
    auto c = open(dbc, OpenMode::ReadOnly, false);
    if (!c) return;
    Table &t = **c;
    t.setDeletedHidden(true);
    const int id = t.fieldIndex("objectid"), parent = t.fieldIndex("parentid"),
              type = t.fieldIndex("objecttype"), oname = t.fieldIndex("objectname"),
              prop = t.fieldIndex("property");
    // The property column is optional, as it only helps to find the table when its name does not
    // match.
    if (id < 0 || parent < 0 || type < 0 || oname < 0) return;
    auto trimmed = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        return s;
    };
    struct Row {
        std::int64_t id, parent;
        std::string type, name, property;
    };
    std::vector<Row> rows;
    for (auto st = t.goTop(); st && !t.eof(); st = t.skip(1)) {
        Row r;
        auto v = t.get(id);
        auto pv = t.get(parent);
        auto tv = t.get(type);
        auto nv = t.get(oname);
        if (!v || !pv || !tv || !nv) return;
        r.id = static_cast<std::int64_t>(v->num());
        r.parent = static_cast<std::int64_t>(pv->num());
        r.type = trimmed(tv->str());
        r.name = trimmed(nv->str());
        if (prop >= 0)
            if (auto p = t.get(prop); p && !p->isNull()) r.property = p->str();
        rows.push_back(std::move(r));
    }
    // This table's record: named as the file, or whose properties name the file.
    const std::string stem = path_.stem().string(), file = path_.filename().string();
    std::int64_t table = -1;
    // Only a name equal to the file's stem counts here. When no record has it, the second search
    // accepts a table record whose property text contains the file name in any letter case.
    for (const Row &r : rows)
        if (iequals(r.type, "Table") && iequals(r.name, stem)) table = r.id;
    if (table < 0)
        for (const Row &r : rows) {
            if (!iequals(r.type, "Table")) continue;
            std::string lower = r.property, want = file;
            for (auto *s : {&lower, &want})
                for (char &ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (lower.find(want) != std::string::npos) table = r.id;
        }
    if (table < 0) return;
    std::vector<std::string> names;
    for (const Row &r : rows)
        if (r.parent == table && iequals(r.type, "Field")) names.push_back(r.name);
    // Only a container that names every field, and no more, is taken at its word.
    if (names.size() != fields_.size()) return;
    // Both members are set together at the end, so a failed attempt leaves no half-filled list.
    longNames_ = std::move(names);
    container_ = dbc;
}

// ---------------------------------------------------------------- navigation

std::uint32_t Table::recordCount()
{
    // A failed refresh is ignored and the last known count is returned; a closed table has 0.
    if (dbf_ && mode_ != OpenMode::Exclusive) (void)refreshCount();
    return shared_ ? shared_->count : 0;
}

// Reads go through a block of neighbouring records while records come in
// sequence (a walk, a scan, a report pass), one read per block. Nobody else
// writes an exclusive table, so its block stays good; in shared and read-only
// use others may, so a block serves one walk only: explicit positioning (go,
// top, bottom, a refresh, a lock) reads afresh, and the record count is read
// again at each block and at the end of the walk, so others' appends show at
// the next block, as the family's shared reading does.
void Table::dropReadAhead()
{
    // With lastLoaded back at 0, record 1 is the only one that still looks like the next step of a
    // walk, so a pass from the top begins reading ahead at once.
    shared_->ahead.clear();
    shared_->aheadStart = 0;
    shared_->lastLoaded = 0;
}

// Puts a record into buffer_, from the block of neighbouring records when that holds it. The
// caller has checked recno against the count. Only recno_ and the buffer change; eof_ and bof_ are
// left to the methods that move.
Status Table::loadRecord(std::uint32_t recno)
{
    // decode() compares this number to tell whether a memo value it kept belongs to the present
    // load of the record.
    ++loads_;
    buffer_.resize(recordLen_);
    // With a header of 296 bytes and records of 50, record 3 starts at 296 + 2 * 50 = 396.
    const std::uint64_t at = headerLen_ + std::uint64_t(recno - 1) * recordLen_;
    std::string &ahead = shared_->ahead;
    const bool forward = recno == shared_->lastLoaded + 1;
    const bool backward = recno + 1 == shared_->lastLoaded;
    shared_->lastLoaded = recno;
    if (at < shared_->aheadStart || at + recordLen_ > shared_->aheadStart + ahead.size()) {
        if (mode_ != OpenMode::Exclusive && !(forward || backward)) {
            // Shared use, not in a walk: this record afresh, nothing kept.
            dropReadAhead();
            // dropReadAhead() cleared it, and without this the next neighbouring record would not
            // be recognised as a walk.
            shared_->lastLoaded = recno;
            XB_TRY(dbf_->readAt(at, buffer_.data(), recordLen_));
            recno_ = recno;
            return {};
        }
        // In a run of neighbouring records, read a stretch of them at once
        // (ending at this one when the run goes backwards).
        // Never more than the table holds that way: a table of one record reads one.
        const std::uint64_t there = backward ? recno : std::uint64_t(shared_->count) - recno + 1;
        // About a megabyte at a time: records of 100 bytes give 1,048,576 / 100 = 10,485 per
        // block, cut down to the records left on that side. A record longer than a megabyte is
        // still read whole, as the lower limit is 1.
        const std::uint64_t stretch =
            forward || backward
                ? std::clamp<std::uint64_t>(std::max<std::uint64_t>(recordLen_, 1024 * 1024) / recordLen_, 1,
                                            std::max<std::uint64_t>(there, 1))
                : 1;
        std::uint64_t from = at;
        // Going backwards, the block ends with this record: at record 500 with 500 records to that
        // side the read begins 499 records earlier, at record 1.
        if (backward) from = at - std::min<std::uint64_t>(stretch - 1, recno - 1) * recordLen_;
        ahead.resize(std::size_t(stretch) * recordLen_);
        auto n = dbf_->readSomeAt(from, ahead.data(), ahead.size());
        if (!n) return n.error();
        std::size_t keep = *n;
        // Shared use: only records the count covers are kept; one past it may
        // be half written by another process still.
        if (mode_ != OpenMode::Exclusive) {
            const std::uint64_t covered = headerLen_ + std::uint64_t(shared_->count) * recordLen_;
            keep = covered > from ? std::min<std::size_t>(keep, std::size_t(covered - from)) : 0;
        }
        ahead.resize(keep);
        shared_->aheadStart = from;
        // The block does not reach the end of this record, so the file or the count has shrunk;
        // part of a record is not handed out.
        if (from + keep < at + recordLen_) return makeError(Err::EndOfFile, path_.string());
    }
    std::memcpy(buffer_.data(), ahead.data() + (at - shared_->aheadStart), recordLen_);
    recno_ = recno;
    return {};
}

// The cheap tests come first, as the filter is a call into the caller's code and runs only for
// records that could be shown.
bool Table::visible()
{
    if (eof_ || buffer_.empty()) return false;
    if (deletedHidden_ && buffer_[0] == '*') return false;
    if (filter_ && !filter_(*this)) return false;
    return true;
}

// Moves to the first visible record from `from` in `direction`; sets eof/bof when none.
Status Table::seekVisible(std::uint32_t from, int direction)
{
    for (;;) {
        // The loop runs to this number even if the shared count changes meanwhile, which lets the
        // step after it tell whether records were added.
        const std::uint32_t count = shared_->count;
        // A signed 64-bit counter lets a backward walk step to 0 and stop, where an unsigned one
        // would wrap. A start of 0 or past the count means no step at all.
        for (std::int64_t r = from; r >= 1 && r <= std::int64_t(count); r += direction) {
            if (passedOver(static_cast<std::uint32_t>(r))) continue;
            XB_TRY(loadRecord(static_cast<std::uint32_t>(r)));
            eof_ = false;
            if (visible()) {
                bof_ = false;
                return {};
            }
        }
        // Shared use: before a forward walk ends, the count once more — records
        // others appended meanwhile are part of it.
        if (mode_ == OpenMode::Exclusive || direction < 0) break;
        XB_TRY(refreshCount());
        if (shared_->count <= count) break;
        from = count + 1;
    }
    eof_ = true;
    // The end position is one past the last record, so a skip(-1) from there begins its search at
    // the last record. The blank buffer keeps the contents of the last record tried from
    // lingering.
    recno_ = shared_->count + 1;
    buffer_ = blankRecord();
    return {};
}

// Without an order this is the first visible record by number, with one it is the first in key
// order. When nothing is visible the table stands at both ends at once.
Status Table::goTop()
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    XB_TRY(refreshCount());
    if (mode_ != OpenMode::Exclusive) dropReadAhead();  // others may have changed records
    if (order_ >= 0) {
        XB_TRY(cdx_->beginRead());
        // The status is collected instead of returned at once, so that endRead() follows a
        // successful beginRead() on failure as well.
        Status st = cursorStart(true);
        if (st) st = landOnVisible(+1);
        cdx_->endRead();
        XB_TRY(st);
    } else {
        XB_TRY(seekVisible(1, +1));
    }
    // bof_ and eof_ are both set only when there is no visible record.
    bof_ = eof_;
    return syncRelations();
}

Status Table::goBottom()
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    XB_TRY(refreshCount());
    if (mode_ != OpenMode::Exclusive) dropReadAhead();  // others may have changed records
    if (order_ >= 0) {
        XB_TRY(cdx_->beginRead());
        Status st = cursorStart(false);
        if (st) st = landOnVisible(-1);
        cdx_->endRead();
        XB_TRY(st);
    } else {
        XB_TRY(seekVisible(shared_->count, -1));
    }
    bof_ = eof_;
    return syncRelations();
}

// Goes to a record by number whether or not it is deleted or filtered out. The count is refreshed
// first, so a record another process has just appended can be reached.
Status Table::go(std::uint32_t recno)
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    XB_TRY(refreshCount());
    return land(recno, Landing::Fresh);
}

// For record numbers that jump about: it works with the count already known, and land() does not
// treat the record as a neighbour of the previous one.
Status Table::goScattered(std::uint32_t recno)
{
    return land(recno, Landing::Alone);
}

// Loads only the beginning of the record; the rest of buffer_ keeps whatever was there before. The
// caller may therefore look only at fields that prefixFor() measured. At least one byte is asked
// for, because land() takes a prefix of 0 to mean the whole record.
Status Table::goScatteredPrefix(std::uint32_t recno, std::size_t bytes)
{
    return land(recno, Landing::Alone, std::min<std::size_t>(std::max<std::size_t>(bytes, 1), recordLen_));
}

// The number of leading bytes that cover the given fields: one at offset 11 with width 8 needs 19.
// A field with a null or length bit asks for the whole record, as its flag bits are stored apart
// from it, and so does an unknown field number.
std::size_t Table::prefixFor(const std::vector<int> &fields) const
{
    std::size_t end = 1;  // the deleted flag
    for (int i : fields) {
        if (i < 0 || i >= fieldCount()) return recordLen_;
        const FieldInfo &f = fields_[std::size_t(i)];
        if (f.nullBit >= 0 || f.varBit >= 0) return recordLen_;
        end = std::max<std::size_t>(end, f.offset + std::size_t(f.spec.length));
    }
    return end;
}

Status Table::goAscending(std::uint32_t recno)
{
    return land(recno, Landing::Walk);
}

Status Table::land(std::uint32_t recno, Landing how, std::size_t prefix)
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    // Others may have changed records: a walk keeps its block, every other landing reads afresh.
    if (how != Landing::Walk && mode_ != OpenMode::Exclusive) dropReadAhead();
    if (recno < 1 || recno > shared_->count)
        return makeError(Err::RecordOutOfRange,
                         std::to_string(recno) + " of " + std::to_string(shared_->count));
    // Alone: not a neighbour of the record before, so no stretch is read ahead for it.
    // Walk: the next record of a walk, from the block when it holds it, else a block from here.
    if (how == Landing::Alone) shared_->lastLoaded = 0;
    // Makes loadRecord() see a forward step, so a miss reads a stretch from this record on and the
    // following ones of an ascending list are served from it.
    if (how == Landing::Walk) shared_->lastLoaded = recno - 1;
    if (prefix) {
        // Only the record's first bytes, read on their own.
        ++loads_;
        buffer_.resize(recordLen_);
        XB_TRY(dbf_->readAt(headerLen_ + std::uint64_t(recno - 1) * recordLen_, buffer_.data(), prefix));
        recno_ = recno;
    } else {
        XB_TRY(loadRecord(recno));
    }
    bof_ = eof_ = false;
    cursor_.index = -1;  // the order's cursor finds its way back on the next skip
    return syncRelations();
}

// Moves by n visible records. Reaching an end is not an error; trying to go on from an end already
// reached is. From the end of the file a negative skip works, and from the beginning a positive
// one does.
Status Table::skip(long n)
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    if (n == 0) {
        // A refresh: the record as it is now.
        if (mode_ != OpenMode::Exclusive) {
            XB_TRY(refreshCount());
            dropReadAhead();
        }
        if (!eof_) XB_TRY(loadRecord(recno_));
        return syncRelations();
    }
    if (n > 0 && eof_) return makeError(Err::EndOfFile);
    if (n < 0 && bof_) return makeError(Err::BeginningOfFile);
    if (order_ >= 0) {
        XB_TRY(cdx_->beginRead());
        Status st = orderedSkip(n);
        cdx_->endRead();
        XB_TRY(st);
        return syncRelations();
    }
    if (n > 0) {
        bof_ = false;
        for (long i = 0; i < n && !eof_; ++i) XB_TRY(seekVisible(recno_ + 1, +1));
        return syncRelations();
    }
    for (long i = 0; i > n; --i) {
        // A backward search that finds nothing leaves the table at the end with a blank buffer, so
        // the place is remembered here to come back to: the beginning of the file is a flag on the
        // first visible record, not a position before it.
        const std::uint32_t here = recno_;
        const bool wasEof = eof_;
        XB_TRY(seekVisible(recno_ - 1, -1));
        if (eof_) {
            // Nothing before: stay on the first visible record, flagged bof.
            if (wasEof) {
                bof_ = true;  // empty (or all hidden): stays at end
                return syncRelations();
            }
            XB_TRY(loadRecord(here));
            eof_ = false;
            bof_ = true;
            return syncRelations();
        }
    }
    return syncRelations();
}

// ---------------------------------------------------------------- values

bool Table::deleted() const
{
    return !eof_ && !buffer_.empty() && buffer_[0] == '*';
}

// What an untouched new record holds. Types stored in binary start as zero bytes; text, numbers
// written as digits, dates and ten-digit memo pointers start as blanks. encode() takes the filler
// for null values from here too.
std::string Table::blankRecord() const
{
    std::string r(recordLen_, ' ');
    for (const auto &fi : fields_) {
        char *p = r.data() + fi.offset;
        switch (fi.spec.type) {
            case FieldType::Integer:
            case FieldType::Currency:
            case FieldType::Double:
            case FieldType::DateTime:
            case FieldType::Varchar:
            case FieldType::Varbinary:
                std::memset(p, 0, std::size_t(fi.spec.length));
                break;
            case FieldType::Memo:
            case FieldType::General:
            case FieldType::Picture:
            case FieldType::Blob:
                if (!fi.memo10) std::memset(p, 0, std::size_t(fi.spec.length));
                break;
            case FieldType::Logical:
                *p = 'F';
                break;
            default:
                break;
        }
    }
    // The record was filled with blanks, and a blank is 0x20, which would read as flag bit 5 set
    // in each of these bytes.
    if (nullFlagsLength_) std::memset(r.data() + nullFlagsOffset_, 0, nullFlagsLength_);
    // Variable-length fields start as empty values: length byte 0, varlength bit on.
    for (const auto &fi : fields_)
        if (fi.varBit >= 0) setBit(r, nullFlagsOffset_, fi.varBit, true);
    return r;
}

// Reads the ten-digit form by its digits alone, so an all-blank pointer gives 0, meaning no value,
// and "       123" gives 123.
std::uint32_t Table::memoBlockOf(const FieldInfo &f, const std::string &record) const
{
    const char *p = record.data() + f.offset;
    if (!f.memo10) return le32(p);
    std::uint32_t v = 0;
    for (int i = 0; i < f.spec.length; ++i)
        if (p[i] >= '0' && p[i] <= '9') v = v * 10 + std::uint32_t(p[i] - '0');
    return v;
}

// In the ten-digit form block 0 is written as blanks, matching blankRecord(). A 32-bit number has
// at most ten digits, so it fits.
void Table::setMemoBlock(const FieldInfo &f, std::string &record, std::uint32_t block) const
{
    char *p = record.data() + f.offset;
    if (!f.memo10) {
        putLe32(p, block);
        return;
    }
    std::string s = block ? std::to_string(block) : std::string();
    s = std::string(std::size_t(f.spec.length) - s.size(), ' ') + s;
    std::memcpy(p, s.data(), s.size());
}

// Turns the stored bytes of one field into a value. The null flag is asked first because the bytes
// of a null field are only filler; then come the forms of other writers, and last the ordinary
// types. It works on any record passed in, with the memo fetched from the file when needed.
Result<Value> Table::decode(const FieldInfo &f, const std::string &rec) const
{
    if (f.nullBit >= 0 && getBit(rec, nullFlagsOffset_, f.nullBit)) return Value::null();
    const char *p = rec.data() + f.offset;
    const std::size_t len = std::size_t(f.spec.length);
    switch (f.foreign) {
        case FieldInfo::Foreign::Raw:
            return Value::bytes(std::string(p, len));
        case FieldInfo::Foreign::SmallInt: {
            std::int32_t v = 0;
            for (std::size_t i = len; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(p[i]);
            // The bytes FE FF give 65,534 in the loop; the top bit is set, so 65,536 is taken off
            // and -2 remains. Lengths are 1 to 3 here, which keeps the shift inside 32 bits.
            if (static_cast<unsigned char>(p[len - 1]) & 0x80) v -= std::int32_t(1) << (8 * len);  // negative
            return Value::integer(v);
        }
        case FieldInfo::Foreign::Level7Integer:
            // Stored with the high byte first and the sign bit flipped: 80 00 00 01 is 1.
            return Value::integer(static_cast<std::int32_t>(be32(p) ^ 0x80000000u));
        case FieldInfo::Foreign::Level7Double:
        case FieldInfo::Foreign::Level7Timestamp: {
            std::uint64_t u = 0;
            for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<unsigned char>(p[i]);
            // A set top bit marks a positive number of which only that bit was flipped; a clear
            // one marks a negative number with all its bits inverted.
            u = (u & 0x8000000000000000ull) ? (u ^ 0x8000000000000000ull) : ~u;
            double d = 0;
            std::memcpy(&d, &u, sizeof d);
            if (f.foreign == FieldInfo::Foreign::Level7Double) return Value::number(d);
            if (!(d > 0)) return Value::dateTime(DateTime{});
            const auto ms = static_cast<std::int64_t>(std::llround(d));
            // The number counts milliseconds: the quotient by 86,400,000 is the day number, the
            // remainder the time within that day.
            return Value::dateTime(
                DateTime{static_cast<std::int32_t>(ms / 86400000), static_cast<std::int32_t>(ms % 86400000)});
        }
        case FieldInfo::Foreign::DateText: {
            // "YYYY-MM-DD" or "DD.MM.YYYY"; anything else (blanks) is the empty date.
            const std::string_view t(p, len);
            auto digits = [&](std::size_t at, std::size_t n) {
                int v = 0;
                for (std::size_t i = at; i < at + n; ++i) {
                    if (t[i] < '0' || t[i] > '9') return -1;
                    v = v * 10 + (t[i] - '0');
                }
                return v;
            };
            int y = -1, m = -1, d = -1;
            // readDescriptors() gives this form only to fields exactly 10 wide, so these positions
            // exist. digits() returns -1 when it meets anything but a digit, and the range test
            // below turns that into the empty date.
            if (t[4] == '-' && t[7] == '-')
                y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            else if (t[2] == '.' && t[5] == '.')
                d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
            if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return Value::date(Date{});
            return Value::date(Date::fromYmd(y, m, d));
        }
        default:
            break;
    }
    switch (f.spec.type) {
        case FieldType::Character:
            return Value::text(std::string(p, len));
        case FieldType::Varchar:
        case FieldType::Varbinary: {
            std::size_t n = len;
            // With the bit set, the last byte of the field holds the length: "abc" in a field 10
            // wide has 3 there. The length is held to len - 1 in case that byte is damaged. With
            // the bit clear the value fills the whole field.
            if (f.varBit >= 0 && getBit(rec, nullFlagsOffset_, f.varBit))
                n = std::min<std::size_t>(static_cast<unsigned char>(p[len - 1]), len - 1);
            std::string s(p, n);
            return f.spec.type == FieldType::Varchar ? Value::text(std::move(s)) : Value::bytes(std::move(s));
        }
        case FieldType::Numeric:
        case FieldType::Float: {
            double d = 0;
            // Text that is not a number reads as 0 here; verify() is where it gets reported.
            if (!parseNumber(std::string_view(p, len), d)) d = 0;
            return Value::number(d);
        }
        case FieldType::Double:
            return Value::number(leDouble(p));
        case FieldType::Integer:
            return Value::integer(static_cast<std::int32_t>(le32(p)));
        case FieldType::Currency:
            return Value::currency(Currency{static_cast<std::int64_t>(le64(p))});
        case FieldType::Date: {
            Date d;
            if (!Date::fromDtos(std::string_view(p, 8), d)) d = Date{};
            return Value::date(d);
        }
        case FieldType::DateTime: {
            DateTime t{static_cast<std::int32_t>(le32(p)), static_cast<std::int32_t>(le32(p + 4))};
            if (t.jdn <= 0) t = DateTime{};
            return Value::dateTime(t);
        }
        case FieldType::Logical:
            return Value::logical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
        case FieldType::Memo:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob: {
            // The table was opened without its memo file, which the caller allowed, so the value
            // is missing and not an error.
            if (!memo_ && !memoProblem_.empty()) return Value::null();
            if (!memo_) return makeError(Err::MemoInvalid, memoPath().string());
            const std::uint32_t block = memoBlockOf(f, rec);
            if (memoSlots_.empty()) memoSlots_.resize(4);
            // Four slots chosen by block number: block 9 goes to slot 9 % 4 = 1 and takes the
            // place of whatever was there.
            MemoSlot &slot = memoSlots_[block % memoSlots_.size()];
            // A kept value counts only for the same memo object, with no write since and during
            // the same load of the record. The last condition means a refreshed record fetches its
            // memo again, as another process may have rewritten the block in place.
            const bool held = block != 0 && slot.block == block && slot.file == memo_.get() &&
                              slot.changes == memo_->changes() && slot.loads == loads_;
            if (!held) {
                auto data = memo_->read(block);
                if (!data) return data.error();
                slot = {memo_.get(), memo_->changes(), loads_, block, std::move(*data)};
            }
            if (f.spec.type == FieldType::Memo && !f.spec.binary) return Value::text(slot.data);
            return Value::bytes(slot.data);
        }
    }
    return makeError(Err::TypeMismatch, f.spec.name);
}

Result<Value> Table::get(int field)
{
    if (field < 0 || field >= fieldCount()) return makeError(Err::FieldNotFound, "#" + std::to_string(field));
    if (eof_) return makeError(Err::EndOfFile, path_.filename().string());
    return decode(fields_[std::size_t(field)], buffer_);
}

Result<Value> Table::get(std::string_view name)
{
    const int i = fieldIndex(name);
    if (i < 0) return makeError(Err::FieldNotFound, std::string(name));
    return get(i);
}

// Writes a value into its place in rec, which is the caller's copy and not yet in the file. Memo
// fields are the exception: their data goes to the memo file at once and only the block number
// lands in rec, so callers encode them after all other fields.
Status Table::encode(const FieldInfo &f, const Value &v, std::string &rec, bool isAppend)
{
    char *p = rec.data() + f.offset;
    const std::size_t len = std::size_t(f.spec.length);
    const auto mismatch = [&]() { return makeError(Err::TypeMismatch, "field " + f.spec.name); };
    if (v.isNull()) {
        if (f.nullBit < 0) return makeError(Err::NullNotAllowed, f.spec.name);
        if (isMemoType(f.spec.type) && memo_ && !isAppend) {
            // The old value's blocks are simply no longer referenced.
        }
        // A null field gets the bytes a blank record has there, with its null bit set, so the old
        // value does not stay behind in the file.
        std::string blank = blankRecord();
        std::memcpy(p, blank.data() + f.offset, len);
        setBit(rec, nullFlagsOffset_, f.nullBit, true);
        if (f.varBit >= 0) setBit(rec, nullFlagsOffset_, f.varBit, true);
        return {};
    }
    const bool textLike = v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Bytes;
    switch (f.spec.type) {
        case FieldType::Character: {
            if (!textLike) return mismatch();
            const std::string &s = v.str();
            std::memset(p, ' ', len);
            // A longer text is cut to the field width without an error, a shorter one is followed
            // by blanks.
            std::memcpy(p, s.data(), std::min(len, s.size()));
            break;
        }
        case FieldType::Varchar:
        case FieldType::Varbinary: {
            if (!textLike) return mismatch();
            const std::string &s = v.str();
            std::memset(p, 0, len);
            // In a field 5 wide "abc" is stored as a, b, c, 0, 3 with the bit on, while "abcde"
            // takes all five bytes with the bit off. A longer value is cut to the width.
            if (s.size() >= len) {
                std::memcpy(p, s.data(), len);
                setBit(rec, nullFlagsOffset_, f.varBit, false);
            } else {
                std::memcpy(p, s.data(), s.size());
                p[len - 1] = static_cast<char>(s.size());
                setBit(rec, nullFlagsOffset_, f.varBit, true);
            }
            break;
        }
        case FieldType::Numeric:
        case FieldType::Float: {
            std::string out;
            bool ok;
            // Currency keeps its own path to text, so an amount does not lose digits by passing
            // through a double.
            if (v.kind() == Value::Kind::Currency)
                ok = formatCurrency(v.currency(), f.spec.length, f.spec.decimals, out);
            else if (v.kind() == Value::Kind::Number || v.kind() == Value::Kind::Integer)
                ok = formatDouble(v.num(), f.spec.length, f.spec.decimals, out);
            else
                return mismatch();
            if (!ok) return makeError(Err::NumericOverflow, "field " + f.spec.name);
            std::memcpy(p, out.data(), len);
            break;
        }
        case FieldType::Double:
            if (v.kind() != Value::Kind::Number && v.kind() != Value::Kind::Integer &&
                v.kind() != Value::Kind::Currency)
                return mismatch();
            putLeDouble(p, v.num());
            break;
        case FieldType::Integer: {
            std::int64_t i;
            if (v.kind() == Value::Kind::Integer) {
                i = v.integer();
            } else if (v.kind() == Value::Kind::Number) {
                // Tested before rounding, as llround has no defined result for infinities, NaN or
                // numbers outside its range.
                if (!std::isfinite(v.num()) || std::fabs(v.num()) > 2147483647.0)
                    return makeError(Err::NumericOverflow, "field " + f.spec.name);
                i = std::llround(v.num());
            } else {
                return mismatch();
            }
            if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
                return makeError(Err::NumericOverflow, "field " + f.spec.name);
            putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(i)));
            break;
        }
        case FieldType::Currency: {
            std::int64_t raw;
            if (v.kind() == Value::Kind::Currency) {
                raw = v.currency().raw;
            } else if (v.kind() == Value::Kind::Integer) {
                raw = std::int64_t(v.integer()) * 10000;
            } else if (v.kind() == Value::Kind::Number) {
                const double d = v.num() * 10000.0;
                // The limit lies just below 2^63, about 9.22e18, so the rounded amount fits in 64
                // bits.
                if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                    return makeError(Err::NumericOverflow, "field " + f.spec.name);
                raw = std::llround(d);
            } else {
                return mismatch();
            }
            putLe64(p, static_cast<std::uint64_t>(raw));
            break;
        }
        case FieldType::Date: {
            Date d;
            if (!v.asDate(d)) return mismatch();
            const std::string s = d.dtos();
            std::memcpy(p, s.data(), 8);
            break;
        }
        case FieldType::DateTime: {
            DateTime t;
            if (v.kind() == Value::Kind::DateTime)
                t = v.dateTime();
            else if (v.kind() == Value::Kind::Date)
                t = DateTime{v.date().jdn, 0};
            else
                return mismatch();
            putLe32(p, static_cast<std::uint32_t>(t.jdn));
            // An empty DateTime is stored with time 0 as well, so all eight bytes are zero when
            // its day number is 0.
            putLe32(p + 4, static_cast<std::uint32_t>(t.empty() ? 0 : t.msec));
            break;
        }
        case FieldType::Logical:
            if (v.kind() != Value::Kind::Logical) return mismatch();
            *p = v.logical() ? 'T' : 'F';
            break;
        case FieldType::Memo:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob: {
            if (!textLike) return mismatch();
            if (!memo_) return makeError(Err::MemoInvalid, memoPath().string());
            // A new record has no earlier value, so 0 is passed. For a change the old block goes
            // along, and write() may reuse it; the block number that comes back has to be stored
            // either way.
            const std::uint32_t old = isAppend ? 0 : memoBlockOf(f, rec);
            const std::uint32_t type =
                f.spec.type == FieldType::Picture ? MemoFile::kTypePicture : MemoFile::kTypeText;
            auto block = memo_->write(old, v.str(), type);
            if (!block) return block.error();
            setMemoBlock(f, rec, *block);
            break;
        }
    }
    // A real value ends the null state of a field; without this decode() would go on returning
    // null.
    if (f.nullBit >= 0) setBit(rec, nullFlagsOffset_, f.nullBit, false);
    return {};
}

// ---------------------------------------------------------------- locks

Status Table::retryLock(std::uint64_t offset, std::uint64_t length)
{
    // lockRetries_ counts the tries after the first, 20 ms apart: with 5 there are six tries over
    // about 100 ms. An error from the lock call itself is returned without another try.
    for (int attempt = 0;; ++attempt) {
        auto r = dbf_->tryLock(offset, length, File::LockKind::Exclusive);
        if (!r) return r.error();
        if (*r) return {};
        if (attempt >= lockRetries_) return makeError(Err::RecordInUse, path_.filename().string());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Status Table::lockRecord(std::uint32_t recno)
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    // The whole table is already held, so a lock on a single record would add nothing.
    if (mode_ == OpenMode::Exclusive || shared_->tableLocked) return {};
    if (mode_ == OpenMode::ReadOnly) return makeError(Err::ReadOnly, path_.filename().string());
    if (recno < 1 || recno > recordCount()) return makeError(Err::RecordOutOfRange, std::to_string(recno));
    // A second request for a record already held is accepted without a new lock. The locks are not
    // counted, so one unlockRecord() ends them all.
    if (!shared_->lockedRecords.count(recno)) {
        XB_TRY(retryLock(recordLockOffset(recno), 1));
        shared_->lockedRecords.insert(recno);
    }
    // The record as it is now, after whatever the previous holder wrote.
    dropReadAhead();
    if (recno == recno_ && !eof_) XB_TRY(loadRecord(recno));
    return {};
}

Status Table::unlockRecord(std::uint32_t recno)
{
    if (!dbf_ || mode_ == OpenMode::Exclusive) return {};
    // Only locks noted as record locks are given back. Under a table lock the set is empty and the
    // range stays locked.
    if (shared_->lockedRecords.erase(recno)) return dbf_->unlock(recordLockOffset(recno), 1);
    return {};
}

Status Table::lockTable()
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    if (mode_ == OpenMode::Exclusive || shared_->tableLocked) return {};
    if (mode_ == OpenMode::ReadOnly) return makeError(Err::ReadOnly, path_.filename().string());
    // Our own record locks would be absorbed by the range lock; drop them first.
    for (auto r : shared_->lockedRecords) (void)dbf_->unlock(recordLockOffset(r), 1);
    shared_->lockedRecords.clear();
    // When the range is not granted, the record locks dropped above are not taken again.
    auto st = retryLock(kTableLockStart, kTableLockLength);
    if (!st) return makeError(Err::InUseByAnother, path_.filename().string());
    shared_->tableLocked = true;
    // Blocks read before the lock may be out of date, as other processes could still write then.
    dropReadAhead();
    return {};
}

void Table::unlockAll()
{
    if (!dbf_ || !shared_ || mode_ == OpenMode::Exclusive) return;
    for (auto r : shared_->lockedRecords) (void)dbf_->unlock(recordLockOffset(r), 1);
    shared_->lockedRecords.clear();
    if (shared_->tableLocked) (void)dbf_->unlock(kTableLockStart, kTableLockLength);
    shared_->tableLocked = false;
}

// Tells whether this open table holds the record, directly, through the table lock or by exclusive
// use. A lock held by another process is not seen.
bool Table::isRecordLocked(std::uint32_t recno) const
{
    if (mode_ == OpenMode::Exclusive) return true;
    return shared_ && (shared_->tableLocked || shared_->lockedRecords.count(recno));
}

Status Table::lockHeader()
{
    if (mode_ == OpenMode::Exclusive) return {};
    // Holds nest: an append made while the caller holds the lock keeps it held.
    if (shared_->appendHolds > 0) {
        ++shared_->appendHolds;
        return {};
    }
    XB_TRY(dbf_->lockWait(kHeaderLock, 1, File::LockKind::Exclusive));
    // Set only after the lock is granted, so a failed wait leaves no hold to be given back.
    shared_->appendHolds = 1;
    return {};
}

void Table::unlockHeader()
{
    if (mode_ == OpenMode::Exclusive || shared_->appendHolds == 0) return;
    // Only the release that matches the first hold gives up the byte in the file.
    if (--shared_->appendHolds == 0) (void)dbf_->unlock(kHeaderLock, 1);
}

Status Table::withRecordLock(const std::function<Status()> &change)
{
    // The caller holds the record already, and lockRecord() reloaded the current record when it
    // took the lock.
    if (isRecordLocked(recno_)) return change();
    // An automatic lock, held for this one change.
    XB_TRY(retryLock(recordLockOffset(recno_), 1));
    dropReadAhead();  // the record as the lock found it
    Status st = loadRecord(recno_);
    // The reload matters: the change is built on buffer_, and without it fields another process
    // wrote since the last read would be put back to their old values. The unlock below runs
    // whether the change succeeded or not.
    if (st) st = change();
    (void)dbf_->unlock(recordLockOffset(recno_), 1);
    return st;
}

// ---------------------------------------------------------------- changing

Status Table::requireOpenForWriting() const
{
    // The tests run from the most general to the most particular reason, so the message names what
    // has to be dealt with first.
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    if (!writeRefusal_.empty()) return makeError(Err::TypeMismatch, writeRefusal_);
    if (!memoProblem_.empty())
        return makeError(Err::MemoInvalid, memoProblem_ + "; nothing is written until the memo file is back");
    if (mode_ == OpenMode::ReadOnly) return makeError(Err::ReadOnly, path_.filename().string());
    return {};
}

// Record changes also need every tag kept up to date: none while the index
// file is missing or a tag cannot be evaluated (a reindex mends both).
Status Table::requireWritable() const
{
    XB_TRY(requireOpenForWriting());
    if (indexMissing_)
        return makeError(Err::CdxMissing,
                         indexPathFor(path_).string() + "; reindex the table to make a new one");
    // A tag that cannot be evaluated would miss the change and disagree with the records from then
    // on, so the change is refused before anything is written.
    for (std::size_t i = 0; i < shared_->tags.size(); ++i)
        if (!shared_->tags[i].problem.empty())
            return makeError(Err::IndexMismatch, indexPath().string() + ": tag " + cdx_->tags()[i].name +
                                                     " cannot be kept up to date (" +
                                                     shared_->tags[i].problem + "); reindex the table");
    return {};
}

// Whole-table operations rebuild the index themselves.
Status Table::requireExclusive(const char *what) const
{
    XB_TRY(requireOpenForWriting());
    if (mode_ != OpenMode::Exclusive)
        return makeError(Err::AccessDenied, std::string(what) + " needs the table opened exclusively");
    return {};
}

Status Table::writeRecord(std::uint32_t recno, const std::string &record)
{
    candidates_.clear();  // the record may come to meet the filter
    return writeRecordBytes(headerLen_ + std::uint64_t(recno - 1) * recordLen_, record.data(), record.size());
}

// Writes bytes of the record area, keeping the read-ahead in step.
Status Table::writeRecordBytes(std::uint64_t at, const char *data, std::size_t n)
{
    // The memo values a record refers to reach the file before the record does.
    if (memo_) XB_TRY(memo_->writeHeld());
    // The file is written first and the copy in memory after it, so a failed write does not leave
    // bytes in the read-ahead that the file lacks.
    XB_TRY(dbf_->writeAt(at, data, n));
    std::string &ahead = shared_->ahead;
    const std::uint64_t start = shared_->aheadStart, end = start + ahead.size();
    if (at < end && at + n > start) {
        // Only the overlap is copied: for a block over bytes 1000 to 1999 and a write of 100 bytes
        // at 1950, from is 1950 and to is 2000, so 50 bytes go to position 950.
        const std::uint64_t from = std::max(at, start), to = std::min<std::uint64_t>(at + n, end);
        std::memcpy(ahead.data() + (from - start), data + (from - at), std::size_t(to - from));
    }
    return {};
}

Status Table::replace(int field, Value value)
{
    return replace({{field, std::move(value)}});
}

Status Table::replace(std::string_view name, Value value)
{
    const int i = fieldIndex(name);
    if (i < 0) return makeError(Err::FieldNotFound, std::string(name));
    return replace({{i, std::move(value)}});
}

// Changes several fields of the current record as one step. Field numbers are checked before a
// lock is taken. Under the lock the keys of the old record are worked out, the new record is built
// in a copy, its keys are checked, and then the record and the index are written in that order.
Status Table::replace(const std::vector<Assignment> &assignments)
{
    XB_TRY(requireWritable());
    if (eof_) return makeError(Err::EndOfFile, path_.filename().string());
    std::vector<int> changed;
    for (const auto &a : assignments) {
        if (a.first < 0 || a.first >= fieldCount())
            return makeError(Err::FieldNotFound, "#" + std::to_string(a.first));
        changed.push_back(a.first);
    }
    return withRecordLock([&]() -> Status {
        std::string rec = buffer_;
        // The keys of the record as it was, before a memo is rewritten in place.
        std::vector<KeyChange> changes;
        CdxFile::Update update(cdx_.get());
        // The index update is opened before the old keys are computed and stays open until the
        // lambda returns, so reading, checking and changing the tags belong together.
        XB_TRY(update.begin());
        std::vector<int> tags;
        std::vector<std::optional<std::string>> keys;
        if (cdx_) {
            tags = affectedTags(&changed, false);
            XB_TRY(keysOf(tags, buffer_, recno_, keys));
            for (std::size_t i = 0; i < tags.size(); ++i)
                changes.push_back({tags[i], std::move(keys[i]), {}});
        }
        // Plain fields first: a value that does not fit stops the change before
        // any memo block is rewritten.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &[i, v] : assignments) {
                const FieldInfo &f = fields_[std::size_t(i)];
                // Pass 0 takes the plain fields, pass 1 the memo fields.
                if (isMemoType(f.spec.type) == (pass == 1)) XB_TRY(encode(f, v, rec, false));
            }
        if (cdx_) {
            XB_TRY(keysOf(tags, rec, recno_, keys));
            for (std::size_t i = 0; i < tags.size(); ++i) changes[i].after = std::move(keys[i]);
            // A value that breaks a candidate tag stops here, before the record is written.
            XB_TRY(checkCandidates(changes, recno_));
        }
        XB_TRY(writeRecord(recno_, rec));
        // buffer_ takes the new bytes only once they are in the file; after an earlier failure it
        // still shows the old record.
        buffer_ = std::move(rec);
        if (cdx_) XB_TRY(applyKeyChanges(changes, recno_));
        return {};
    });
}

// Writes the first eight bytes in one go: type byte, today's date and the count. The rest of the
// header is not touched. The shared count follows only after the write succeeded.
Status Table::writeHeaderCount(std::uint32_t count)
{
    unsigned char h[8];
    h[0] = version_;
    todayBytes(h + 1);
    putLe32(h + 4, count);
    XB_TRY(dbf_->writeAt(0, h, sizeof h));
    shared_->count = count;
    return {};
}

// Adds a record and lands on it. Fields that are not assigned keep their blank values, except
// auto-increment fields, which take the next number. Values are encoded before the header lock is
// taken, so the lock is not held while memo values are written; count, counters and keys are dealt
// with under it.
Status Table::append(const std::vector<Assignment> &assignments, bool deleted)
{
    XB_TRY(requireWritable());
    std::string rec = blankRecord();
    if (deleted) rec[0] = '*';
    std::vector<bool> given(fields_.size(), false);
    for (const auto &a : assignments) {
        if (a.first < 0 || a.first >= fieldCount())
            return makeError(Err::FieldNotFound, "#" + std::to_string(a.first));
        given[std::size_t(a.first)] = true;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &[i, v] : assignments) {
            const FieldInfo &f = fields_[std::size_t(i)];
            if (isMemoType(f.spec.type) == (pass == 1)) XB_TRY(encode(f, v, rec, true));
        }

    // Held from reading the count until the new count is written. Without it two processes could
    // take the same record number and overwrite each other.
    XB_TRY(lockHeader());
    struct Unlock {
        Table *t;
        ~Unlock() { t->unlockHeader(); }
    } unlock{this};
    XB_TRY(refreshCount());
    const std::uint32_t count = shared_->count;
    if (count >= kMaxRecords) return makeError(Err::DiskFull, path_.string() + ": too many records");

    // Auto-increment values, read afresh from the descriptors in shared use.
    std::vector<std::pair<int, std::uint32_t>> descriptorUpdates;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldInfo &f = fields_[i];
        if (!f.spec.autoinc) continue;
        // The number comes from descriptorOfField_ and not from the field index, because entries
        // that are not fields, such as _NullFlags, have descriptors too. The next value lies 19
        // bytes into the descriptor.
        const std::uint64_t at = 32 + 32 * std::uint64_t(descriptorOfField_[i]);
        if (mode_ != OpenMode::Exclusive) {
            unsigned char d[4];
            XB_TRY(dbf_->readAt(at + 19, d, 4));
            shared_->autoincNext[i] = le32(d);
        }
        std::uint32_t &next = shared_->autoincNext[i];
        std::int64_t value;
        if (given[i]) {
            value = static_cast<std::int32_t>(le32(rec.data() + f.offset));
            // A value given by the caller moves the counter only when it has caught up with it:
            // with next 10 and step 1, giving 15 makes next 16, while giving 5 leaves it at 10.
            if (value >= std::int64_t(next)) next = static_cast<std::uint32_t>(value + f.spec.autoincStep);
        } else {
            value = next;
            putLe32(rec.data() + f.offset, next);
            next += f.spec.autoincStep;
        }
        descriptorUpdates.emplace_back(static_cast<int>(at + 19), next);
    }
    // The keys, checked against candidate tags before anything is written.
    std::vector<KeyChange> changes;
    CdxFile::Update update(cdx_.get());
    XB_TRY(update.begin());
    if (cdx_) {
        std::vector<int> tags(cdx_->tags().size());
        for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<int>(i);
        std::vector<std::optional<std::string>> keys;
        // The keys are made for record count + 1, the number the record is about to get.
        XB_TRY(keysOf(tags, rec, count + 1, keys));
        for (std::size_t i = 0; i < tags.size(); ++i) changes.push_back({tags[i], {}, std::move(keys[i])});
        XB_TRY(checkCandidates(changes, count + 1));
    }
    // The record and the end marker, then the header that counts it.
    std::string tail = rec;
    tail.push_back(0x1A);
    // The record goes over the old end mark and brings a new one behind it. Until the header count
    // is raised below, readers take these bytes for something past the table's end, so a stop in
    // between does not show a half-made record.
    XB_TRY(writeRecordBytes(headerLen_ + std::uint64_t(count) * recordLen_, tail.data(), tail.size()));
    for (const auto &[at, next] : descriptorUpdates) {
        unsigned char d[4];
        putLe32(d, next);
        XB_TRY(dbf_->writeAt(std::uint64_t(at), d, 4));
    }
    XB_TRY(writeHeaderCount(count + 1));
    buffer_ = std::move(rec);
    recno_ = count + 1;
    bof_ = eof_ = false;
    // The new record was not reached through the order, so the next ordered step has to find its
    // place again.
    cursor_.index = -1;
    if (cdx_) {
        XB_TRY(applyKeyChanges(changes, recno_));
        cdx_->noteRecords(recno_);
    }
    return syncRelations();
}

Status Table::markDeleted()
{
    return setDeletedFlag(true);
}
Status Table::recall()
{
    return setDeletedFlag(false);
}

// Deleting only sets the flag byte; the record stays until pack() drops it. Nothing is written
// when the flag is already as wanted.
Status Table::setDeletedFlag(bool deleted)
{
    XB_TRY(requireWritable());
    if (eof_) return makeError(Err::EndOfFile, path_.filename().string());
    return withRecordLock([&]() -> Status {
        std::string rec = buffer_;
        rec[0] = deleted ? '*' : ' ';
        if (rec == buffer_) return {};
        // Keys change only for tags that look at DELETED() (or anything but fields).
        std::vector<KeyChange> changes;
        CdxFile::Update update(cdx_.get());
        XB_TRY(update.begin());
        if (cdx_) {
            const std::vector<int> tags = affectedTags(nullptr, true);
            std::vector<std::optional<std::string>> before, after;
            // Keys before and after are both made from full records in memory, the second
            // differing only in its first byte.
            XB_TRY(keysOf(tags, buffer_, recno_, before));
            XB_TRY(keysOf(tags, rec, recno_, after));
            for (std::size_t i = 0; i < tags.size(); ++i)
                changes.push_back({tags[i], std::move(before[i]), std::move(after[i])});
            XB_TRY(checkCandidates(changes, recno_));
        }
        // One byte is enough, and it leaves the field bytes in the file alone.
        XB_TRY(writeRecordBytes(headerLen_ + std::uint64_t(recno_ - 1) * recordLen_, rec.data(), 1));
        buffer_ = std::move(rec);
        if (cdx_) XB_TRY(applyKeyChanges(changes, recno_));
        return {};
    });
}

Status Table::zap()
{
    XB_TRY(requireExclusive("zap"));
    // Count first: from then on the old records are gone whatever happens next.
    XB_TRY(writeHeaderCount(0));
    // Exclusive use does not drop the block in goTop(), so the old records have to be thrown out
    // here.
    shared_->ahead.clear();
    XB_TRY(dbf_->truncate(headerLen_));
    const char eofMark = 0x1A;
    XB_TRY(dbf_->writeAt(headerLen_, &eofMark, 1));
    if (memo_) XB_TRY(memo_->reset());
    // The tags are built again from their definitions over the empty table, after the records and
    // memo values are gone.
    if (cdx_) XB_TRY(resetIndex(tagDefs()));
    return goTop();
}

Status Table::pack()
{
    XB_TRY(requireExclusive("pack"));
    // The fields are handed on unchanged, so rewrite() takes the path that copies records byte for
    // byte.
    return rewrite(fieldSpecs(), true, tagDefs());
}

Status Table::addField(FieldSpec spec)
{
    auto specs = fieldSpecs();
    specs.push_back(std::move(spec));
    return changeStructure(std::move(specs));
}

// The new spec may change type and width. rewrite() matches old and new fields by name, so values
// are carried over only when the name stays the same.
Status Table::alterField(std::string_view name, FieldSpec spec)
{
    const int i = fieldIndex(name);
    if (i < 0) return makeError(Err::FieldNotFound, std::string(name));
    auto specs = fieldSpecs();
    specs[std::size_t(i)] = std::move(spec);
    return changeStructure(std::move(specs));
}

Status Table::changeStructure(std::vector<FieldSpec> fields)
{
    XB_TRY(requireExclusive("changing the structure"));
    // Deleted records are kept and stay marked as deleted, unlike in pack().
    return rewrite(std::move(fields), false, tagDefs());
}

// Writes the table anew into staging files and renames them into place.
Result<bool> Table::packChangesNothing()
{
    // Answers whether pack() would produce the same files. Anything that is not exactly as a
    // rewrite would leave it gives false, which costs at most a needless rewrite.
    XB_TRY(refreshCount());
    const std::uint32_t count = shared_->count;
    // A header that counts records the file does not hold is mended by the rewrite.
    unsigned char stored[4];
    XB_TRY(dbf_->readAt(4, stored, 4));
    if (le32(stored) != count) return false;
    auto size = dbf_->size();
    if (!size) return size.error();
    const std::uint64_t data = headerLen_ + std::uint64_t(count) * recordLen_;
    // The file has to end right after the last record or one byte later, and that byte has to be
    // the end mark.
    if (*size != data && *size != data + 1) return false;
    if (*size == data + 1) {
        char mark = 0;
        XB_TRY(dbf_->readAt(data, &mark, 1));
        if (mark != 0x1A) return false;
    }
    std::vector<std::uint32_t> refs;
    std::vector<const FieldInfo *> memos;
    for (const auto &f : fields_)
        if (isMemoType(f.spec.type)) memos.push_back(&f);
    std::string chunk, rec;
    // About a megabyte at a time: 5,242 records of 200 bytes. A record is at least one chunk by
    // itself.
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, (1u << 20) / recordLen_);
    for (std::uint32_t first = 1; first <= count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, count - first + 1);
        chunk.resize(std::size_t(n) * recordLen_);
        XB_TRY(dbf_->readAt(headerLen_ + std::uint64_t(first - 1) * recordLen_, chunk.data(), chunk.size()));
        for (std::uint32_t i = 0; i < n; ++i) {
            const char flag = chunk[std::size_t(i) * recordLen_];
            if (flag != ' ') return false;  // deleted, or not a record as pack writes it
            if (memos.empty()) continue;
            rec.assign(chunk, std::size_t(i) * recordLen_, recordLen_);
            for (const FieldInfo *f : memos) {
                if (f->nullBit >= 0 && getBit(rec, nullFlagsOffset_, f->nullBit)) continue;
                // Each reference is collected, repeated ones too, as the comparison below counts
                // on it.
                if (const std::uint32_t b = memoBlockOf(*f, rec)) refs.push_back(b);
            }
        }
    }
    if (!memo_) return memos.empty();
    auto starts = memo_->valueStarts();
    if (!starts) return starts.error();
    if (!*starts) return false;
    std::sort(refs.begin(), refs.end());
    // Equal lists mean that each stored value is referred to exactly once and none is left over.
    // The starts come in rising order from the walk through the memo file; the references had to
    // be sorted for this. A block used twice makes refs longer and gives false.
    return refs == **starts;
}

// Builds a complete new table under temporary names, then moves it over the old one in two rounds
// of renames. Until the staged table gets its ready name a failure removes the staging files and
// leaves the old table as it was; after that a failure is finished by a later open. At the end
// this object takes over the new table's handle and layout.
Status Table::rewrite(std::vector<FieldSpec> newFields, bool dropDeleted, const std::vector<TagDef> &tags)
{
    // Another object would go on using the old files and the old field list, so the rewrite is
    // refused as long as one exists.
    if (shared_.use_count() > 1)
        return makeError(Err::FileInUse, path_.filename().string() + " is open under another alias");
    const fs::path tmpDbf = stagePath(path_, "~rwtmp", 'd');
    XB_TRY(recoverRewrite(path_));  // stale staging files of an earlier crash

    // The same fields (pack, reindex): the header goes over as it is, type byte,
    // descriptors with their flags and letter case, backlink and all, with no
    // records and no index yet; so does the memo file's header. A structure
    // change keeps the type byte and each carried-over field's descriptor as
    // far as the new fields allow.
    const bool sameLayout = !fields_.empty() && newFields == fieldSpecs();
    const fs::path tmpFpt = memoPathFor(tmpDbf);
    const fs::path tmpDbt = memoPathFor(tmpDbf, 0x83);
    const fs::path tmpCdx = indexPathFor(tmpDbf);
    auto cleanup = [&]() {
        removeQuietly(tmpDbf);
        removeQuietly(tmpFpt);
        removeQuietly(tmpDbt);
        removeQuietly(tmpCdx);
    };
    Status made;
    if (sameLayout) {
        std::string h(headerLen_, '\0');
        made = dbf_->readAt(0, h.data(), h.size());
        if (made) {
            auto *p = reinterpret_cast<unsigned char *>(h.data());
            todayBytes(p + 1);
            // The copied header describes a table without records or index: the count is 0 and the
            // index bit is off until createTags() has built the tags again.
            putLe32(p + 4, 0);
            p[28] = static_cast<unsigned char>(p[28] & ~0x01);
            h.push_back(0x1A);
            made = writeFileAtomically(tmpDbf, h);
        }
        if (made && memo_) made = memo_->createLike(memoPathFor(tmpDbf, version_));
    } else {
        CreateOptions opts;
        opts.codePage = codePage_;
        opts.memoBlockSize = memoBlockSize();
        opts.overwrite = true;
        opts.version = version_;
        // Through these create() keeps the flags and the spelling of the names for fields that
        // carry over.
        opts.keep = fields_;
        made = create(tmpDbf, newFields, opts);
    }
    if (!made) {
        cleanup();
        return made;
    }
    auto opened = open(tmpDbf, OpenMode::Exclusive);
    if (!opened) {
        cleanup();
        return opened.error();
    }
    std::unique_ptr<Table> nt = std::move(*opened);
    nt->deletedHidden_ = false;
    if (nt->memo_) nt->memo_->setBuffered(true);  // nobody reads the copy before it is whole

    // Which old field feeds each new one.
    std::vector<std::pair<int, int>> map;  // new index, old index
    for (int i = 0; i < nt->fieldCount(); ++i) {
        // Fields are matched by name. A new field without an old one is left out of the map and
        // gets its blank value in each record.
        const int old = fieldIndex(nt->field(i).spec.name);
        if (old >= 0) map.emplace_back(i, old);
    }

    Status st = refreshCount();
    const std::uint32_t count = shared_->count;
    if (sameLayout) {
        // The same fields: records are copied as they are, with their memo
        // values moved into the new memo file (dropping what nothing refers to).
        std::string batch;
        std::uint32_t written = 0;
        const std::uint64_t base = nt->headerLen_;
        // The batch holds whole records only, so its size divided by the record length is the
        // number written, which in turn gives the place of the next batch.
        auto flushBatch = [&]() -> Status {
            if (batch.empty()) return {};
            XB_TRY(nt->dbf_->writeAt(base + std::uint64_t(written) * recordLen_, batch.data(), batch.size()));
            written += static_cast<std::uint32_t>(batch.size() / recordLen_);
            batch.clear();
            return {};
        };
        for (std::uint32_t r = 1; st && r <= count; ++r) {
            st = loadRecord(r);
            if (!st) break;
            if (dropDeleted && buffer_[0] == '*') continue;
            std::string rec = buffer_;
            for (const auto &f : fields_) {
                if (!isMemoType(f.spec.type)) continue;
                if (f.nullBit >= 0 && getBit(rec, nullFlagsOffset_, f.nullBit)) continue;
                const std::uint32_t block = memoBlockOf(f, rec);
                if (!block) continue;
                std::uint32_t type = MemoFile::kTypeText;
                auto data = memo_->read(block, &type);
                if (!data) {
                    st = data.error();
                    break;
                }
                // The old block is passed as 0, so the value is appended to the new file, and the
                // number it gets there replaces the old one in the copied record.
                auto nb = nt->memo_->write(0, *data, type);
                if (!nb) {
                    st = nb.error();
                    break;
                }
                setMemoBlock(f, rec, *nb);
            }
            batch += rec;
            if (st && batch.size() >= (1u << 20)) st = flushBatch();
        }
        if (st) st = flushBatch();
        if (st) {
            const char eofMark = 0x1A;
            st = nt->dbf_->writeAt(base + std::uint64_t(written) * recordLen_, &eofMark, 1);
        }
        // The count is written after the records and the end mark, as batches go straight to the
        // file without append().
        if (st) st = nt->writeHeaderCount(written);
    } else {
        for (std::uint32_t r = 1; st && r <= count; ++r) {
            st = loadRecord(r);
            if (!st) break;
            const bool del = buffer_[0] == '*';
            if (dropDeleted && del) continue;
            std::vector<Assignment> values;
            for (const auto &[ni, oi] : map) {
                // The layouts differ, so each value is decoded by the old field, converted to the
                // new one and stored by append(), which also builds the null flags and the memo
                // values of the new table.
                auto v = decode(fields_[std::size_t(oi)], buffer_);
                if (!v) {
                    st = v.error();
                    break;
                }
                values.emplace_back(ni, convertValue(*v, nt->field(ni).spec));
            }
            if (st) st = nt->append(values, del);
        }
    }
    // The tags, built afresh over the new records.
    if (st && !tags.empty()) st = nt->createTags(tags);
    // The staged files are forced to disk before any of them gets its ready name, since that name
    // vouches for complete contents.
    if (st) st = nt->sync();
    if (!st) {
        // The new table goes first, so that its files are closed when they are removed.
        nt.reset();
        cleanup();
        (void)goTop();
        return st;
    }

    // Staged: memo file and index to their ready names, then the table (which
    // marks the set complete); then each into place, the table last.
    const bool newMemo = nt->hasMemo();
    const bool newIndex = nt->hasIndex();
    const bool dbtMemo = memoFormatFor(nt->version_) != MemoFile::Format::Fpt;
    const fs::path tmpMemo = dbtMemo ? tmpDbt : tmpFpt;
    const fs::path readyDbf = stagePath(path_, "~rw", 'd');
    const fs::path readyFpt = stagePath(path_, "~rw", dbtMemo ? 'b' : 'm');
    const fs::path readyCdx = stagePath(path_, "~rw", 'x');
    const fs::path finalFpt = memoPathFor(path_, nt->version_);
    const fs::path finalCdx = indexPathFor(path_);
    const fs::path oldMemoPath = memo_ ? memo_->path() : fs::path();
    if (nt->cdx_) st = nt->cdx_->flush();
    // Index and memo file are closed before they are renamed and are opened again under their
    // final names. The table's handle stays open, as it is taken over below.
    nt->cdx_.reset();
    nt->memo_.reset();
    if (st && newMemo) st = renameFile(tmpMemo, readyFpt);
    if (st && newIndex) st = renameFile(tmpCdx, readyCdx);
    if (st) st = renameFile(tmpDbf, readyDbf);
    // The old table has not been touched yet, so everything staged is removed and the old files
    // stay in use.
    if (!st) {
        nt.reset();
        cleanup();
        removeQuietly(readyDbf);
        removeQuietly(readyFpt);
        removeQuietly(readyCdx);
        (void)goTop();
        return st;
    }
    const bool oldMemo = hasMemo();
    const bool oldIndex = cdx_ != nullptr || existsQuietly(finalCdx);
    cdx_.reset();
    // The same order as in recoverRewrite(): memo, index, table. While the ready table exists, a
    // later open for writing can repeat what is left.
    if (newMemo) st = renameFile(readyFpt, finalFpt);
    if (st && newIndex) st = renameFile(readyCdx, finalCdx);
    if (st) st = renameFile(readyDbf, path_);
    if (!st) return st;  // the next open finishes it
    // A structure change may turn a .dbt into a .fpt or drop the last memo field; the old memo
    // file then has no table that refers to it.
    if (oldMemo && (!newMemo || oldMemoPath != finalFpt)) removeQuietly(oldMemoPath);
    if (oldIndex && !newIndex) removeQuietly(finalCdx);

    // Take over the new files; the old descriptors (and their locks) go.
    std::shared_ptr<MemoFile> memo;
    if (newMemo) {
        auto m = MemoFile::open(finalFpt, true, false, memoFormatFor(nt->version_));
        if (!m) return m.error();
        memo = std::move(*m);
        memo->setBuffered(true);  // exclusive use, as the rewrite needs
    }
    // Taking over the handle takes over its exclusive marker lock too, so the table is held
    // without a gap.
    dbf_ = std::move(nt->dbf_);
    memo_ = std::move(memo);
    memoSlots_.clear();  // a new memo file may sit where the old one was
    shared_ = std::move(nt->shared_);
    version_ = nt->version_;
    flags_ = nt->flags_;
    codePage_ = nt->codePage_;
    textCodePage_ = nt->textCodePage_;
    nameCodePage_ = nt->nameCodePage_;
    codePageSource_ = nt->codePageSource_;
    headerLen_ = nt->headerLen_;
    recordLen_ = nt->recordLen_;
    fields_ = std::move(nt->fields_);
    nullFlagsOffset_ = nt->nullFlagsOffset_;
    nullFlagsLength_ = nt->nullFlagsLength_;
    nullFlagsDescriptor_ = nt->nullFlagsDescriptor_;
    descriptorOfField_ = std::move(nt->descriptorOfField_);
    // What shared_ knows about tags belongs to the staged index object that was closed above.
    shared_->tags.clear();
    if (newIndex) XB_TRY(openIndex(finalCdx));
    const std::string keepOrder = orderName_;
    order_ = -1;
    // The order is looked up by name because tag numbers may have changed. When the tag is gone
    // the table goes on in record order.
    if (!keepOrder.empty() && cdx_ && cdx_->findTag(keepOrder) >= 0)
        XB_TRY(setOrder(keepOrder, orderDescending_));
    return goTop();
}

// Unlike close(), which drops errors, this reports the first failure in writing back the index,
// the table or the memo file, and stops there.
Status Table::sync()
{
    if (!dbf_) return {};
    if (cdx_) XB_TRY(cdx_->flush());
    if (mode_ != OpenMode::ReadOnly) XB_TRY(dbf_->sync());
    if (memo_ && mode_ != OpenMode::ReadOnly) XB_TRY(memo_->sync());
    return {};
}

// ---------------------------------------------------------------- copying

Status Table::appendFrom(Table &src, const std::vector<std::string> &fieldNames)
{
    XB_TRY(requireWritable());
    std::vector<std::pair<int, int>> map;  // this index, src index
    for (int i = 0; i < fieldCount(); ++i) {
        const std::string &name = fields_[std::size_t(i)].spec.name;
        if (!fieldNames.empty()) {
            bool listed = false;
            for (const auto &n : fieldNames) listed |= iequals(n, name);
            if (!listed) continue;
        }
        const int s = src.fieldIndex(name);
        // A listed field the source does not have is passed over and stays blank here; one this
        // table does not have is an error, tested next.
        if (s >= 0) map.emplace_back(i, s);
    }
    for (const auto &n : fieldNames)
        if (fieldIndex(n) < 0) return makeError(Err::FieldNotFound, n);
    // The source is walked with its own order, filter and deleted setting, so only its visible
    // records arrive. Its position is noted here and restored after a complete pass.
    const std::uint32_t savedRecno = src.recno();
    const bool savedEof = src.eof();
    XB_TRY(src.goTop());
    while (!src.eof()) {
        std::vector<Assignment> values;
        for (const auto &[ti, si] : map) {
            auto v = src.get(si);
            if (!v) return v.error();
            values.emplace_back(ti, convertValue(*v, fields_[std::size_t(ti)].spec));
        }
        // The deleted mark travels with the record.
        XB_TRY(append(values, src.deleted()));
        XB_TRY(src.skip(1));
    }
    if (!savedEof && savedRecno >= 1 && savedRecno <= src.recordCount()) return src.go(savedRecno);
    return {};
}

Status Table::copyTo(const fs::path &dest, const std::vector<std::string> &fieldNames,
                     const CreateOptions &options)
{
    std::vector<FieldSpec> specs;
    if (fieldNames.empty()) {
        specs = fieldSpecs();
    } else {
        const auto all = fieldSpecs();
        for (const auto &n : fieldNames) {
            const int i = fieldIndex(n);
            if (i < 0) return makeError(Err::FieldNotFound, n);
            specs.push_back(all[std::size_t(i)]);
        }
    }
    CreateOptions opts = options;
    // Code page and memo block size follow this table whatever the options say, since the texts
    // are copied without translation.
    opts.codePage = codePage_;
    if (hasMemo()) opts.memoBlockSize = memoBlockSize();
    XB_TRY(create(dest, specs, opts));
    auto out = open(dest, OpenMode::Exclusive);
    if (!out) return out.error();
    // Goes through the cursor of this table, so the copy holds the visible records in the current
    // order.
    XB_TRY((*out)->appendFrom(*this, fieldNames));
    return (*out)->sync();
}

// ---------------------------------------------------------------- verify

std::vector<std::string> Table::verify()
{
    // Reads the file directly, past buffer_ and the read-ahead, and collects complaints instead of
    // stopping at the first. The position of the table is not moved by the loop.
    std::vector<std::string> problems;
    if (!dbf_) return {"table is closed"};
    if (!memoProblem_.empty()) problems.push_back(memoProblem_ + ": memo values read as null");
    if (!nullFlagsProblem_.empty())
        problems.push_back(nullFlagsProblem_ + "; the fields they do not cover read as not null");
    unsigned char h[8];
    if (!dbf_->readAt(0, h, sizeof h)) return {"cannot read the header"};
    const std::uint32_t headerCount = le32(h + 4);
    auto size = dbf_->size();
    if (!size) return {size.error().text()};
    const std::uint64_t avail = *size > headerLen_ ? (*size - headerLen_) / recordLen_ : 0;
    if (headerCount > avail)
        problems.push_back("header counts " + std::to_string(headerCount) + " records but the file holds " +
                           std::to_string(avail));
    std::uint32_t nextFree = 0;
    if (memo_) {
        auto nf = memo_->nextFree();
        if (!nf)
            problems.push_back(nf.error().text());
        else
            nextFree = *nf;
    }
    // Records the file does not hold were reported above as one problem; checking them one by one
    // would only repeat it.
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(headerCount, avail));
    std::string rec(recordLen_, '\0');
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!dbf_->readAt(headerLen_ + std::uint64_t(r - 1) * recordLen_, rec.data(), rec.size())) {
            problems.push_back("record " + std::to_string(r) + " cannot be read");
            break;
        }
        const std::string where = "record " + std::to_string(r);
        if (rec[0] != ' ' && rec[0] != '*')
            problems.push_back(where + ": delete flag is neither blank nor '*'");
        for (const auto &f : fields_) {
            // The bytes of a null field are filler, so they are not judged.
            if (f.nullBit >= 0 && getBit(rec, nullFlagsOffset_, f.nullBit)) continue;
            const char *p = rec.data() + f.offset;
            switch (f.spec.type) {
                case FieldType::Numeric:
                case FieldType::Float: {
                    double d;
                    // Blank fields and the asterisks of an overflow pass, as parseNumber() accepts
                    // both.
                    if (!parseNumber(std::string_view(p, std::size_t(f.spec.length)), d))
                        problems.push_back(where + ", field " + f.spec.name + ": not a number");
                    break;
                }
                case FieldType::Date: {
                    Date d;
                    if (!Date::fromDtos(std::string_view(p, 8), d))
                        problems.push_back(where + ", field " + f.spec.name + ": not a date");
                    break;
                }
                case FieldType::Memo:
                case FieldType::General:
                case FieldType::Picture:
                case FieldType::Blob: {
                    const std::uint32_t b = memoBlockOf(f, rec);
                    if (!b || !memo_) break;
                    // Two tests in turn: the value has to lie inside the file, and its block
                    // before the next free one. A value past that pointer could be overwritten by
                    // a later append. The second test is left out when the pointer could not be
                    // read and nextFree is 0.
                    if (auto st = memo_->check(b); !st)
                        problems.push_back(where + ", field " + f.spec.name + ": " + st.error().text());
                    else if (nextFree && b >= nextFree)
                        problems.push_back(where + ", field " + f.spec.name + ": memo block " +
                                           std::to_string(b) + " lies past the memo file's next free block");
                    break;
                }
                default:
                    break;
            }
        }
    }
    verifyIndex(problems);
    return problems;
}

}  // namespace xbase
