/*
 * Keeps three word lists, split by word length, in memory and in step with their tables on disk.
 * open() fills them from a cache file if its stamps still match, and otherwise walks the tables
 * and writes the cache anew. Lookups are answered from memory; learn(), add() and remove() write
 * the table first and change memory after. The lower-case and sound indexes are built on first use
 * from lists that fill() queues, so code touching lower_ or sound_ has to call lowerIndex() or
 * soundIndex() first. sharedDictionary() holds one open dictionary, for the last root opened.
 */
#include "spell/dictionary.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace spell {

using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// The position is the table number that tableFor() returns, and the order also fixes the layout of
// the stamps and the cache.
const char *const kNames[3] = {"words1", "words2", "words3"};

QString code(const QString &word)
{
    return QString::fromStdString(xbase::soundex(store::encodeText(word)));
}

// The SOUND tag in our Soundex order: walking it, the codes never go down.
bool soundTagAgrees(Table &t)
{
    // A missing tag, a failed step or a falling code counts as disagreement, and open() then
    // rebuilds the table's tags. Equal neighbouring codes are fine.
    if (!t.setOrder("sound")) return false;
    std::string last;
    if (!t.goTop()) return false;
    while (!t.eof()) {
        auto v = t.get("word");
        const std::string c = v ? xbase::soundex(v->str()) : std::string();
        if (c < last) return false;
        last = c;
        if (!t.skip(1)) return false;
    }
    return true;
}

// The word lists as loaded, kept in a file beside the word tables so that a
// start need not read the tables: each table's words in record order with
// their Soundex codes, and their TEXT order. The file names the sizes and
// times of the tables and their indexes; any change to them makes it stale.
constexpr char kCacheName[] = "words.cache";
// A change to the layout that writeCache() produces needs another value here, or readCache() could
// misread files already on disk.
constexpr char kCacheMagic[8] = {'C', 'v', 'W', 'o', 'r', 'd', 's', '1'};

// For each table the three lists have the same length, and codes[t][k] belongs to words[t][k].
struct Loaded {
    QStringList words[3];  // record order
    QStringList codes[3];
    std::vector<std::uint32_t> order[3];  // TEXT order, as indexes into words
};

std::vector<std::int64_t> stamps(const fs::path &shared)
{
    // Twelve numbers: size and time of two files for each of three tables, with -1 where one
    // cannot be had. readCache() compares them by position, so the order must not change.
    std::vector<std::int64_t> out;
    for (const char *name : kNames)
        for (const char *ext : {".dbf", ".cdx"}) {
            std::error_code ec;
            const fs::path p = shared / (std::string(name) + ext);
            const auto size = fs::file_size(p, ec);
            out.push_back(ec ? -1 : std::int64_t(size));
            const auto time = fs::last_write_time(p, ec);
            out.push_back(ec ? -1 : std::int64_t(time.time_since_epoch().count()));
        }
    return out;
}

