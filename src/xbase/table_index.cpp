// The table's structural index: tags, keys kept up to date, order, seek,
// locate, relations and aggregates.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "xbase/ascii.h"
#include "xbase/convert.h"
#include "xbase/keysort.h"
#include "xbase/table.h"
#include "xbase/table_private.h"

namespace xbase {

namespace fs = std::filesystem;

namespace {

// Swaps a record into the table's buffer for evaluating an expression on it.
struct RecordSwap {
    std::string &buffer;
    std::uint32_t &recno;
    bool &eof;
    std::string savedBuffer;
    std::uint32_t savedRecno;
    bool savedEof;
    // record is taken by value: it may be the buffer itself.
    RecordSwap(std::string &b, std::uint32_t &r, bool &e, std::string record, std::uint32_t newRecno)
        : buffer(b), recno(r), eof(e), savedBuffer(std::move(b)), savedRecno(r), savedEof(e)
    {
        buffer = std::move(record);
        recno = newRecno;
        eof = false;
    }
    ~RecordSwap()
    {
        buffer = std::move(savedBuffer);
        recno = savedRecno;
        eof = savedEof;
    }
};

// Memory the keys of a tag build may hold before they go to a scratch file.
constexpr std::size_t kSortBudget = std::size_t(96) << 20;

// A key without its trailing padding, eight bytes at a time: keys of long
// text fields are mostly padding.
std::string_view withoutPadding(std::string_view key, char pad)
{
    std::uint64_t padWord;
    std::memset(&padWord, static_cast<unsigned char>(pad), sizeof padWord);
    std::size_t end = key.size();
    while (end >= 8) {
        std::uint64_t w;
        std::memcpy(&w, key.data() + end - 8, 8);
        if (w != padWord) break;
        end -= 8;
    }
    while (end > 0 && key[end - 1] == pad) --end;
    return key.substr(0, end);
}

bool startsWith(const std::string &key, const std::string &prefix)
{
    return key.size() >= prefix.size() && std::memcmp(key.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

fs::path Table::indexPath() const
{
    return cdx_ ? cdx_->path() : indexPathFor(path_);
}

Status Table::openIndex(const fs::path &path)
{
    auto c = CdxFile::open(path, mode_ != OpenMode::ReadOnly, mode_ != OpenMode::Exclusive);
    if (!c) return c.error();
    cdx_ = std::move(*c);
    XB_TRY(compileTags());
    // Tags left behind by a program that stopped before writing them (a crash
    // in exclusive use keeps them in memory) are never read as if whole: the
    // count is compared under the index's lock, where no writer is half done.
    XB_TRY(cdx_->beginRead());
    Status counted = refreshCount();
    const bool stale = counted && cdx_->staleFor(shared_->count);
    cdx_->endRead();
    XB_TRY(counted);
    if (!stale) {
        // In step: the count the next flush records starts from the table's
        // (an index without our mark has none of its own).
        cdx_->noteRecords(shared_->count);
        return {};
    }
    if (mode_ == OpenMode::Exclusive && unusableTags().empty() && resetIndex(tagDefs())) return {};
    // Not ours to rebuild here (read-only or shared use): every tag says so.
    for (auto &rt : shared_->tags)
        if (rt.problem.empty())
            rt.problem =
                "the index is not in step with the table: a program stopped before writing its changes";
    return {};
}

Result<Table::TagRuntime> Table::compileTag(const std::string &keyExpr, const std::string &forExpr)
{
    TagRuntime rt;
    // A key may name the table by its own alias (TEST1->FIRST in test1.dbf); any other alias is not ours.
    const AliasResolver own = [this](std::string_view alias) -> Table * {
        return isOwnAlias(alias) ? this : nullptr;
    };
    auto key = Expr::parse(keyExpr, *this, own);
    if (!key) return key.error();
    rt.key = std::move(*key);
    if (!forExpr.empty()) {
        auto cond = Expr::parse(forExpr, *this, own);
        if (!cond) return cond.error();
        rt.forCond = std::move(*cond);
        rt.hasFor = true;
    }
    // A bare integer field gets the 4-byte integer key.
    const int fi = fieldIndexInExpression(keyExpr);
    rt.bareInteger = fi >= 0 && fields_[std::size_t(fi)].spec.type == FieldType::Integer;
    // The key's type and length: the expression on a blank record.
    auto sample = evalOn(rt.key, blankRecord(), 1);
    if (!sample) return sample.error();
    bool readsNullable = false;
    for (int f : rt.key.fieldsRead()) readsNullable |= fields_[std::size_t(f)].spec.nullable;
    Value widest = *sample;
    if (sample->kind() == Value::Kind::Text || sample->kind() == Value::Kind::Bytes) {
        // A key that trims its fields varies in length: it takes the length of the
        // widest value, the expression on a record whose texts fill their fields.
        std::string filled = blankRecord();
        for (const auto &f : fields_) {
            if (f.spec.type != FieldType::Character && f.spec.type != FieldType::Varchar) continue;
            std::memset(filled.data() + f.offset, 'X', std::size_t(f.spec.length));
            if (f.varBit >= 0) {
                auto &c = reinterpret_cast<unsigned char &>(
                    filled[nullFlagsOffset_ + std::uint32_t(f.varBit >> 3)]);
                c = static_cast<unsigned char>(c & ~(1u << (f.varBit & 7)));
            }
        }
        auto full = evalOn(rt.key, filled, 1);
        if (full && (full->kind() == Value::Kind::Text || full->kind() == Value::Kind::Bytes) &&
            full->str().size() > sample->str().size())
            widest = Value::text(std::string(std::min<std::size_t>(full->str().size(), 240), ' '));
    }
    auto spec = keySpecFor(widest, rt.bareInteger, readsNullable);
    if (!spec) return spec.error();
    rt.spec = *spec;
    return rt;
}

bool Table::isOwnAlias(std::string_view alias) const
{
    const std::string stem = path_.stem().string();
    if (alias.size() != stem.size()) return false;
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(alias[i])) !=
            std::toupper(static_cast<unsigned char>(stem[i])))
            return false;
    return true;
}

// A tag this engine cannot keep up to date does not keep the table from
// opening: it is marked with the reason, reads refuse it as an order, and
// changes wait for a reindex.
Status Table::compileTags()
{
    shared_->tags.clear();
    if (!cdx_) return {};
    for (std::size_t i = 0; i < cdx_->tags().size(); ++i) {
        const auto &t = cdx_->tags()[i];
        if (!t.problem.empty()) {
            TagRuntime bad;
            bad.problem = t.problem;
            shared_->tags.push_back(std::move(bad));
            continue;
        }
        auto rt = compileTag(t.keyExpr, t.forExpr);
        if (!rt) {
            TagRuntime bad;
            bad.problem = "\"" + t.keyExpr + "\": " + rt.error().message;
            shared_->tags.push_back(std::move(bad));
            continue;
        }
        // A tag over a nullable field written without the null byte (by other
        // tools) is read as it is, and the other way round.
        if (rt->spec.nullable && rt->spec.length == t.keyLength + 1) {
            rt->spec.nullable = false;
            rt->spec.length -= 1;
        } else if (!rt->spec.nullable && rt->spec.length + 1 == t.keyLength && t.keyLength > 1) {
            rt->spec.nullable = true;
            rt->spec.length += 1;
        }
        // Text keys of varying length (trimmed fields) take the length the tag was built with.
        if (rt->spec.type == KeyType::Character) rt->spec.length = t.keyLength;
        if (rt->spec.length != t.keyLength)
            rt->problem = "key length " + std::to_string(t.keyLength) + ", its expression gives " +
                          std::to_string(rt->spec.length);
        cdx_->setPad(static_cast<int>(i), rt->spec.pad());
        shared_->tags.push_back(std::move(*rt));
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> Table::unusableTags() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!cdx_ || !shared_) return out;
    for (std::size_t i = 0; i < shared_->tags.size() && i < cdx_->tags().size(); ++i)
        if (!shared_->tags[i].problem.empty())
            out.emplace_back(cdx_->tags()[i].name, shared_->tags[i].problem);
    return out;
}

Result<Value> Table::evalOn(const Expr &e, const std::string &record, std::uint32_t recno)
{
    RecordSwap swap(buffer_, recno_, eof_, record, recno);
    return e.eval(*this);
}

Result<std::optional<std::string>> Table::keyOf(int tag, const std::string &record, std::uint32_t recno)
{
    std::vector<std::optional<std::string>> keys;
    XB_TRY(keysOf({tag}, record, recno, keys));
    return std::move(keys.front());
}

// The keys of several tags for one record, evaluated with the record swapped in once.
Status Table::keysOf(const std::vector<int> &tags, const std::string &record, std::uint32_t recno,
                     std::vector<std::optional<std::string>> &out)
{
    out.assign(tags.size(), std::nullopt);
    RecordSwap swap(buffer_, recno_, eof_, record, recno);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        auto k = currentKey(shared_->tags.at(std::size_t(tags[i])));
        if (!k) return k.error();
        out[i] = std::move(*k);
    }
    return {};
}

// The key of the record in the buffer, or nothing when the FOR condition excludes it.
Result<std::optional<std::string>> Table::currentKey(const TagRuntime &rt)
{
    if (rt.hasFor) {
        auto ok = rt.forCond.test(*this);
        if (!ok) return ok.error();
        if (!*ok) return std::optional<std::string>();
    }
    auto v = rt.key.eval(*this);
    if (!v) return v.error();
    auto k = makeKey(rt.spec, *v);
    if (!k) return k.error();
    return std::optional<std::string>(std::move(*k));
}

std::vector<int> Table::affectedTags(const std::vector<int> *changedFields, bool deletedChanged) const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < shared_->tags.size(); ++i) {
        const TagRuntime &rt = shared_->tags[i];
        const bool onlyFields =
            rt.key.dependsOnlyOnFields() && (!rt.hasFor || rt.forCond.dependsOnlyOnFields());
        bool hit = !onlyFields;
        if (!hit && !deletedChanged) {
            if (!changedFields) {
                hit = true;
            } else {
                for (int f : *changedFields) {
                    const auto &a = rt.key.fieldsRead();
                    hit |= std::find(a.begin(), a.end(), f) != a.end();
                    if (rt.hasFor) {
                        const auto &b = rt.forCond.fieldsRead();
                        hit |= std::find(b.begin(), b.end(), f) != b.end();
                    }
                }
            }
        }
        if (hit) out.push_back(static_cast<int>(i));
    }
    return out;
}

