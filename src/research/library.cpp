/*
 * Gathers the objects, comparables and set lines of the included appraisals into three shared
 * tables with a word index, and serves lookups from a library record. A build runs in a fixed
 * order: the register gives a sorted source list, objects are copied first because they yield each
 * appraisal's app_id and feed the word index, comparables and set lines follow, then tags, index
 * and the move into the shared folder. Copying goes through lists of field assignments that are
 * matched by name, adjusted and appended whole. The lookups find rows by value and restore the
 * table's current record.
 */
#include "research/library.h"

#include <QElapsedTimer>
#include <algorithm>
#include <map>

#include "appraisals/create.h"
#include "backup/staging.h"
#include "objects/objects.h"
#include "platform/ui.h"
#include "research/search.h"
#include "research/wordindex.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace research {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

namespace {

const char *const kTables[] = {"objectarchive", "comparchive", "setarchive"};

// A build may run without a window, so a null ui simply drops the notice.
void note(platform::Ui *ui, const QString &text, double seconds)
{
    if (ui) ui->notice(text, seconds);
}

using xbase::lower;

// Values go into a table as bytes of the library's code page, so QString text passes through here
// before it is assigned.
Value text(const QString &s)
{
    return Value::text(store::encodeText(s));
}

// Copies records of one table into another by field name (and type), with the
// text of another code page written in the target's.
class Copier {
public:
    // Pairs the fields once, so that each record only walks the pair list. A pair needs the same
    // name in any letter case and either the same type or text on both sides: Character into Memo
    // is copied, a number into a Character field is not.
    Copier(Table &from, Table &to, const std::vector<std::string> &only = {}) : from_(from), to_(to)
    {
        for (int i = 0; i < from.fieldCount(); ++i) {
            const std::string name = lower(from.field(i).spec.name);
            // Names are lowered before this comparison, so the entries of the list must be lower
            // case to match. An empty list lets all fields through.
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            const int j = to.fieldIndex(name);
            if (j < 0) continue;
            const auto a = from.field(i).spec.type, b = to.field(j).spec.type;
            const bool textual = [](xbase::FieldType t) {
                return t == xbase::FieldType::Character || t == xbase::FieldType::Memo ||
                       t == xbase::FieldType::Varchar;
            }(a);
            const bool textTarget = b == xbase::FieldType::Character || b == xbase::FieldType::Memo ||
                                    b == xbase::FieldType::Varchar;
            if (a != b && !(textual && textTarget)) continue;
            pairs_.push_back({i, j, textual});
        }
        // A source table with code page 0 names no code page; its bytes are copied unchanged.
        transcode_ = from.codePage() != to.codePage() && from.codePage() != 0;
    }
    // The current source record's values, by target field.
    Result<std::vector<xbase::Assignment>> values()
    {
        std::vector<xbase::Assignment> out;
        out.reserve(pairs_.size());
        for (const auto &p : pairs_) {
            auto v = from_.get(p.from);
            if (!v) return v.error();
            // A null is left out of the list, so the target field gets no assignment from the
            // source. A later set() can still add one.
            if (v->isNull()) continue;
            if (p.textual && transcode_ && v->kind() == Value::Kind::Text)
                out.emplace_back(p.to, text(store::decodeText(v->str(), from_.codePage())));
            else
                out.emplace_back(p.to, std::move(*v));
        }
        return out;
    }

private:
    struct Pair {
        int from, to;
        bool textual;
    };
    // Both tables are held by reference and must outlive the copier. Values come from whatever
    // record the source stands on when values() is called.
    Table &from_;
    Table &to_;
    std::vector<Pair> pairs_;
    bool transcode_ = false;
};

// Replaces the field's assignment or adds one, which keeps at most one entry per field. A negative
// index, from a column the target does not have, is ignored, so callers need not test their
// fieldIndex results.
void set(std::vector<xbase::Assignment> &values, int field, Value v)
{
    if (field < 0) return;
    for (auto &a : values)
        if (a.first == field) {
            a.second = std::move(v);
            return;
        }
    values.emplace_back(field, std::move(v));
}

// The pointer leads into the vector and is good only until the list is next changed. A field index
// of -1 finds nothing, because neither the copier nor set() stores a negative index.
const Value *valueOf(const std::vector<xbase::Assignment> &values, int field)
{
    for (const auto &a : values)
        if (a.first == field) return &a.second;
    return nullptr;
}

// Decodes with the default code page, which fits because the copier has already converted the
// text. An absent, null or non-text value reads as an empty string.
QString textOf(const std::vector<xbase::Assignment> &values, int field)
{
    const Value *v = valueOf(values, field);
    return v && v->kind() == Value::Kind::Text ? store::decodeText(v->str()).trimmed() : QString();
}

// Absent and null both read as 0, and a fraction is cut off by the conversion.
qint64 numberOf(const std::vector<xbase::Assignment> &values, int field)
{
    const Value *v = valueOf(values, field);
    return v && !v->isNull() ? qint64(v->num()) : 0;
}

// The research key of an object: the appraisal name and the serial number, run together.
QString key(const QString &name, qint64 serial)
{
    // "Smith" with serial 23 gives "Smith23", but so does "Smith2" with serial 3. The key can
    // therefore narrow a search but not identify an object, which is why relatedRecords compares
    // the two parts again.
    return name.trimmed() + QString::number(serial);
}

struct Source {
    QString name;
    fs::path folder;
};

// The caption columns of the library and the label fields they come from.
struct CaptionColumn {
    // The fallback is the caption written when the label field is absent or blank.
    const char *column, *label, *fallback;
};
const CaptionColumn kCaptions[] = {{"nlabtype", "type", "Type"},
                                   {"nlabmat", "material", "Material"},
                                   {"nlabdate", "date", "Date"},
                                   {"nlaborigin", "origin", "Origin"},
                                   {"nlabmaker", "maker", "Maker"},
                                   {"nlabinsc", "inscript", "Inscription"},
                                   {"nlabtitle", "title", "Title"},
                                   {"nlabsub", "subject", "Subject"},
                                   {"nlabdesc", "desc", "Description"},
                                   {"nlabfeat", "features", "Features"},
                                   {"nlabprov", "provenance", "Provenance"},
                                   {"nlabcond", "condition", "Condition"},
                                   {"nlabmeas", "measure", "Measurements"},
                                   {"nlabcat", "cat", "Category"},
                                   {"nlabscat", "scat", "SubCategory"}};

// Opens an appraisal's table for reading only. The build treats an error from here as a table the
// appraisal does not have and goes on without it, so one missing or unreadable source does not
// stop the others.
Result<std::unique_ptr<Table>> openSource(const fs::path &folder, const char *table)
{
    std::error_code ec;
    const fs::path p = store::tablePath(folder, table);
    if (!fs::exists(p, ec)) return Error{Err::FileNotFound, p.string()};
    auto t = Table::open(p, xbase::OpenMode::ReadOnly);
    if (!t) t = Table::open(p, xbase::OpenMode::ReadOnly, false);  // a damaged index does not keep it out
    if (t) (*t)->setDeletedHidden(true);
    return t;
}

}  // namespace