std::optional<Loaded> readCache(const fs::path &shared, const std::vector<std::int64_t> &want)
{
    QFile f(QString::fromStdString((shared / kCacheName).string()));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    const char *p = all.constData(), *end = p + all.size();
    // Copies only when n bytes are left, so a file cut short ends in nullopt and open() reads the
    // tables instead.
    auto take = [&](void *out, std::size_t n) {
        if (std::size_t(end - p) < n) return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    };
    char magic[8];
    if (!take(magic, 8) || std::memcmp(magic, kCacheMagic, 8) != 0) return std::nullopt;
    for (std::int64_t w : want) {
        std::int64_t v;
        if (!take(&v, 8) || v != w) return std::nullopt;
    }
    Loaded l;
    for (int t = 0; t < 3; ++t) {
        std::uint32_t n;
        // A word takes at least two bytes, so a count above the bytes left can only be damage;
        // refusing it here avoids reserving memory for it.
        if (!take(&n, 4) || n > std::size_t(end - p)) return std::nullopt;
        l.words[t].reserve(n);
        l.codes[t].reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Lengths are single bytes, so the buffers of 255 hold whatever they announce. Words
            // are stored as UTF-16 units of two bytes each.
            std::uint8_t cl, wl;
            char code[255];
            char16_t units[255];
            if (!take(&cl, 1) || !take(code, cl) || !take(&wl, 1) || !take(units, std::size_t(wl) * 2))
                return std::nullopt;
            l.codes[t].append(QString::fromLatin1(code, cl));
            l.words[t].append(QString(reinterpret_cast<const QChar *>(units), wl));
        }
        l.order[t].resize(n);
        if (n && !take(l.order[t].data(), std::size_t(n) * 4)) return std::nullopt;
        // fill() uses these numbers as positions without a check of its own, so one out of range
        // rejects the file.
        for (std::uint32_t i : l.order[t])
            if (i >= n) return std::nullopt;
    }
    // Bytes left over mean the layout was not the expected one.
    if (p != end) return std::nullopt;
    return l;
}

// Written under another name and renamed into place; a folder that cannot
// take it just means the next start reads the tables again.
void writeCache(const fs::path &shared, const std::vector<std::int64_t> &stamp, const Loaded &l)
{
    QByteArray out(kCacheMagic, 8);
    auto put = [&](const void *v, std::size_t n) { out.append(static_cast<const char *>(v), qsizetype(n)); };
    // Numbers are written in the machine's own byte order, and readCache() copies them back the
    // same way.
    for (std::int64_t v : stamp) put(&v, 8);
    for (int t = 0; t < 3; ++t) {
        const std::uint32_t n = std::uint32_t(l.words[t].size());
        put(&n, 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Cut to 255 so that the length fits its single byte; the word below is limited
            // likewise.
            const QByteArray code = l.codes[t][i].toLatin1().left(255);
            const QString &w = l.words[t][i];
            const std::uint8_t cl = std::uint8_t(code.size()),
                               wl = std::uint8_t(std::min<qsizetype>(w.size(), 255));
            put(&cl, 1);
            put(code.constData(), cl);
            put(&wl, 1);
            put(w.utf16(), std::size_t(wl) * 2);
        }
        put(l.order[t].data(), l.order[t].size() * 4);
    }
    const QString final = QString::fromStdString((shared / kCacheName).string());
    const QString temp = final + QStringLiteral(".tmp");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const bool ok = f.write(out) == out.size();
    f.close();
    // The cache in place is not touched before the rename, so a short write costs only the
    // temporary file.
    if (!ok || std::rename(temp.toLocal8Bit().constData(), final.toLocal8Bit().constData()) != 0)
        QFile::remove(temp);
}

}  // namespace

// 8 letters give table 0, 9 and 12 give 1, 13 gives 2, and 0 or 21 give -1, which callers must
// rule out before using the result as an index.
int tableFor(int length)
{
    if (length < 1 || length > 20) return -1;
    return length <= 8 ? 0 : length <= 12 ? 1 : 2;
}

Dictionary::~Dictionary() = default;

namespace {

// The trade's words the program ships that this dictionary was not given yet
// (an installation an earlier version made, a list grown since): added once,
// and recorded, so a word the office removes later stays removed.
void giveTradeWords(Dictionary &d, const fs::path &shared)
{
    const QStringList given = store::givenTradeWords(shared);
    const QSet<QString> known(given.begin(), given.end());
    QStringList fresh;
    for (const QString &w : store::tradeWords())
        if (!known.contains(w)) fresh << w;
    if (fresh.isEmpty()) return;
    QStringList kept;
    // On an error nothing is recorded, so the next open tries the same words again.
    if (!d.learn(fresh, &kept)) return;
    // Words whose table was locked stay unrecorded and are offered again. Those learn() passed
    // over, such as words already present, are recorded as given.
    for (const QString &w : kept) fresh.removeAll(w);
    (void)store::recordGivenTradeWords(shared, given + fresh);
}

}  // namespace