Status Table::checkCandidates(const std::vector<KeyChange> &changes, std::uint32_t recno)
{
    for (const auto &ch : changes) {
        if (!ch.after || ch.after == ch.before) continue;
        if (!cdx_->tags()[std::size_t(ch.tag)].candidate()) continue;
        auto holder = cdx_->findKey(ch.tag, *ch.after);
        if (!holder) return holder.error();
        if (*holder && *holder != recno)
            return makeError(Err::UniqueViolated, "tag " + cdx_->tags()[std::size_t(ch.tag)].name);
    }
    return {};
}

Status Table::applyKeyChanges(const std::vector<KeyChange> &changes, std::uint32_t recno)
{
    for (const auto &ch : changes) {
        if (ch.before == ch.after) continue;
        if (ch.before) {
            auto r = cdx_->remove(ch.tag, *ch.before, recno);
            if (!r) return r.error();
            // A unique tag held this key for this record: another record with the
            // same key takes its place.
            if (*r && cdx_->tags()[std::size_t(ch.tag)].unique())
                XB_TRY(refillUniqueKey(ch.tag, *ch.before, recno));
        }
        if (ch.after) XB_TRY(cdx_->insert(ch.tag, *ch.after, recno));
    }
    cursor_.index = -1;
    return {};
}