// The phases depend on each other: the object pass fills firstIds and one count per source, the
// related passes read both, and tags and index come after the last append. An error return before
// the renames leaves the shared tables as they were.
Result<BuildResult> buildLibrary(const fs::path &root, const QDate &today, platform::Ui *ui)
{
    QElapsedTimer clock;
    clock.start();
    const fs::path shared = root / "sharedfiles";
    // The staging folder and the shared folder both lie under root, because the renames at the end
    // cannot carry a file from one file system to another.
    backup::Staging staging(root / "temprestore");
    if (!staging.ok())
        return Error{Err::WriteFailed, "The folder for building the research library cannot be made"};
    for (const char *t : kTables) {
        const store::TableDef *def = store::findTable(t);
        XB_TRY(Table::create(store::tablePath(staging.path, t), def->fields));
    }

    auto reg = appraisals::readRegister(root);
    if (!reg) return reg.error();
    std::vector<Source> sources;
    for (const auto &row : *reg) {
        // The name is compared trimmed and in upper case, so "Sample" and " sample " are both
        // passed over even when marked as included.
        if (!row.include || row.name.trimmed().toUpper() == QLatin1String("SAMPLE")) continue;
        sources.push_back({row.name.trimmed(), store::appraisalFolder(root, row.name.trimmed())});
    }
    // This order becomes the record order of all three tables. Names that differ only in letter
    // case keep their order from the register, since the sort is stable.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const Source &a, const Source &b) { return a.name.toUpper() < b.name.toUpper(); });
    BuildResult res;
    const int m = int(sources.size());

    // ---- objects
    note(ui, QStringLiteral("Building object research, this may take a few moments...."), 1);
    // Collects words while the objects are appended, keyed by record number and text slot. It
    // lives outside the block below because it is written only after the table is closed and
    // tagged.
    WordIndexBuilder words;
    std::vector<QString> firstIds(sources.size());  // each appraisal's first object's app_id
    {
        auto lib = Table::open(store::tablePath(staging.path, "objectarchive"), xbase::OpenMode::Exclusive);
        if (!lib) return lib.error();
        Table &to = **lib;
        const int appIdField = to.fieldIndex("app_id"), serialField = to.fieldIndex("serialno"),
                  keyField = to.fieldIndex("cappserial");
        // Position k here is the slot number of the k-th name in allTextFields(), and the search
        // reads the index by the same numbers. A missing column stays in the list as -1 so that
        // the later slots do not shift.
        std::vector<int> fieldSlots;
        for (const auto &f : allTextFields()) fieldSlots.push_back(to.fieldIndex(f));
        int n = 0;
        for (std::size_t a = 0; a < sources.size(); ++a) {
            const Source &s = sources[a];
            AppraisalCount count{s.name};
            // The captions of this appraisal, written on each of its records.
            std::vector<std::pair<int, Value>> captions;
            if (auto prefs = openSource(s.folder, "preferences");
                prefs && store::onFirstRecord(prefs->get())) {
                store::RecordReader p(**prefs);
                // The main value's title goes to nvalue1, and the four further ones move up by
                // one: val1 is written to nvalue2 and val4 to nvalue5.
                captions.emplace_back(to.fieldIndex("nvalue1"),
                                      text(p.text("appr_type").value_or({}).trimmed()));
                for (int i = 1; i <= 4; ++i)
                    captions.emplace_back(to.fieldIndex("nvalue" + std::to_string(i + 1)),
                                          text(p.text("val" + std::to_string(i)).value_or({}).trimmed()));
            }
            if (auto labels = openSource(s.folder, "labels"); labels) {
                // An empty label (or a label table without its record) gives the default caption.
                const bool record = store::onFirstRecord(labels->get());
                store::RecordReader l(**labels);
                auto label = [&](const std::string &f, const QString &fallback) {
                    const QString v = record && (*labels)->fieldIndex(f) >= 0
                                          ? l.text(f).value_or({}).trimmed()
                                          : QString();
                    // Without a labels table this lambda is not reached at all, and the records
                    // get no label captions, not even the defaults.
                    return v.isEmpty() ? fallback : v;
                };
                for (int i = 1; i <= 8; ++i)
                    captions.emplace_back(
                        to.fieldIndex("nlabflex" + std::to_string(i)),
                        text(label("flex" + std::to_string(i), QStringLiteral("Flex Field %1").arg(i))));
                for (const auto &c : kCaptions)
                    captions.emplace_back(to.fieldIndex(c.column),
                                          text(label(c.label, QString::fromLatin1(c.fallback))));
            }
            if (auto objects = openSource(s.folder, "object"); objects) {
                Table &from = **objects;
                Copier copy(from, to);
                const std::uint32_t total = from.recordCount();
                // Taken from record 1 without a look at its deletion mark. It stays empty when the
                // table has no records or its app_id is blank.
                if (total > 0 && from.go(1))
                    firstIds[a] = store::RecordReader(from).text("app_id").value_or({}).trimmed();
                for (std::uint32_t r = 1; r <= total; ++r) {
                    XB_TRY(from.go(r));
                    if (from.deleted()) continue;
                    auto values = copy.values();
                    if (!values) return values.error();
                    // The key is formed afresh only for a record that carries this appraisal's own
                    // name as app_id. With another app_id, the key copied from the source record
                    // stays as it is.
                    if (textOf(*values, appIdField).compare(s.name, Qt::CaseInsensitive) == 0)
                        set(*values, keyField, text(key(s.name, numberOf(*values, serialField))));
                    // Set after the copy, so the appraisal's captions win over a source column of
                    // the same name.
                    for (const auto &[f, v] : captions) set(*values, f, v);
                    XB_TRY(to.append(*values));
                    // An append goes to the end and the table is open exclusively, so the record
                    // count is now the new record's number. The word index is tied to these
                    // numbers.
                    const std::uint32_t recno = to.recordCount();
                    for (std::size_t k = 0; k < fieldSlots.size(); ++k)
                        if (const Value *v = valueOf(*values, fieldSlots[k]);
                            v && v->kind() == Value::Kind::Text)
                            words.add(recno, int(k), v->str());
                    ++count.objects;
                }
            }
            ++n;
            res.objects += count.objects;
            // Pushed for each source, even one without an object table. That keeps res.appraisals
            // in step with sources, and the related passes count into it by the same position.
            res.appraisals.push_back(count);
            note(ui,
                 QStringLiteral("Object research database being created...... %1 of %2 complete")
                     .arg(n)
                     .arg(std::max(0, m - 1)),
                 0.05);
        }
        note(ui, QStringLiteral("Finished creating object database research for %1 appraisals").arg(n), 1);
    }

    // ---- comparables and set lines, each with the appraisal's own app_id
    auto related = [&](const char *source, const char *target, const std::vector<std::string> &only,
                       const QString &start, const QString &progress, const QString &finished,
                       int AppraisalCount::*counter) -> Status {
        // Both related tables go through this one routine. The list of names limits the copied
        // fields, and the member pointer says which count of the appraisal goes up.
        note(ui, start, 1);
        auto lib = Table::open(store::tablePath(staging.path, target), xbase::OpenMode::Exclusive);
        if (!lib) return lib.error();
        Table &to = **lib;
        const int appIdField = to.fieldIndex("app_id"), serialField = to.fieldIndex("serialno"),
                  keyField = to.fieldIndex("cappserial");
        int n = 0;
        for (std::size_t a = 0; a < sources.size(); ++a) {
            const Source &s = sources[a];
            // The app_id found on the appraisal's first object, not the register name. The two can
            // differ, and the rows below are matched against what the objects carry.
            const QString &name = firstIds[a];
            if (auto rows = openSource(s.folder, source); rows) {
                Table &from = **rows;
                Copier copy(from, to, only);
                for (std::uint32_t r = 1; r <= from.recordCount(); ++r) {
                    XB_TRY(from.go(r));
                    if (from.deleted()) continue;
                    auto values = copy.values();
                    if (!values) return values.error();
                    QString appId = textOf(*values, appIdField);
                    // A row without an app_id takes that of the appraisal's first object, so
                    // relatedRecords can find it. If that is empty too, the row is still copied,
                    // but no key is formed for it.
                    if (appId.isEmpty()) {
                        appId = name;
                        set(*values, appIdField, text(name));
                    }
                    if (!name.isEmpty() && appId.compare(name, Qt::CaseInsensitive) == 0)
                        set(*values, keyField, text(key(name, numberOf(*values, serialField))));
                    XB_TRY(to.append(*values));
                    ++(res.appraisals[a].*counter);
                }
            }
            ++n;
            note(ui, progress.arg(n).arg(std::max(0, m - 1)), 0.05);
        }
        note(ui, finished.arg(n), 1);
        return {};
    };
    // Comparables copy only the fields named here, in lower case as the copier compares them. Set
    // lines pass an empty list and so copy all fields that match.
    XB_TRY(related("comparable", "comparchive",
                   {"id", "id_own", "serialno", "name", "desc", "valuetype", "value", "date", "image",
                    "print", "order", "app_id"},
                   QStringLiteral("Building comparable research database, this may take a few moments...."),
                   QStringLiteral("Comparables research database being created...... %1 of %2 complete"),
                   QStringLiteral("Finished creating comparables research database for %1 appraisals"),
                   &AppraisalCount::comparables));
    XB_TRY(related("objectset", "setarchive", {},
                   QStringLiteral("Building set details research, this may take a few moments...."),
                   QStringLiteral("Set Details research database being created...... %1 of %2 complete"),
                   QStringLiteral("Finished creating Set Details research database for %1 appraisals"),
                   &AppraisalCount::sets));
    for (const auto &c : res.appraisals) {
        res.comparables += c.comparables;
        res.sets += c.sets;
    }

    // Their tags, then the word index of the finished table.
    std::uint32_t records = 0;
    // The tags are made once the tables are full, so the appends above had none to keep up. The
    // count kept from objectarchive includes each record in the table, and run() compares it with
    // the table before it uses the index.
    for (const char *t : kTables) {
        auto lib = Table::open(store::tablePath(staging.path, t), xbase::OpenMode::Exclusive);
        if (!lib) return lib.error();
        XB_TRY((*lib)->createTags(store::findTable(t)->tags));
        if (std::string(t) == "objectarchive") records = (*lib)->recordCount();
    }
    XB_TRY(words.write(staging.path / "objectarchive.wix", store::tablePath(staging.path, "objectarchive"),
                       records));

    // Into place, file by file (rename keeps each file's time, so the index stays current).
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(staging.path, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    // The index last: until it is there, searches read the records.
    std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
        return (a.extension() == ".wix") < (b.extension() == ".wix");
    });
    // The old index goes before its table is replaced, so it is not left beside records it was not
    // built from. A first build has no such file, and the result is not looked at.
    fs::remove(shared / "objectarchive.wix", ec);
    for (const fs::path &f : files) {
        fs::rename(f, shared / f.filename(), ec);
        if (ec)
            return Error{Err::WriteFailed, "The research library could not be put in place: " + ec.message()};
    }

    // lastBuilt() reads this date back. Without a company table or a record in it the date is left
    // out, and the build still succeeds.
    if (auto company = Table::open(store::tablePath(shared, "company"), xbase::OpenMode::Shared);
        company && store::onFirstRecord(company->get()))
        XB_TRY(store::RecordWriter(**company).date("archdate", today).replace());
    // The result keeps the fraction, while the message cuts it off: 12900 milliseconds are 12.9
    // seconds here and 12 in the message.
    res.seconds = double(clock.elapsed()) / 1000.0;
    if (ui)
        ui->message({QStringLiteral("Processed research database in %1 seconds.  Click OK to continue.")
                         .arg(qint64(res.seconds)),
                     QStringLiteral("Finished creating research database"), platform::Icon::Information,
                     platform::Buttons::Ok, 0, 4});
    return res;
}