Result<std::unique_ptr<Dictionary>> Dictionary::open(const fs::path &shared, platform::Ui *ui)
{
    auto d = std::unique_ptr<Dictionary>(new Dictionary);
    std::error_code ec;
    // A missing index file: every tag of the three tables made again.
    if (!fs::exists(shared / "words1.cdx", ec)) {
        // Only the first index file is looked for, but all three tables are rebuilt.
        int step = 0;
        for (const char *name : kNames) {
            auto t = Table::open(store::tablePath(shared, name), xbase::OpenMode::Exclusive, false);
            if (!t) return t.error();
            // Two notices go out before each table's one reindex, which makes six steps for three
            // tables.
            for (int k = 0; k < 2; ++k) {
                ++step;
                if (ui)
                    ui->notice(QStringLiteral("Creating the spell checker's index files: STEP %1 OF 6 %2")
                                   .arg(step)
                                   .arg(QString(step, QLatin1Char('.'))),
                               0.2);
            }
            XB_TRY((*t)->reindex(store::findTable(name)->tags));
        }
        if (ui) ui->notice(QStringLiteral("Finished creating the index files"), 0.5);
    }
    // The words as a start before this one left them, when no table changed since.
    if (auto cached = readCache(shared, stamps(shared))) {
        // The tables are opened even though their words come from the cache, because learn(),
        // add() and remove() write through tables_.
        for (int i = 0; i < 3; ++i) {
            auto t = Table::open(store::tablePath(shared, kNames[i]), xbase::OpenMode::Shared);
            if (!t) return t.error();
            (*t)->setDeletedHidden(true);
            d->tables_[i] = std::move(*t);
            d->fill(i, cached->words[i], cached->codes[i], cached->order[i]);
        }
        giveTradeWords(*d, shared);
        return d;
    }
    for (int i = 0; i < 3; ++i) {
        const fs::path path = store::tablePath(shared, kNames[i]);
        // Tables from elsewhere may carry a SOUND tag built by another Soundex.
        auto alone = Table::open(path, xbase::OpenMode::Exclusive);
        // Failing to get the table exclusively is no error; the test is just left out. alone is
        // destroyed at the end of each pass, before the shared opening below.
        if (alone && !soundTagAgrees(**alone)) XB_TRY((*alone)->reindex(store::findTable(kNames[i])->tags));
    }
    // Taken after any reindex, which changes the files, and before the words are read: a table
    // changed during the walk then no longer matches, and the next start reads it again.
    const std::vector<std::int64_t> stamp = stamps(shared);
    Loaded loaded;
    for (int i = 0; i < 3; ++i) {
        const fs::path path = store::tablePath(shared, kNames[i]);
        auto t = Table::open(path, xbase::OpenMode::Shared);
        if (!t) return t.error();
        (*t)->setDeletedHidden(true);
        d->tables_[i] = std::move(*t);
        Table &tab = *d->tables_[i];
        // In record order, one walk (read in blocks).
        XB_TRY(tab.setOrder(""));
        XB_TRY(tab.goTop());
        while (!tab.eof()) {
            const QString w = store::RecordReader(tab).text("word").value_or({}).trimmed();
            // Blank records are what remove() leaves behind. Word and code are appended together
            // so that their positions stay equal.
            if (!w.isEmpty()) {
                loaded.words[i].append(w);
                loaded.codes[i].append(code(w));
            }
            XB_TRY(tab.skip(1));
        }
        // TEXT order, and where each word stands in record order.
        std::vector<std::uint32_t> &order = loaded.order[i];
        order.resize(std::size_t(loaded.words[i].size()));
        for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        const QStringList &words = loaded.words[i];
        // Has to be the plain case-sensitive order that lower_bound in withPrefix() compares by,
        // or its search would miss words.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return QString::compare(words[qsizetype(a)], words[qsizetype(b)], Qt::CaseSensitive) < 0;
        });
        d->fill(i, words, loaded.codes[i], order);
    }
    writeCache(shared, stamp, loaded);
    // Words learned here change the tables after the stamps were taken, so the cache just written
    // is stale and the next start walks the tables once more.
    giveTradeWords(*d, shared);
    return d;
}