Status Table::refillUniqueKey(int tag, const std::string &key, std::uint32_t except)
{
    std::string rec(recordLen_, '\0');
    for (std::uint32_t r = 1; r <= shared_->count; ++r) {
        if (r == except) continue;
        XB_TRY(dbf_->readAt(headerLen_ + std::uint64_t(r - 1) * recordLen_, rec.data(), recordLen_));
        auto k = keyOf(tag, rec, r);
        if (!k) return k.error();
        if (*k && **k == key) return cdx_->insert(tag, key, r);
    }
    return {};
}

std::vector<TagDef> Table::tagDefs() const
{
    std::vector<TagDef> out;
    if (!cdx_) return out;
    for (const auto &t : cdx_->tags()) {
        TagDef d;
        d.name = t.name;
        d.keyExpr = t.keyExpr;
        d.forExpr = t.forExpr;
        d.descending = t.descending;
        d.candidate = t.candidate();
        d.unique = t.unique();
        out.push_back(std::move(d));
    }
    return out;
}

Status Table::createTag(const TagDef &def)
{
    return createTags({def});
}

// Builds tags in one pass over the records.
Status Table::createTags(const std::vector<TagDef> &defs)
{
    XB_TRY(requireExclusive("creating an index tag"));
    std::vector<TagRuntime> rts;
    for (std::size_t d = 0; d < defs.size(); ++d) {
        const TagDef &def = defs[d];
        if (def.name.empty() || def.name.size() > 10)
            return makeError(Err::InvalidArgument,
                             "tag name '" + def.name + "' must have 1 to 10 characters");
        for (char c : def.name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return makeError(
                    Err::InvalidArgument,
                    "tag name '" + def.name + "' has a character other than letters, digits and _");
        bool twice = cdx_ && cdx_->findTag(def.name) >= 0;
        for (std::size_t e = 0; e < d; ++e) {
            std::string a = defs[e].name, b = def.name;
            for (char &c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (char &c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            twice |= a == b;
        }
        if (twice) return makeError(Err::InvalidArgument, "tag " + def.name + " exists already");
        auto rt = compileTag(def.keyExpr, def.forExpr);
        if (!rt) return rt.error();
        rts.push_back(std::move(*rt));
    }

    XB_TRY(refreshCount());
    const std::uint32_t count = shared_->count;
    if (!cdx_ && !defs.empty()) {
        auto c = CdxFile::create(indexPathFor(path_));
        if (!c) return c.error();
        cdx_ = std::move(*c);
        indexMissing_ = false;
        // The table header says it has a structural index.
        flags_ |= 0x01;
        XB_TRY(dbf_->writeAt(28, &flags_, 1));
    }
    // One pass over the records gathers every tag's keys (every record counts,
    // deleted ones too: deletion does not remove a key); each tag is then
    // written bottom-up from its keys in order. Keys past the memory budget
    // wait in sorted runs in a scratch file beside the table.
    std::vector<char> pads;
    for (const auto &rt : rts) pads.push_back(rt.spec.pad());
    KeySorter keys(pads, path_.parent_path(), kSortBudget);
    std::string chunk;
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, (1u << 20) / recordLen_);
    for (std::uint32_t first = 1; first <= count && !defs.empty(); first += perChunk) {
        const std::uint32_t n = std::min(perChunk, count - first + 1);
        chunk.resize(std::size_t(n) * recordLen_);
        XB_TRY(dbf_->readAt(headerLen_ + std::uint64_t(first - 1) * recordLen_, chunk.data(), chunk.size()));
        for (std::uint32_t i = 0; i < n; ++i) {
            RecordSwap swap(buffer_, recno_, eof_, chunk.substr(std::size_t(i) * recordLen_, recordLen_),
                            first + i);
            for (std::size_t d = 0; d < defs.size(); ++d) {
                auto k = currentKey(rts[d]);
                if (!k) return k.error();
                if (!*k) continue;
                XB_TRY(keys.add(d, withoutPadding(**k, pads[d]), first + i));
            }
        }
    }
    for (std::size_t d = 0; d < defs.size(); ++d) {
        const TagDef &def = defs[d];
        CdxFile::Tag t;
        t.name = def.name;
        t.keyLength = static_cast<std::uint16_t>(rts[d].spec.length);
        t.options = def.candidate ? CdxFile::kCandidate : (def.unique ? CdxFile::kUnique : 0);
        t.descending = def.descending;
        t.keyExpr = def.keyExpr;
        t.forExpr = def.forExpr;
        t.pad = pads[d];
        std::string prevKey;
        std::uint32_t prevRecno = 0;
        XB_TRY(cdx_->addTag(t, count, [&](const CdxFile::EntryFn &emit) -> Status {
            return keys.drain(d, [&](std::string_view key, std::uint32_t recno) -> Status {
                if (def.unique || def.candidate) {
                    // A unique tag keeps the first record of each key; a candidate refuses a second.
                    if (prevRecno && key == prevKey) {
                        if (def.candidate)
                            return makeError(Err::UniqueViolated, "tag " + def.name + ": records " +
                                                                      std::to_string(prevRecno) + " and " +
                                                                      std::to_string(recno) + " share a key");
                        return {};
                    }
                    prevKey.assign(key);
                    prevRecno = recno;
                }
                return emit(key, recno);
            });
        }));
    }
    if (cdx_) cdx_->noteRecords(count);
    XB_TRY(compileTags());
    if (!orderName_.empty() && cdx_) order_ = cdx_->findTag(orderName_);
    return {};
}

Status Table::deleteTag(std::string_view name)
{
    XB_TRY(requireExclusive("deleting an index tag"));
    if (!cdx_ || cdx_->findTag(name) < 0) return makeError(Err::TagNotFound, std::string(name));
    XB_TRY(cdx_->removeTag(name));
    if (cdx_->tags().empty()) {
        // No tags left: no index file, and the table says so.
        const fs::path p = cdx_->path();
        cdx_.reset();
        std::error_code ec;
        fs::remove(p, ec);
        flags_ &= static_cast<std::uint8_t>(~0x01);
        XB_TRY(dbf_->writeAt(28, &flags_, 1));
    }
    XB_TRY(compileTags());
    order_ = cdx_ && !orderName_.empty() ? cdx_->findTag(orderName_) : -1;
    if (order_ < 0) orderName_.clear();
    return {};
}

Status Table::resetIndex(const std::vector<TagDef> &tags)
{
    const fs::path p = indexPath();
    cdx_.reset();
    std::error_code ec;
    fs::remove(p, ec);
    flags_ &= static_cast<std::uint8_t>(~0x01);
    XB_TRY(dbf_->writeAt(28, &flags_, 1));
    shared_->tags.clear();
    const std::string keep = orderName_;
    order_ = -1;
    XB_TRY(createTags(tags));
    if (!keep.empty() && cdx_ && cdx_->findTag(keep) >= 0) XB_TRY(setOrder(keep, orderDescending_));
    return {};
}

Status Table::reindex(std::vector<TagDef> tags, bool dropUnusable)
{
    XB_TRY(requireExclusive("reindex"));
    if (tags.empty()) {
        const std::vector<TagDef> current = tagDefs();
        for (std::size_t i = 0; cdx_ && i < cdx_->tags().size(); ++i) {
            const auto &t = cdx_->tags()[i];
            // A key length that disagrees is rebuilt from the expression; an
            // expression this engine cannot evaluate cannot be rebuilt.
            if (!shared_->tags[i].problem.empty() && !compileTag(t.keyExpr, t.forExpr)) {
                if (dropUnusable) continue;
                return makeError(Err::IndexMismatch, indexPath().string() + ": tag " + t.name +
                                                         " cannot be rebuilt (" + shared_->tags[i].problem +
                                                         "); reindex dropping the tags it cannot rebuild");
            }
            tags.push_back(current[i]);
        }
    }
    // Nothing for the pack to drop (as at most starts): the tags alone are
    // built anew, and the table and memo file stay as they are.
    auto unchanged = packChangesNothing();
    if (!unchanged) return unchanged.error();
    if (*unchanged && !indexMissing_) {
        XB_TRY(resetIndex(tags));
        return sync();
    }
    return rewrite(fieldSpecs(), true, tags);
}

// ------------------------------------------------------------------ order

Status Table::setOrder(std::string_view tag, std::optional<bool> descending)
{
    if (tag.empty()) {
        order_ = -1;
        orderName_.clear();
        orderDescending_.reset();
        return {};
    }
    const int i = cdx_ ? cdx_->findTag(tag) : -1;
    if (i < 0) {
        if (indexMissing_)
            return makeError(Err::CdxMissing,
                             indexPathFor(path_).string() + " (order " + std::string(tag) + ")");
        return makeError(Err::TagNotFound, std::string(tag));
    }
    if (const std::string &problem = shared_->tags[std::size_t(i)].problem; !problem.empty())
        return makeError(Err::IndexMismatch, indexPath().string() + ": tag " +
                                                 cdx_->tags()[std::size_t(i)].name +
                                                 " cannot be read in order (" + problem + ")");
    order_ = i;
    orderName_ = cdx_->tags()[std::size_t(i)].name;
    orderDescending_ = descending;
    cursor_.index = -1;
    return {};
}

std::string Table::order() const
{
    return order_ >= 0 ? orderName_ : std::string();
}

bool Table::orderAscending() const
{
    const bool tagDescending = cdx_->tags()[std::size_t(order_)].descending;
    return !(orderDescending_ ? *orderDescending_ : tagDescending);
}

Status Table::cursorStart(bool top)
{
    return top == orderAscending() ? cdx_->first(order_, cursor_) : cdx_->last(order_, cursor_);
}

Status Table::cursorStep(int direction)
{
    return (direction > 0) == orderAscending() ? cdx_->next(cursor_) : cdx_->prev(cursor_);
}

// From the cursor on, the first entry whose record is visible; end of file when none.
Status Table::landOnVisible(int direction)
{
    while (cursor_.valid()) {
        const std::uint32_t r = cursor_.entry().recno;
        if (r >= 1 && r <= shared_->count && !passedOver(r)) {
            XB_TRY(loadRecord(r));
            eof_ = false;
            if (visible()) {
                bof_ = false;
                return {};
            }
        }
        XB_TRY(cursorStep(direction));
    }
    eof_ = true;
    recno_ = shared_->count + 1;
    buffer_ = blankRecord();
    return {};
}

Status Table::orderedSkip(long n)
{
    const int direction = n > 0 ? +1 : -1;
    for (long step = 0; step < (n > 0 ? n : -n); ++step) {
        if (eof_) {
            // Backwards from the end: the last visible record in the order.
            XB_TRY(cursorStart(false));
            XB_TRY(landOnVisible(-1));
            bof_ = eof_;
            continue;
        }
        // Find the current record in the tag (the cursor is stale after changes).
        bool exact = cdx_->current(cursor_) && cursor_.valid() && cursor_.entry().recno == recno_;
        if (!exact) {
            auto key = keyOf(order_, buffer_, recno_);
            if (!key) return key.error();
            if (*key) {
                XB_TRY(cdx_->seek(order_, **key, recno_, cursor_));
                exact = cursor_.valid() && cursor_.entry().recno == recno_;
            } else {
                // Not in the tag (its FOR excludes it): start from the first entry.
                XB_TRY(cdx_->first(order_, cursor_));
            }
        }
        const std::uint32_t here = recno_;
        // A cursor that is not on the record already sits on the ascending successor.
        if (exact || (direction > 0) != orderAscending()) {
            if (!exact && !cursor_.valid()) {
                XB_TRY(cdx_->last(order_, cursor_));
            } else {
                XB_TRY(cursorStep(direction));
            }
        }
        XB_TRY(landOnVisible(direction));
        if (eof_ && direction < 0) {
            // Nothing before: stay on the first record, flagged bof.
            XB_TRY(loadRecord(here));
            eof_ = false;
            bof_ = true;
            return {};
        }
        if (eof_) return {};
    }
    return {};
}

Result<bool> Table::seek(const Value &value, bool soft)
{
    if (!dbf_) return makeError(Err::InvalidArgument, "table is closed");
    if (order_ < 0)
        return makeError(Err::TagNotFound, "no index order is set for " + path_.filename().string());
    const TagRuntime &rt = shared_->tags.at(std::size_t(order_));
    auto key = makeSearchKey(rt.spec, value);
    if (!key) return key.error();
    XB_TRY(refreshCount());
    XB_TRY(cdx_->beginRead());
    Status st = cdx_->seek(order_, *key, 0, cursor_);
    found_ = false;
    // Cursor keys come without their padding: pad them back before comparing.
    auto entryKey = [&]() {
        std::string k = cursor_.entry().key;
        k.resize(std::size_t(rt.spec.length), rt.spec.pad());
        return k;
    };
    while (st && cursor_.valid() && startsWith(entryKey(), *key)) {
        const std::uint32_t r = cursor_.entry().recno;
        if (r >= 1 && r <= shared_->count) {
            st = loadRecord(r);
            if (!st) break;
            eof_ = false;
            if (visible()) {
                found_ = true;
                bof_ = false;
                break;
            }
        }
        st = cdx_->next(cursor_);
    }
    if (st && !found_) {
        if (soft && cursor_.valid()) {
            st = landOnVisible(orderAscending() ? +1 : -1);
        } else {
            eof_ = true;
            recno_ = shared_->count + 1;
            buffer_ = blankRecord();
            cursor_.index = -1;
        }
    }
    cdx_->endRead();
    XB_TRY(st);
    XB_TRY(syncRelations());
    return found_;
}

Result<bool> Table::locate(Expr condition)
{
    locate_ = std::move(condition);
    XB_TRY(goTop());
    while (!eof_) {
        auto ok = locate_->test(*this);
        if (!ok) return ok.error();
        if (*ok) return found_ = true;
        XB_TRY(skip(1));
    }
    return found_ = false;
}

Result<bool> Table::continueLocate()
{
    if (!locate_) return makeError(Err::InvalidArgument, "continue without a locate");
    while (!eof_) {
        XB_TRY(skip(1));
        if (eof_) break;
        auto ok = locate_->test(*this);
        if (!ok) return ok.error();
        if (*ok) return found_ = true;
    }
    return found_ = false;
}

void Table::setFilter(Expr condition)
{
    auto cond = std::make_shared<Expr>(std::move(condition));
    // An error while testing (a type mismatch in a record) hides the record.
    filter_ = [cond](Table &t) {
        auto ok = cond->test(t);
        return ok && *ok;
    };
}

// ------------------------------------------------------------------ relations

Status Table::setRelation(Expr key, Table *child)
{
    if (!child || child == this) return makeError(Err::InvalidArgument, "a relation needs another table");
    if (child->order_ < 0)
        return makeError(Err::TagNotFound, "the child table of a relation needs an index order");
    relations_.push_back({std::move(key), child});
    return syncRelations();
}

void Table::clearRelations()
{
    relations_.clear();
}

Status Table::syncRelations()
{
    for (auto &rel : relations_) {
        Table &child = *rel.child;
        if (eof_) {
            child.relationKey_ = std::string();
            XB_TRY(child.goBottom());
            if (!child.eof_) XB_TRY(child.skip(1));
            continue;
        }
        auto v = rel.key.eval(*this);
        if (!v) return v.error();
        const TagRuntime &rt = child.shared_->tags.at(std::size_t(child.order_));
        auto k = makeSearchKey(rt.spec, *v);
        if (!k) return k.error();
        child.relationKey_ = *k;
        auto found = child.seek(*v, false);
        if (!found) return found.error();
    }
    return {};
}

bool Table::inRelation()
{
    if (eof_ || order_ < 0 || !relationKey_) return false;
    auto key = keyOf(order_, buffer_, recno_);
    return key && *key && startsWith(**key, *relationKey_);
}

Status Table::skipInRelation()
{
    if (eof_) return makeError(Err::EndOfFile);
    XB_TRY(skip(1));
    if (!eof_ && !inRelation()) {
        eof_ = true;
        recno_ = recordCount() + 1;
        buffer_ = blankRecord();
    }
    return {};
}

// ------------------------------------------------------------------ aggregates

Result<std::optional<std::vector<std::uint32_t>>> Table::planRecords(const Expr &condition)
{
    using Plan = std::optional<std::vector<std::uint32_t>>;
    if (!optimize_ || !dbf_ || !cdx_ || condition.empty()) return Plan{};
    struct Range {
        int tag = -1;
        std::string low, high;
        bool equal = false;  // the keys that begin with low
        bool fromLow = false, toHigh = false;
    };
    std::optional<Range> best;
    for (const Expr::Bound &b : condition.bounds(*this)) {
        for (int t = 0; t < int(shared_->tags.size()); ++t) {
            if (!holdsEveryRecord(t)) continue;
            const TagRuntime &rt = shared_->tags[std::size_t(t)];
            const bool equality = b.op == '=' || b.op == 'E';
            bool upperTag = false;
            if (!rt.key.sameAs(*b.side)) {
                // An UPPER() tag answers an equality of its text: every match is among its upper-cased keys.
                if (!equality || b.low.kind() != Value::Kind::Text || !rt.key.upperOf(*b.side)) continue;
                upperTag = true;
            }
            auto low = makeSearchKey(rt.spec, upperTag ? Value::text(upper(b.low.str())) : b.low);
            if (!low) continue;  // a constant of another type: the scan says so
            Range r;
            r.tag = t;
            r.low = *low;
            if (equality) {
                r.equal = true;
            } else if (b.op == '>' || b.op == 'G') {
                r.fromLow = true;
            } else if (b.op == '<' || b.op == 'L') {
                r.toHigh = true;
                r.high = *low;
            } else {
                auto high = makeSearchKey(rt.spec, b.high);
                if (!high) continue;
                r.fromLow = r.toHigh = true;
                r.high = *high;
            }
            if (!best || (r.equal && !best->equal)) best = r;
        }
    }
    if (!best) return Plan{};
    auto out = recordsOfKeys(best->tag, best->equal || best->fromLow ? &best->low : nullptr,
                             [&](const std::string &k) -> std::optional<bool> {
                                 if (best->equal && !startsWith(k, best->low)) return std::nullopt;
                                 if (best->toHigh && k.compare(0, best->high.size(), best->high) > 0)
                                     return std::nullopt;
                                 return true;
                             });
    if (!out) return out.error();
    return Plan{std::move(*out)};
}

bool Table::holdsEveryRecord(int tag) const
{
    const TagRuntime &rt = shared_->tags[std::size_t(tag)];
    return rt.problem.empty() && !rt.hasFor && !cdx_->tags()[std::size_t(tag)].unique();
}

Result<std::vector<std::uint32_t>> Table::recordsOfKeys(
    int tag, const std::string *from, const std::function<std::optional<bool>(const std::string &key)> &visit)
{
    const TagRuntime &rt = shared_->tags[std::size_t(tag)];
    std::vector<std::uint32_t> out;
    XB_TRY(refreshCount());
    XB_TRY(cdx_->beginRead());
    CdxFile::Cursor c;
    Status st = from ? cdx_->seek(tag, *from, 0, c) : cdx_->first(tag, c);
    std::string k;
    while (st && c.valid()) {
        // Cursor keys come without their padding: padded back before testing.
        k = c.entry().key;
        k.resize(std::size_t(rt.spec.length), rt.spec.pad());
        const std::optional<bool> keep = visit(k);
        if (!keep) break;
        const std::uint32_t r = c.entry().recno;
        if (*keep && r >= 1 && r <= shared_->count) out.push_back(r);
        st = cdx_->next(c);
    }
    cdx_->endRead();
    XB_TRY(st);
    std::sort(out.begin(), out.end());
    return out;
}

void Table::setCandidates(const std::vector<std::uint32_t> &recnos)
{
    candidates_.clear();
    if (mode_ != OpenMode::Exclusive) return;  // others may change records meanwhile
    candidates_.assign(std::size_t(shared_->count) + 1, false);
    for (std::uint32_t r : recnos)
        if (r < candidates_.size()) candidates_[r] = true;
}

Result<std::optional<std::vector<std::uint32_t>>> Table::recordsByKey(
    std::string_view tag, const std::function<bool(std::string_view key)> &keep)
{
    using Plan = std::optional<std::vector<std::uint32_t>>;
    if (!dbf_ || !cdx_) return Plan{};
    int t = -1;
    for (int i = 0; i < int(shared_->tags.size()); ++i)
        if (upper(cdx_->tags()[std::size_t(i)].name) == upper(std::string(tag))) t = i;
    if (t < 0) return Plan{};
    if (!holdsEveryRecord(t)) return Plan{};
    auto out =
        recordsOfKeys(t, nullptr, [&](const std::string &k) -> std::optional<bool> { return keep(k); });
    if (!out) return out.error();
    return Plan{std::move(*out)};
}

namespace {

// Visits the visible records meeting a condition, then puts the table back
// where it was: through the records a tag narrows it to when one does.
template <class Fn>
Status scan(Table &t, const Expr *condition, Fn &&fn, const Expr *value = nullptr)
{
    const bool wasEof = t.eof();
    const std::uint32_t here = t.recno();
    if (condition) {
        auto plan = t.planRecords(*condition);
        if (!plan) return plan.error();
        // A range holding most of the table is read faster from end to end.
        if (*plan && (*plan)->size() * 4 > std::size_t(t.recordCount())) plan->reset();
        if (*plan) {
            // Only the bytes of the fields the condition (and the value) read,
            // when nothing else looks at the record meanwhile (a filter, a relation).
            std::size_t prefix = t.recordLength();
            if (!t.hasFilter() && !t.hasRelations() && condition->dependsOnlyOnFields() &&
                (!value || value->dependsOnlyOnFields())) {
                std::vector<int> fields = condition->fieldsRead();
                if (value)
                    fields.insert(fields.end(), value->fieldsRead().begin(), value->fieldsRead().end());
                prefix = t.prefixFor(fields);
            }
            for (std::uint32_t r : **plan) {
                XB_TRY(prefix < t.recordLength() ? t.goScatteredPrefix(r, prefix) : t.goScattered(r));
                if (!t.visible()) continue;
                auto ok = condition->test(t);
                if (!ok) return ok.error();
                if (*ok) XB_TRY(fn());
            }
            if (!wasEof && here >= 1 && here <= t.recordCount()) return t.go(here);
            // As a walk to the end would leave it.
            XB_TRY(t.goBottom());
            return t.eof() ? Status{} : t.skip(1);
        }
    }
    XB_TRY(t.goTop());
    while (!t.eof()) {
        bool take = true;
        if (condition) {
            auto ok = condition->test(t);
            if (!ok) return ok.error();
            take = *ok;
        }
        if (take) XB_TRY(fn());
        XB_TRY(t.skip(1));
    }
    if (!wasEof && here >= 1 && here <= t.recordCount()) return t.go(here);
    return {};
}

}  // namespace

Result<std::uint64_t> Table::count(const Expr *condition)
{
    std::uint64_t n = 0;
    XB_TRY(scan(*this, condition, [&]() -> Status {
        ++n;
        return {};
    }));
    return n;
}

Result<Value> Table::sum(const Expr &value, const Expr *condition)
{
    // Currency adds up exactly; anything else as a number.
    bool allCurrency = true;
    std::int64_t exact = 0;
    double total = 0;
    XB_TRY(scan(
        *this, condition,
        [&]() -> Status {
            auto v = value.eval(*this);
            if (!v) return v.error();
            if (v->isNull()) return {};
            if (v->kind() == Value::Kind::Currency) {
                exact += v->currency().raw;
            } else if (v->kind() == Value::Kind::Number || v->kind() == Value::Kind::Integer) {
                allCurrency = false;
                total += v->num();
            } else {
                return makeError(Err::TypeMismatch, "sum of a value that is not a number");
            }
            return {};
        },
        &value));
    if (allCurrency) return Value::currency(Currency{exact});
    return Value::number(total + static_cast<double>(exact) / 10000.0);
}

Result<Value> Table::max(const Expr &value, const Expr *condition)
{
    std::optional<Value> best;
    std::optional<std::string> bestKey;
    XB_TRY(scan(
        *this, condition,
        [&]() -> Status {
            auto v = value.eval(*this);
            if (!v) return v.error();
            if (v->isNull()) return {};
            auto spec = keySpecFor(*v, false);
            if (!spec) return spec.error();
            auto k = makeKey(*spec, *v);
            if (!k) return k.error();
            // Keys compare like the values; texts of other lengths compare padded.
            if (!bestKey || *k > *bestKey) {
                bestKey = std::move(*k);
                best = std::move(*v);
            }
            return {};
        },
        &value));
    return best ? *best : Value::null();
}

}  // namespace xbase

namespace xbase {

Result<int> Table::tagDepth(std::string_view tag)
{
    if (!cdx_) return makeError(Err::InvalidArgument, "the table has no index");
    const int t = cdx_->findTag(tag);
    if (t < 0) return makeError(Err::InvalidArgument, "no tag " + std::string(tag));
    return cdx_->depth(t);
}

// Every tag against the data: keys in order, and each record holding exactly
// its key (unique tags: its key is present).
void Table::verifyIndex(std::vector<std::string> &problems)
{
    if (!cdx_) {
        if (indexMissing_)
            problems.push_back("the structural index " + indexPathFor(path_).filename().string() +
                               " is missing; reindex makes a new one");
        else if (flags_ & 0x01)
            problems.push_back("the table has a structural index flag but no index is open");
        return;
    }
    if (auto st = cdx_->beginRead(); !st) {
        problems.push_back(st.error().text());
        return;
    }
    const std::uint32_t count = recordCount();
    const std::size_t ntags = cdx_->tags().size();
    std::vector<std::set<std::pair<std::string, std::uint32_t>>> present(ntags);
    std::vector<std::set<std::string>> keys(ntags);
    std::vector<std::size_t> reported(ntags, 0), expected(ntags, 0), stored(ntags, 0);
    std::vector<bool> readable(ntags, false);
    auto report = [&](std::size_t t, const std::string &what) {
        if (reported[t]++ < 5) problems.push_back("tag " + cdx_->tags()[t].name + ": " + what);
    };
    for (std::size_t t = 0; t < ntags; ++t) {
        if (!shared_->tags[t].problem.empty()) {
            report(t, "cannot be kept up to date (" + shared_->tags[t].problem + ")");
            continue;
        }
        auto entries = cdx_->all(static_cast<int>(t));
        if (!entries) {
            report(t, entries.error().text());
            continue;
        }
        readable[t] = true;
        stored[t] = entries->size();
        // A level holds at most two thirds of the nodes below it, and a leaf at
        // least one key: deeper than that, the tree has lost its balance.
        if (auto d = cdx_->depth(static_cast<int>(t)); !d) {
            report(t, d.error().text());
        } else {
            const int most = 2 + static_cast<int>(std::ceil(std::log(double(stored[t]) + 1) / std::log(1.5)));
            if (*d > most)
                report(t, "is " + std::to_string(*d) + " levels deep, more than its keys can need");
        }
        for (std::size_t i = 1; i < entries->size(); ++i) {
            const auto &a = (*entries)[i - 1];
            const auto &b = (*entries)[i];
            const int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
            if (c > 0 || (c == 0 && a.recno >= b.recno))
                report(t, "keys out of order at entry " + std::to_string(i + 1));
        }
        for (const auto &e : *entries) {
            if (e.recno < 1 || e.recno > count)
                report(t, "entry points at record " + std::to_string(e.recno) + ", which does not exist");
            if (!present[t].insert({e.key, e.recno}).second)
                report(t, "record " + std::to_string(e.recno) + " is indexed twice");
            keys[t].insert(e.key);
        }
    }
    std::vector<int> usable;  // the tags read above, whose keys can be computed
    for (std::size_t t = 0; t < ntags; ++t)
        if (readable[t]) usable.push_back(static_cast<int>(t));
    std::string rec(recordLen_, '\0');
    std::vector<std::optional<std::string>> recordKeys;
    for (std::uint32_t r = 1; r <= count && !usable.empty(); ++r) {
        if (!dbf_->readAt(headerLen_ + std::uint64_t(r - 1) * recordLen_, rec.data(), recordLen_)) break;
        if (auto st = keysOf(usable, rec, r, recordKeys); !st) {
            problems.push_back("record " + std::to_string(r) + ": " + st.error().text());
            continue;
        }
        for (std::size_t u = 0; u < usable.size(); ++u) {
            const std::size_t t = std::size_t(usable[u]);
            if (!recordKeys[u]) continue;
            ++expected[t];
            const auto &tag = cdx_->tags()[t];
            const bool ok =
                tag.unique() ? keys[t].count(*recordKeys[u]) > 0 : present[t].count({*recordKeys[u], r}) > 0;
            if (!ok) report(t, "record " + std::to_string(r) + " is missing or has a wrong key");
        }
    }
    for (std::size_t t = 0; t < ntags; ++t)
        if (readable[t] && !cdx_->tags()[t].unique() && expected[t] != stored[t])
            report(t, "holds " + std::to_string(stored[t]) + " keys for " + std::to_string(expected[t]) +
                          " records");
    cdx_->endRead();
}

}  // namespace xbase