// Reads the finished table instead of the source appraisals, with the same slot numbering as the
// build. Record numbers in the index are those of the table as it stands.
Status reindexWords(const fs::path &root)
{
    const fs::path shared = root / "sharedfiles";
    const fs::path path = store::tablePath(shared, "objectarchive");
    WordIndexBuilder words;
    std::uint32_t records = 0;
    {
        auto lib = Table::open(path, xbase::OpenMode::ReadOnly);
        if (!lib) return lib.error();
        Table &t = **lib;
        std::vector<int> fieldSlots;
        for (const auto &f : allTextFields()) fieldSlots.push_back(t.fieldIndex(f));
        // Deleted records count here although their words are skipped below, because the search
        // compares this number with the table's full record count.
        records = t.recordCount();
        for (std::uint32_t r = 1; r <= records; ++r) {
            XB_TRY(t.go(r));
            if (t.deleted()) continue;
            for (std::size_t k = 0; k < fieldSlots.size(); ++k) {
                if (fieldSlots[k] < 0) continue;
                auto v = t.get(fieldSlots[k]);
                if (v && v->kind() == Value::Kind::Text) words.add(r, int(k), v->str());
            }
        }
    }
    return words.write(shared / "objectarchive.wix", path, records);
}

// Tries the cappserial tag first and falls back to reading the whole table. In both cases
// matches() decides, so a key that reads alike does not bring in another object's row. The result
// holds record numbers, in index order from the tag and in table order from the full read.
std::vector<std::uint32_t> relatedRecords(Table &related, const QString &appId, qint64 serialno)
{
    std::vector<std::uint32_t> out;
    const int appField = related.fieldIndex("app_id"), serialField = related.fieldIndex("serialno");
    if (appField < 0 || serialField < 0) return out;
    const QString want = appId.trimmed();
    // Tests the current record. The serial number comes first, as it is cheaper to compare than
    // decoded text.
    auto matches = [&]() {
        if (related.deleted()) return false;
        auto v = related.get(serialField);
        if (!v || v->isNull() || qint64(v->num()) != serialno) return false;
        return store::RecordReader(related).text("app_id").value_or({}).trimmed().compare(
                   want, Qt::CaseInsensitive) == 0;
    };
    // Remembered because both walks move the table; the caller's record is set again before
    // returning, if there was one.
    const std::uint32_t at = related.recno();
    const QString k = key(want, serialno);
    bool narrowed = false;
    if (related.hasIndex() && related.setOrder("cappserial")) {
        // The stored key narrows the walk (it may also hold other objects' rows); the two values decide.
        auto found = related.seek(Value::text(store::encodeText(k)));
        if (found && *found)
            while (!related.eof()) {
                const QString stored = store::RecordReader(related).text("cappserial").value_or({}).trimmed();
                // Index order keeps equal beginnings together, so the first key that starts
                // differently ends the walk. With the key "Smith2" the walk also passes "Smith23",
                // which matches() turns down.
                if (!stored.startsWith(k)) break;
                narrowed = true;
                if (matches()) out.push_back(related.recno());
                if (!related.skip(1)) break;
            }
    }
    // Without the tag, or when no stored key reads as expected (another letter
    // case, a key left empty), every record is read.
    if (!narrowed) {
        // Reads by record number, which also reaches rows whose stored key is empty or out of
        // date.
        for (std::uint32_t r = 1; r <= related.recordCount(); ++r)
            if (related.go(r) && matches()) out.push_back(r);
    }
    if (at >= 1 && at <= related.recordCount()) (void)related.go(at);
    return out;
}