void Dictionary::fill(int table, const QStringList &words, const QStringList &codes,
                      const std::vector<std::uint32_t> &order)
{
    exact_.reserve(exact_.size() + words.size());
    for (qsizetype k = 0; k < words.size(); ++k) {
        exact_.insert(words[k]);
    }
    // Only queued here; lowerIndex() and soundIndex() do the work when a lookup first needs it,
    // which keeps opening short. Words and codes must be queued in equal number.
    unsoundedWords_[table] += words;
    unlowered_[table] += words;
    unsoundedCodes_[table] += codes;
    sorted_[table].clear();
    sorted_[table].reserve(words.size());
    for (std::uint32_t k : order) sorted_[table].append(words[qsizetype(k)]);
}

void Dictionary::lowerIndex() const
{
    // Empties the queues as it goes, so later calls find nothing to do and cost little.
    for (QStringList &words : unlowered_) {
        for (const QString &w : words) lower_.insert(w.toLower(), w);
        words.clear();
    }
}

void Dictionary::soundIndex(int table) const
{
    QStringList &words = unsoundedWords_[table], &codes = unsoundedCodes_[table];
    // Works on one table at a time, so a lookup in one does not pay for indexing the others.
    if (words.isEmpty()) return;
    sound_[table].reserve(sound_[table].size() + words.size() / 4);
    for (qsizetype k = 0; k < words.size(); ++k) sound_[table][codes[k]].append(words[k]);
    words.clear();
    codes.clear();
}

std::unique_ptr<Dictionary> Dictionary::fromWords(const QStringList &words)
{
    // Memory only: no table is attached, so learn() adds nothing, and add() and remove() need a
    // dictionary from open().
    auto d = std::unique_ptr<Dictionary>(new Dictionary);
    for (const QString &w : words) {
        const int t = tableFor(int(w.size()));
        if (t >= 0 && !d->exact_.contains(w)) d->index(t, w);
    }
    // withPrefix() searches by halving, so the lists must be in order before use.
    for (auto &s : d->sorted_) s.sort(Qt::CaseSensitive);
    return d;
}

void Dictionary::index(int table, const QString &word, bool keepSorted)
{
    if (keepSorted) {
        auto &s = sorted_[table];
        // Inserted at its sorted place, so withPrefix() can be used at once after a word is
        // learned.
        s.insert(std::lower_bound(s.begin(), s.end(), word), word);
    } else {
        sorted_[table].append(word);
    }
    exact_.insert(word);
    lowerIndex();
    lower_.insert(word.toLower(), word);
    soundIndex(table);
    sound_[table][code(word)].append(word);
}

void Dictionary::unindex(int table, const QString &word)
{
    // Must come before the search below, which would otherwise find the removed word itself and
    // put it back.
    sorted_[table].removeAll(word);
    exact_.remove(word);
    // The queue is emptied first; a word still waiting in it would come back with the next lookup.
    // The same holds for soundIndex() below.
    lowerIndex();
    // With both "March" and "march" held, removing the one that lower_ names lets the other take
    // its place.
    if (lower_.value(word.toLower()) == word) {
        lower_.remove(word.toLower());
        // Another form of the same letters may remain.
        for (int t = 0; t < 3; ++t)
            for (const QString &w : sorted_[t])
                if (w.compare(word, Qt::CaseInsensitive) == 0) lower_.insert(w.toLower(), w);
    }
    soundIndex(table);
    sound_[table][code(word)].removeAll(word);
}

bool Dictionary::contains(const QString &word) const
{
    return exact_.contains(word);
}

QString Dictionary::anyCase(const QString &word) const
{
    lowerIndex();
    // Gives an empty string when no form of the word is held, which the checker takes as not in
    // the dictionary.
    return lower_.value(word.toLower());
}

QStringList Dictionary::withPrefix(int table, const QString &prefix, int max) const
{
    QStringList out;
    if (table < 0 || table > 2) return out;
    const QStringList &s = sorted_[table];
    // Words sharing a prefix stand together in the sorted list, so the walk starts at the first
    // one not below the prefix and stops at the first without it. Case counts: "hou" does not find
    // "Houston".
    auto it = std::lower_bound(s.begin(), s.end(), prefix);
    for (; it != s.end() && out.size() < max && it->startsWith(prefix); ++it) out << *it;
    return out;
}

const QStringList &Dictionary::withSound(int table, const QString &c) const
{
    static const QStringList none;
    if (table < 0 || table > 2) return none;
    soundIndex(table);
    // find() adds no entry for an unknown code, as [] would. The result refers into sound_, so it
    // must not be kept across learn(), add() or remove().
    auto it = sound_[table].find(c);
    return it == sound_[table].end() ? none : *it;
}

Result<int> Dictionary::learn(const QStringList &words, QStringList *notAdded)
{
    QStringList missing[3];
    for (const QString &word : words) {
        const QString w = word.trimmed();
        const int t = tableFor(int(w.size()));
        bool lossy = false;
        (void)store::encodeText(w, store::kCodePageWindows1252, &lossy);
        // Words that Windows-1252 cannot hold are left out, since the table would store something
        // else. The last test drops words given twice in one call.
        if (t < 0 || lossy || exact_.contains(w) || missing[t].contains(w)) continue;
        missing[t] << w;
    }
    int added = 0;
    for (int t = 0; t < 3; ++t) {
        if (missing[t].isEmpty() || !tables_[t]) continue;
        Table &tab = *tables_[t];
        // Held over both the scan and the writing, so another user cannot fill the same blank
        // record in between.
        if (!tab.lockTable()) {
            if (notAdded) *notAdded << missing[t];  // another user has it: the words come next time
            continue;
        }
        // The blank records of removed words are used first.
        std::vector<std::uint32_t> blanks;
        // A field that cannot be read counts as "x", so its record is not taken for a blank one
        // and overwritten.
        for (std::uint32_t r = 1; r <= tab.recordCount(); ++r)
            if (tab.go(r) && !tab.deleted() &&
                store::RecordReader(tab).text("word").value_or(QStringLiteral("x")).trimmed().isEmpty())
                blanks.push_back(r);
        Status st;
        for (const QString &w : missing[t]) {
            if (!blanks.empty()) {
                const std::uint32_t r = blanks.back();
                blanks.pop_back();
                st = tab.go(r) ? store::RecordWriter(tab).text("word", w).replace() : Status{};
            } else {
                st = store::RecordWriter(tab).text("word", w).append();
            }
            // Words written so far stay, in the table and in memory; the rest of the list is given
            // up.
            if (!st) break;
            index(t, w, true);
            ++added;
        }
        // Before XB_TRY, which leaves the method on an error and would keep the table locked.
        tab.unlockAll();
        XB_TRY(st);
    }
    return added;
}