std::vector<std::uint32_t> historyOf(Table &library, const QString &guid)
{
    std::vector<std::uint32_t> out;
    const QString want = guid.trimmed();
    // A blank GUID returns nothing; otherwise it would match all records whose GUID is blank.
    if (want.isEmpty()) return out;
    const int f = library.fieldIndex("guid");
    const std::uint32_t at = library.recno();
    for (std::uint32_t r = 1; r <= library.recordCount(); ++r) {
        if (!library.go(r) || library.deleted()) continue;
        auto v = library.get(f);
        // Letter case counts here, unlike in the app_id comparison of relatedRecords.
        if (v && store::decodeText(v->str()).trimmed() == want) out.push_back(r);
    }
    if (at >= 1 && at <= library.recordCount()) (void)library.go(at);
    return out;
}

// Copies from the record the library stands on, so the caller must position it first. The values
// are read before the target is held, and the fields that belong to the new appraisal then replace
// the copied ones.
Result<qint64> copyToAppraisal(Table &library, const fs::path &root, const QString &appraisal)
{
    const fs::path folder = store::appraisalFolder(root, appraisal.trimmed());
    auto other = Table::open(store::tablePath(folder, "object"), xbase::OpenMode::Shared);
    if (!other) return other.error();
    Table &to = **other;
    to.setDeletedHidden(true);
    Copier copy(library, to);
    auto values = copy.values();
    if (!values) return values.error();
    QString appId = appraisal.trimmed();
    // The customer record's customerid is the preferred app_id. The appraisal's name serves when
    // the table cannot be opened or the id is blank.
    if (auto cust = Table::open(store::tablePath(folder, "customer"), xbase::OpenMode::ReadOnly)) {
        const QString id = store::firstRecordText(cust->get(), "customerid").trimmed();
        if (!id.isEmpty()) appId = id;
    }
    // Taken before the numbers are drawn and kept until the function returns, so it spans the
    // numbering, the append and the index refresh. Drawing numbers before it would separate them
    // from the append they are meant for.
    objects::AppendHold hold(to);
    XB_TRY(hold.take());
    auto prefs = Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::Shared);
    // The preferences table is optional here: if it does not open, a null pointer is passed and
    // the numbers are taken from the object table's side.
    auto next = objects::takeNumbers(to, prefs ? prefs->get() : nullptr);
    if (!next) return next.error();
    set(*values, to.fieldIndex("id"), Value::number(double(next->id)));
    set(*values, to.fieldIndex("serialno"), Value::number(double(next->serialno)));
    set(*values, to.fieldIndex("app_id"), text(appId));
    set(*values, to.fieldIndex("guid"), text(objects::newGuid()));
    set(*values, to.fieldIndex("cappserial"), text(objects::researchKey(appId, next->serialno)));
    set(*values, to.fieldIndex("quantity"), Value::integer(0));
    set(*values, to.fieldIndex("use_set"), Value::logical(false));
    set(*values, to.fieldIndex("useweight"), Value::logical(false));
    XB_TRY(to.append(*values));
    XB_TRY(objects::refreshIndexCopies(to));
    return next->serialno;
}

}  // namespace research