Result<Dictionary::Added> Dictionary::add(const QString &word)
{
    const QString w = word.trimmed();
    const int t = tableFor(int(w.size()));
    if (t < 0) return xbase::Error{xbase::Err::InvalidArgument, "A word of 1 to 20 letters can be added"};
    // Only the exact form counts as present, so "House" can be added beside "house".
    if (exact_.contains(w)) return Added::AlreadyThere;
    Table &tab = *tables_[t];
    if (!tab.lockTable()) return Added::Locked;
    // The blank record of a removed word is used again.
    std::uint32_t blank = 0;
    // Record numbers start at 1, so 0 stands for none found and the word is then appended.
    for (std::uint32_t r = 1; r <= tab.recordCount() && !blank; ++r) {
        if (!tab.go(r) || tab.deleted()) continue;
        if (store::RecordReader(tab).text("word").value_or(QStringLiteral("x")).trimmed().isEmpty())
            blank = r;
    }
    Status st = blank ? (tab.go(blank) ? store::RecordWriter(tab).text("word", w).replace() : Status{})
                      : store::RecordWriter(tab).text("word", w).append();
    tab.unlockAll();
    XB_TRY(st);
    // Reached only after a successful write, so memory does not hold a word the table refused.
    index(t, w, true);
    return Added::Added;
}

Result<Dictionary::Removed> Dictionary::remove(const QString &word, QString *found)
{
    const QString typed = word.trimmed();
    QString w;
    // With only "house" held, typing "HOUSE" removes nothing: it returns OtherCase with "house" in
    // found, and a second call with that form removes it.
    for (const QString &form : {typed, typed.toLower(), typed.toUpper()})
        if (exact_.contains(form)) {
            w = form;
            break;
        }
    if (w.isEmpty()) {
        const QString other = anyCase(typed);
        if (found) *found = other;
        return other.isEmpty() ? Removed::NotThere : Removed::OtherCase;
    }
    if (found) *found = w;
    if (w != typed) return Removed::OtherCase;
    const int t = tableFor(int(w.size()));
    Table &tab = *tables_[t];
    for (std::uint32_t r = 1; r <= tab.recordCount(); ++r) {
        if (!tab.go(r) || tab.deleted()) continue;
        if (store::RecordReader(tab).text("word").value_or({}).trimmed() != w) continue;
        if (!tab.lockRecord(r)) return Removed::Locked;
        // The record is blanked and not deleted, so add() and learn() can use it again.
        const Status st = store::RecordWriter(tab).text("word", QString()).replace();
        (void)tab.unlockRecord(r);
        XB_TRY(st);
        unindex(t, w);
        return Removed::Removed;
    }
    // Reached when memory holds the word but no record does; the indexes are left as they were.
    return Removed::NotThere;
}

Result<int> Dictionary::import(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return xbase::Error{xbase::Err::FileNotFound, ("No file was found named: " + file).toStdString()};
    int added = 0;
    while (!f.atEnd()) {
        const QString w = QString::fromUtf8(f.readLine()).trimmed();
        // One word to a line; lines that are empty, too long or contain a blank are passed over.
        if (w.isEmpty() || w.size() > 20 || w.contains(QLatin1Char(' '))) continue;
        // Words already there or refused by a lock are not counted. An error ends the import, but
        // words added before it stay.
        auto r = add(w);
        if (!r) return r.error();
        if (*r == Added::Added) ++added;
    }
    return added;
}

namespace {
fs::path openedFor;
std::unique_ptr<Dictionary> held;
}  // namespace

void closeSharedDictionary()
{
    // Pointers handed out by sharedDictionary() are invalid from here on.
    held.reset();
    openedFor.clear();
}

// The dictionary stays owned here, so the pointer is good only until closeSharedDictionary() or a
// successful opening for another root.
Dictionary *sharedDictionary(const fs::path &root, platform::Ui &ui)
{
    std::unique_ptr<Dictionary> &d = held;
    if (d && openedFor == root) return d.get();
    auto opened = Dictionary::open(root / "sharedfiles", &ui);
    // held and openedFor are not touched on a failure, so a dictionary opened for another root
    // stays usable.
    if (!opened) {
        ui.failure(opened.error(), QStringLiteral("Curavel Spell Checker"));
        return nullptr;
    }
    d = std::move(*opened);
    openedFor = root;
    return d.get();
}

}  // namespace spell
