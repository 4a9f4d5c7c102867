// curavel-cli table ...: create, inspect, dump, load, pack, zap and verify tables.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "store/codepage.h"
#include "xbase/table.h"

namespace cli {

using namespace xbase;

// Errors go to standard error as UTF-8, which keeps standard output free for JSON and counts. The
// other error helpers here end in this overload, so the "Error N: text" form is set in this one
// place.
void printError(int number, const QString &message)
{
    std::fprintf(stderr, "Error %d: %s\n", number, message.toUtf8().constData());
}

// Builds the message from the virtual name() and synopsis(), so a command gets its usage line
// without writing one. The returned kUsage lets run() end with a plain return of this call.
int Command::usage() const
{
    printError(
        11, QStringLiteral("usage: %1 %2").arg(QString::fromLatin1(name()), QString::fromLatin1(synopsis())));
    return kUsage;
}

void printError(const xbase::Error &e)
{
    printError(e.number(), QString::fromStdString(e.message));
}

// Prints and returns the exit code in one step, for callers that end with it. Unlike fail() below,
// it has external linkage and can be called from other sources.
int failedWith(const xbase::Error &e)
{
    printError(e);
    return kFailed;
}

namespace {

// Turns a store error into the exit code kFailed, so that a command can write "return fail(...)"
// at each step that may go wrong.
int fail(const Error &e)
{
    printError(e.number(), QString::fromStdString(e.message));
    return kFailed;
}

// Reading goes on without a missing structural index; the reader is told.
void noteMissingCompanions(const Table &tb)
{
    // Both notes go to standard error and neither stops the command: the caller's output stays
    // readable by a program while a person still sees what was missing.
    if (tb.indexMissing())
        std::fprintf(stderr, "Note: the structural index %s is missing; records are read in record order\n",
                     indexPathFor(tb.path()).filename().string().c_str());
    if (!tb.memoProblem().empty())
        std::fprintf(stderr, "Warning: %s; memo values are read as null\n", tb.memoProblem().c_str());
}

// For wrong arguments, where fail() is for work that went wrong: the caller sees kUsage instead of
// kFailed and can tell the two apart.
int usageError(const QString &message)
{
    printError(static_cast<int>(Err::InvalidArgument), message);
    return kUsage;
}

// Drops trailing blanks and zero bytes, in any mix, from the bytes before they are decoded. An
// all-blank value becomes the empty string. Leading blanks stay.
std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Returns the value with its JSON quotes, ready to be placed raw. An empty date is an empty string
// and not null, and valueFromJson reads it back the same way.
std::string dateText(Date d)
{
    if (d.empty()) return "\"\"";
    int y, m, dd;
    d.toYmd(y, m, dd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d\"", y, m, dd);
    return buf;
}

std::string dateTimeText(DateTime t)
{
    // An empty datetime has no day to convert, so it leaves before the Julian day arithmetic.
    if (t.empty()) return "\"\"";
    // Stored milliseconds are rounded to the second, as the datetime type holds seconds.
    std::int64_t secs = (std::int64_t(t.msec) + 500) / 1000;
    std::int32_t jdn = t.jdn;
    // Rounding can reach midnight of the next day: 86399600 ms plus 500, divided by 1000, is 86400
    // seconds, which would print as hour 24. It becomes second 0 and the day moves on by one.
    // 45296499 ms gives 45296 and prints as 12:34:56.
    if (secs >= 86400) {
        secs -= 86400;
        ++jdn;
    }
    int y, m, d;
    fromJulianDay(jdn, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", y, m, d, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

// Gives one field value as finished JSON text. Null and raw fields are settled before the switch,
// since for those the declared type does not say how to read the value. Text is decoded from the
// code page cp. Apart from the raw hex form, valueFromJson takes the same shapes back, so the two
// switches should change together.
std::string valueJson(const FieldInfo &f, const Value &v, std::uint8_t cp)
{
    if (v.isNull()) return "null";
    // A field of a kind we do not know: its bytes, in hex.
    if (f.foreign == FieldInfo::Foreign::Raw)
        return jsonString(
            QString::fromLatin1(QByteArray::fromRawData(v.str().data(), qsizetype(v.str().size())).toHex()));
    switch (f.spec.type) {
        case FieldType::Character:
            // Character values lose their trailing padding here. Varchar and memo text below is
            // written in full, because trailing blanks there are part of the value.
            return jsonString(store::decodeText(rtrim(v.str()), cp));
        case FieldType::Varchar:
        case FieldType::Memo:
            return jsonString(store::decodeText(v.str(), cp));
        case FieldType::Varbinary:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob:
            // These bytes are not text in any code page, so they go out as base64. fromRawData
            // only borrows the bytes of v, which is enough because toBase64 makes its own copy
            // within the same expression.
            return jsonString(QString::fromLatin1(
                QByteArray::fromRawData(v.str().data(), qsizetype(v.str().size())).toBase64()));
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double:
            return jsonNumber(v.num());
        case FieldType::Integer:
            return std::to_string(v.integer());
        case FieldType::Currency:
            // An amount is written as a string, not a JSON number, so that a reader does not push
            // it through a binary double and lose exact decimals.
            return "\"" + v.currency().toString() + "\"";
        case FieldType::Date:
            return dateText(v.date());
        case FieldType::DateTime:
            return dateTimeText(v.dateTime());
        case FieldType::Logical:
            return v.logical() ? "true" : "false";
    }
    // Reached only by a type value that has no case above; the record then still forms valid JSON.
    return "null";
}

// The way back from valueJson: checks that the JSON value has the shape the field's type wants and
// converts it. Whatever does not fit comes back as a TypeMismatch that names the field, and
// nothing is written here. Width and key rules are not checked at this point; they show up when
// the record is appended.
Result<Value> valueFromJson(const FieldInfo &f, const QJsonValue &j, std::uint8_t cp)
{
    const std::string field = f.spec.name;
    auto mismatch = [&](const char *expected) {
        return makeError(Err::TypeMismatch, "field " + field + " expects " + expected);
    };
    // Null is accepted for every type at this point. Whether the field may hold it is for the
    // caller to check, as LoadCmd does through spec.nullable.
    if (j.isNull()) return Value::null();
    switch (f.spec.type) {
        case FieldType::Character:
        case FieldType::Varchar:
        case FieldType::Memo: {
            if (!j.isString()) return mismatch("a string");
            bool lossy = false;
            std::string bytes = store::encodeText(j.toString(), cp, &lossy);
            // Text that would change on its way into the table's code page is refused, rather than
            // stored with characters replaced.
            if (lossy)
                return makeError(
                    Err::TypeMismatch,
                    "field " + field + ": text has characters the table's code page cannot hold");
            return Value::text(std::move(bytes));
        }
        case FieldType::Varbinary:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob: {
            if (!j.isString()) return mismatch("a base64 string");
            auto decoded = QByteArray::fromBase64Encoding(j.toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            // With AbortOnBase64DecodingErrors one bad character fails the whole value; Qt's
            // default would skip it and return other bytes than were meant.
            if (!decoded) return mismatch("a base64 string");
            return Value::bytes((*decoded).toStdString());
        }
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double:
            if (j.isDouble()) return Value::number(j.toDouble());
            // A string is also taken for a numeric field if it parses as a currency amount, and is
            // then passed on as currency, without going through a double.
            if (j.isString()) {
                Currency c;
                if (Currency::parse(j.toString().toStdString(), c)) return Value::currency(c);
            }
            return mismatch("a number");
        case FieldType::Integer: {
            if (!j.isDouble()) return mismatch("an integer");
            const double d = j.toDouble();
            // JSON numbers arrive as doubles, so the value must be whole and fit 32 bits. 2.5
            // fails the first test because its truncated form, 2, differs; 2147483648 is whole but
            // fails the upper bound.
            if (d != static_cast<double>(static_cast<long long>(d)) || d < -2147483648.0 || d > 2147483647.0)
                return mismatch("an integer");
            return Value::integer(static_cast<std::int32_t>(d));
        }
        case FieldType::Currency: {
            Currency c;
            // The string form is tried first because it is exact. A plain JSON number is accepted
            // too, and a string that does not parse falls through to the mismatch.
            if (j.isString() && Currency::parse(j.toString().toStdString(), c)) return Value::currency(c);
            if (j.isDouble()) return Value::number(j.toDouble());
            return mismatch("an amount such as \"12.5000\"");
        }
        case FieldType::Date: {
            if (!j.isString()) return mismatch("a date \"YYYY-MM-DD\"");
            const QString s = j.toString();
            // The empty string stands for the empty date, which is a value of its own and
            // different from null.
            if (s.isEmpty()) return Value::date({});
            const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
            // The pattern alone is not enough: 2023-02-30 has the right shape but is no day of the
            // calendar, and QDate reports it as invalid.
            if (!d.isValid()) return mismatch("a date \"YYYY-MM-DD\"");
            return Value::date(Date::fromYmd(d.year(), d.month(), d.day()));
        }
        case FieldType::DateTime: {
            if (!j.isString()) return mismatch("a datetime \"YYYY-MM-DDTHH:MM:SS\"");
            const QString s = j.toString();
            if (s.isEmpty()) return Value::dateTime({});
            // Static, so the pattern is compiled once and not again for each value of a long load.
            // It takes a T or a blank between date and time, and has no room for fractions or a
            // time zone.
            static const QRegularExpression re(
                QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})$"));
            const auto m = re.match(s);
            if (!m.hasMatch()) return mismatch("a datetime \"YYYY-MM-DDTHH:MM:SS\"");
            const DateTime t =
                DateTime::fromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                    m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            // The pattern checks digits, not ranges. An empty result is taken as a refusal here,
            // since an intended empty datetime was already returned for the empty string above.
            if (t.empty()) return mismatch("a valid datetime");
            return Value::dateTime(t);
        }
        case FieldType::Logical:
            if (!j.isBool()) return mismatch("true or false");
            return Value::logical(j.toBool());
    }
    return mismatch("a value");
}

}  // namespace

// Writes the table's current record as one JSON object; the caller positions the table first. keys
// must come from jsonKeys() for the same table, as it is indexed by field number. On failure the
// result is empty and error is set. On success error is left untouched, so the caller must pass a
// fresh Error and test its code.
std::string recordJson(Table &tb, const std::vector<std::string> &keys, Error &error)
{
    JsonObjectWriter w;
    for (int i = 0; i < tb.fieldCount(); ++i) {
        auto v = tb.get(i);
        // The exception is narrow: the error must be MemoInvalid and the field a memo type. Any
        // other failure ends the record just below.
        if (!v && v.error().code == Err::MemoInvalid && isMemoType(tb.field(i).spec.type)) {
            // One bad memo pointer is one bad value, not a bad table: null, and said.
            std::fprintf(stderr, "Record %u, field %s: %s\n", tb.recno(),
                         store::decodeText(tb.field(i).spec.name, tb.nameCodePage()).toUtf8().constData(),
                         v.error().text().c_str());
            w.rawKey(keys[std::size_t(i)], "null");
            continue;
        }
        if (!v) {
            error = v.error();
            return {};
        }
        w.rawKey(keys[std::size_t(i)], valueJson(tb.field(i), *v, tb.codePage()));
    }
    // The two extra members start with an underscore. LoadCmd knows both names, so dumped lines
    // can be loaded again.
    w.integer("_recno", tb.recno());
    w.boolean("_deleted", tb.deleted());
    return w.finish();
}

// One lower-case UTF-8 key per field, in field order. It is apart from recordJson so that a dump
// works the names out once and not for each record. Names are decoded with nameCodePage(), which
// may differ from the code page of the data.
std::vector<std::string> jsonKeys(const Table &tb)
{
    std::vector<std::string> keys;
    for (const auto &f : tb.fields())
        keys.push_back(store::decodeText(f.spec.name, tb.nameCodePage()).toLower().toUtf8().toStdString());
    return keys;
}

namespace {

// Splits "FILE [--flag] [--opt value]" style arguments.
struct Args {
    QStringList positional;
    QStringList flags;
    QMap<QString, QString> options;
};

// Sorts the arguments into three groups without judging them; each command refuses what it does
// not know. With --order listed as taking a value, "T.dbf --order NAME --deleted" gives the
// positional T.dbf, the option --order = NAME and the flag --deleted. A repeated option keeps its
// last value.
Args splitArgs(const QStringList &args, const QStringList &optionsWithValue)
{
    Args a;
    for (int i = 0; i < args.size(); ++i) {
        const QString &s = args[i];
        if (s.startsWith(QLatin1String("--"))) {
            // The value is taken as it stands, even when it starts with two dashes. An option at
            // the very end has no value left and lands among the flags, where commands report it
            // instead of running without it.
            if (optionsWithValue.contains(s) && i + 1 < args.size())
                a.options[s] = args[++i];
            else
                a.flags << s;
        } else {
            a.positional << s;
        }
    }
    return a;
}

std::filesystem::path toPath(const QString &s)
{
    return std::filesystem::path(s.toStdString());
}

// Checks the arguments, the field list and the block size before Table::create is called, so a
// typing mistake leaves no file behind.
class CreateCmd : public Command {
public:
    const char *name() const override { return "create"; }
    const char *synopsis() const override { return "FILE.dbf \"FIELDS\" [--blocksize N]"; }
    int run(const QStringList &args) override
    {
        const Args a = splitArgs(args, {QStringLiteral("--blocksize")});
        if (a.positional.size() != 2 || !a.flags.isEmpty())
            return usageError(QStringLiteral("create needs FILE and FIELDS"));
        auto fields = parseFieldList(a.positional[1].toStdString());
        if (!fields) return fail(fields.error());
        CreateOptions opts;
        if (a.options.contains(QStringLiteral("--blocksize"))) {
            bool ok = false;
            const int bs = a.options[QStringLiteral("--blocksize")].toInt(&ok);
            // The upper bound also keeps the narrowing to 16 bits below from changing the value.
            // Without the option, opts keeps its own default.
            if (!ok || bs < 1 || bs > 32767)
                return usageError(QStringLiteral("block size must be 1 to 32767"));
            opts.memoBlockSize = static_cast<std::uint16_t>(bs);
        }
        if (auto st = Table::create(toPath(a.positional[0]), *fields, opts); !st) return fail(st.error());
        return kOk;
    }
};

// Describes a table as a single JSON object without changing it: the file is opened read-only.
// Members such as skipped_fields, index, container, blocksize and memo appear only when they
// apply, so a reader must treat them as optional. A missing index or memo trouble is reported as a
// member here, not as a note on standard error.
class InfoCmd : public Command {
public:
    const char *name() const override { return "info"; }
    const char *synopsis() const override { return "FILE.dbf"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("info needs FILE"));
        auto t = Table::open(toPath(args[0]), OpenMode::ReadOnly);
        if (!t) return fail(t.error());
        Table &tb = **t;
        JsonObjectWriter w;
        w.integer("type", tb.version());
        w.integer("records", tb.recordCount());
        w.integer("codepage", tb.codePage());
        w.string("codepage_from", QString::fromLatin1(tb.codePageSource()));
        w.string("codepage_name", store::codePageName(tb.codePage()));
        std::string fields = "[";
        const auto specs = tb.fieldSpecs();
        // The index i runs through fieldSpecs(), field() and longFieldNames() together, so the
        // three must keep the same field order.
        for (std::size_t i = 0; i < specs.size(); ++i) {
            std::string one = fieldJson(specs[i], tb.nameCodePage());
            // What the file adds to a field: its container's long name; another
            // writer's type or width (the letter the file has, and how it reads).
            JsonObjectWriter extra;
            const FieldInfo &fi = tb.field(int(i));
            if (!tb.longFieldNames().empty())
                extra.string("long_name", store::decodeText(tb.longFieldNames()[i], tb.nameCodePage()));
            if (fi.foreign != FieldInfo::Foreign::None) {
                extra.string("stored_type", QString(QChar::fromLatin1(fi.storedType)));
                extra.boolean("raw", fi.foreign == FieldInfo::Foreign::Raw);
            }
            // Merges two finished objects by cutting the braces off the second and inserting it
            // before the closing brace of the first: {"name":"A"} and {"raw":true} become
            // {"name":"A","raw":true}. An empty object is just two braces, and the size test skips
            // it, which avoids a stray comma.
            if (const std::string e = extra.finish(); e.size() > 2)
                one.insert(one.size() - 1, "," + e.substr(1, e.size() - 2));
            fields += (i ? "," : "") + one;
        }
        fields += "]";
        if (!tb.skippedFields().empty()) {
            std::string skipped = "[";
            for (const auto &n : tb.skippedFields())
                skipped +=
                    (skipped.size() > 1 ? "," : "") + jsonString(store::decodeText(n, tb.nameCodePage()));
            w.raw("skipped_fields", skipped + "]");
        }
        w.raw("fields", fields);
        std::string tags = "[";
        // Fetched once before the loop. Each tag is matched by name against this list; a tag that
        // is not in it gets no usable member at all, so its absence means no problem was reported.
        const auto unusable = tb.unusableTags();
        for (const auto &t : tb.tagDefs()) {
            JsonObjectWriter tw;
            tw.string("name", QString::fromStdString(t.name));
            tw.string("expr", store::decodeText(t.keyExpr, tb.codePage()));
            tw.string("for", store::decodeText(t.forExpr, tb.codePage()));
            tw.boolean("descending", t.descending);
            tw.boolean("unique", t.unique);
            tw.boolean("candidate", t.candidate);
            for (const auto &[name, problem] : unusable)
                if (name == t.name) {
                    tw.boolean("usable", false);
                    tw.string("problem", store::decodeText(problem, tb.codePage()));
                }
            if (tags.size() > 1) tags += ",";
            tags += tw.finish();
        }
        tags += "]";
        w.raw("tags", tags);
        if (tb.indexMissing()) w.string("index", QStringLiteral("missing"));
        if (!tb.containerPath().empty())
            w.string("container", QString::fromStdString(tb.containerPath().filename().string()));
        if (tb.hasMemo()) w.integer("blocksize", tb.memoBlockSize());
        if (!tb.memoProblem().empty()) w.string("memo", QString::fromStdString(tb.memoProblem()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
};

// Prints records as JSON lines, in record order or in a tag's order, optionally filtered. Lines
// are printed as the records are visited, so a failure midway leaves the earlier ones on standard
// output and shows in the exit code.
class DumpCmd : public Command {
public:
    const char *name() const override { return "dump"; }
    const char *synopsis() const override
    {
        return "FILE.dbf [--deleted] [--order TAG [--descending]] [--for \"EXPR\"]";
    }
    int run(const QStringList &args) override
    {
        const Args a = splitArgs(args, {QStringLiteral("--order"), QStringLiteral("--for")});
        if (a.positional.size() != 1) return usageError(QStringLiteral("dump needs FILE"));
        // This also catches --order or --for given last without a value, since splitArgs puts
        // those among the flags.
        for (const auto &f : a.flags)
            if (f != QLatin1String("--deleted") && f != QLatin1String("--descending"))
                return usageError(QStringLiteral("unknown option %1").arg(f));
        auto t = Table::open(toPath(a.positional[0]), OpenMode::ReadOnly);
        if (!t) return fail(t.error());
        Table &tb = **t;
        noteMissingCompanions(tb);
        tb.setDeletedHidden(!a.flags.contains(QStringLiteral("--deleted")));
        if (a.options.contains(QStringLiteral("--order"))) {
            // Left empty unless --descending is given, so that setOrder can tell "not asked" from
            // an explicit direction.
            std::optional<bool> descending;
            if (a.flags.contains(QStringLiteral("--descending"))) descending = true;
            if (auto st = tb.setOrder(a.options[QStringLiteral("--order")].toStdString(), descending); !st)
                return fail(st.error());
        } else if (a.flags.contains(QStringLiteral("--descending"))) {
            return usageError(QStringLiteral("--descending needs --order"));
        }
        const auto keys = jsonKeys(tb);
        std::optional<Expr> cond;
        if (a.options.contains(QStringLiteral("--for"))) {
            // The expression is encoded to the table's code page first, so that literals in it are
            // in the same bytes as the field data they are compared with.
            auto e = Expr::parse(store::encodeText(a.options[QStringLiteral("--for")], tb.codePage()), tb);
            if (!e) return fail(e.error());
            cond = std::move(*e);
        }
        auto print = [&]() -> int {
            Error e;
            const std::string line = recordJson(tb, keys, e);
            if (e.code != Err::None) return fail(e);
            std::printf("%s\n", line.c_str());
            return kOk;
        };
        // Without a condition each record passes. The result can be an error as well as true or
        // false, so callers check it before they use the answer.
        auto meets = [&]() -> Result<bool> { return cond ? cond->test(tb) : Result<bool>(true); };
        // In record order, a condition a tag answers visits only the records of its key range.
        if (cond && !a.options.contains(QStringLiteral("--order"))) {
            // There are two levels to check: planRecords may fail, or it may succeed with no plan,
            // meaning no tag answers the condition. In the second case control falls to the full
            // walk below.
            auto plan = tb.planRecords(*cond);
            if (!plan) return fail(plan.error());
            if (*plan) {
                for (std::uint32_t r : **plan) {
                    if (auto st = tb.goScattered(r); !st) return fail(st.error());
                    // The plan names record numbers directly, so hidden deleted records have to be
                    // passed over here. The condition is tested again as well, so a planned record
                    // that does not meet it is not printed.
                    if (!tb.visible()) continue;
                    auto ok = meets();
                    if (!ok) return fail(ok.error());
                    if (*ok)
                        if (int rc = print(); rc != kOk) return rc;
                }
                return kOk;
            }
        }
        // The full walk, in the order set above. It has no visible() test of its own and leaves
        // hidden records to goTop and skip.
        if (auto st = tb.goTop(); !st) return fail(st.error());
        while (!tb.eof()) {
            auto ok = meets();
            if (!ok) return fail(ok.error());
            if (*ok)
                if (int rc = print(); rc != kOk) return rc;
            if (auto st = tb.skip(1); !st) return fail(st.error());
        }
        return kOk;
    }
};

// Appends records from JSON lines on standard input, in three stages: read and check the whole
// input into memory, copy the table's files aside, then append. Memory use therefore grows with
// the input. The table is held exclusively from before the checks, because they depend on its
// fields and code page.
class LoadCmd : public Command {
public:
    const char *name() const override { return "load"; }
    const char *synopsis() const override { return "FILE.dbf < records.jsonl"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("load needs FILE"));
        auto t = Table::open(toPath(args[0]), OpenMode::Exclusive);
        if (!t) return fail(t.error());
        Table &tb = **t;
        // Every line is checked before the first record is written: a bad line
        // leaves the table as it was.
        struct Row {
            std::vector<Assignment> values;
            bool deleted = false;
            int line = 0;
        };
        std::vector<Row> rows;
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return fail(makeError(Err::ReadFailed, "standard input"));
        int lineNo = 0;
        while (!in.atEnd()) {
            const QByteArray line = in.readLine().trimmed();
            // Counted before blank lines are skipped, so the number in a message matches the line
            // in the input.
            ++lineNo;
            if (line.isEmpty()) continue;
            QJsonParseError pe;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &pe);
            const auto lineError = [&](const std::string &what) {
                return fail(makeError(Err::InvalidArgument, "line " + std::to_string(lineNo) + ": " + what));
            };
            if (pe.error != QJsonParseError::NoError || !doc.isObject())
                return lineError("not a JSON object: " + pe.errorString().toStdString());
            Row row;
            row.line = lineNo;
            const QJsonObject obj = doc.object();
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                // Skipped, not refused, so that the output of dump can be fed back. Records are
                // appended and receive new numbers.
                if (it.key() == QLatin1String("_recno")) continue;
                if (it.key() == QLatin1String("_deleted")) {
                    if (!it.value().isBool()) return lineError("_deleted must be true or false");
                    row.deleted = it.value().toBool();
                    continue;
                }
                const int fi = tb.fieldIndex(it.key().toStdString());
                if (fi < 0) return lineError("the table has no field '" + it.key().toStdString() + "'");
                auto v = valueFromJson(tb.field(fi), it.value(), tb.codePage());
                if (!v) return lineError(v.error().message);
                // valueFromJson lets null through for any field, so this is where a field that is
                // not nullable refuses it, while the table is still untouched.
                if (v->isNull() && !tb.field(fi).spec.nullable)
                    return lineError("field " + tb.field(fi).spec.name + " does not accept null values");
                // Fields the line does not mention are simply not in the list; append receives
                // only the assignments that were given.
                row.values.emplace_back(fi, std::move(*v));
            }
            rows.push_back(std::move(row));
        }
        // A load is one change. What only the write can tell (a number too wide
        // for its field, a key a candidate tag already holds) may still stop it
        // midway: the table's files as they were are kept beside it until every
        // record is in, and put back when one is refused.
        std::vector<std::filesystem::path> files{tb.path()};
        // A table may have no memo or index file: the path is then empty or nothing exists there,
        // and there is nothing to keep.
        for (const auto &p : {tb.memoPath(), tb.indexPath()})
            if (!p.empty() && std::filesystem::exists(p)) files.push_back(p);
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> kept;
        // Holds kept by reference, so it removes whatever has been listed by the time it is
        // called. Removal errors are ignored, as the load's result is already settled by then.
        auto dropKept = [&kept] {
            std::error_code ec;
            for (const auto &k : kept) std::filesystem::remove(k.second, ec);
        };
        for (const auto &f : files) {
            std::filesystem::path copy = f;
            // Appended to the whole file name, not put in place of the extension: people.dbf
            // becomes people.dbf.loading. The table, memo and index files often share a stem, and
            // replacing the extension would give them one and the same copy.
            copy += ".loading";
            std::error_code ec;
            std::filesystem::copy_file(f, copy, std::filesystem::copy_options::overwrite_existing, ec);
            // Listed before ec is looked at, so that a copy that broke off halfway is removed by
            // dropKept as well.
            kept.emplace_back(f, copy);
            if (ec) {
                dropKept();
                return fail(makeError(Err::WriteFailed,
                                      "the table could not be kept before the load: " + ec.message()));
            }
        }
        // Undoes a load that stopped midway and names the input line that caused it. Renaming
        // moves each copy over its file, so after a full restore no .loading files remain and
        // dropKept is not needed.
        auto refused = [&](const Row &row, const Error &e) {
            // After this the reference tb no longer points to a table, so nothing below may use
            // it. The row and the error live outside the table and stay usable.
            t->reset();  // closed before its files are put back
            std::error_code ec;
            for (const auto &[file, copy] : kept) std::filesystem::rename(copy, file, ec);
            Error named = e;
            named.message = "line " + std::to_string(row.line) + ": " + e.message +
                            (ec ? "; the table could not be put back as it was: " + ec.message()
                                : "; nothing was loaded");
            return fail(named);
        };
        for (const auto &row : rows)
            if (auto st = tb.append(row.values, row.deleted); !st) return refused(row, st.error());
        if (auto st = tb.sync(); !st) return refused(rows.back(), st.error());
        // The copies may go only after sync has succeeded; until then they are the way back to the
        // earlier state.
        dropKept();
        return kOk;
    }
};

// A lost memo file: an empty one in its place, the records' memo pointers
// emptied and kept aside, one line each, beside the table.
class MendMemoCmd : public Command {
public:
    const char *name() const override { return "mend-memo"; }
    const char *synopsis() const override { return "FILE.dbf"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("mend-memo needs FILE"));
        const std::filesystem::path path = toPath(args[0]);
        auto lost = Table::recreateLostMemo(path);
        if (!lost) return fail(lost.error());
        std::filesystem::path aside = path;
        // The new ending replaces .dbf: people.dbf gives people.lost-memo-pointers.txt in the same
        // folder. The file is opened with Truncate, so a list from an earlier run under that name
        // is replaced.
        aside.replace_extension(".lost-memo-pointers.txt");
        QFile out(QString::fromStdString(aside.string()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(makeError(Err::WriteFailed, aside.string()));
        // Tab-separated with a heading line. Block 12 of the field NOTES in record 7 is written as
        // 7, NOTES and 12. With no pointers lost the file holds the heading alone.
        out.write("record\tfield\tblock\n");
        for (const auto &l : *lost)
            out.write(QByteArray::number(l.recno) + '\t' + QByteArray::fromStdString(l.field) + '\t' +
                      QByteArray::number(l.block) + '\n');
        out.close();
        JsonObjectWriter w;
        w.integer("pointers", qint64(lost->size()));
        w.string("kept_in", QString::fromStdString(aside.filename().string()));
        std::printf("%s\n", w.finish().c_str());
        return kOk;
    }
};

// Needs the table exclusively, as do the other commands that change an existing table through an
// open handle. If another user has it open, the open fails and nothing is changed.
class PackCmd : public Command {
public:
    const char *name() const override { return "pack"; }
    const char *synopsis() const override { return "FILE.dbf"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("pack needs FILE"));
        auto t = Table::open(toPath(args[0]), OpenMode::Exclusive);
        if (!t) return fail(t.error());
        if (auto st = (*t)->pack(); !st) return fail(st.error());
        return kOk;
    }
};

// Starts as soon as the table is open: it asks for no confirmation and, unlike load, keeps no
// copies to go back to.
class ZapCmd : public Command {
public:
    const char *name() const override { return "zap"; }
    const char *synopsis() const override { return "FILE.dbf"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("zap needs FILE"));
        auto t = Table::open(toPath(args[0]), OpenMode::Exclusive);
        if (!t) return fail(t.error());
        if (auto st = (*t)->zap(); !st) return fail(st.error());
        return kOk;
    }
};

class VerifyCmd : public Command {
public:
    const char *name() const override { return "verify"; }
    const char *synopsis() const override { return "FILE.dbf"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) return usageError(QStringLiteral("verify needs FILE"));
        auto t = Table::open(toPath(args[0]), OpenMode::ReadOnly);
        // A table that cannot be opened at all is an ordinary error on standard error, without any
        // JSON. Problem lines come only from a table that did open.
        if (!t) return fail(t.error());
        // {"ok":true,"records":N}, or each problem as {"problem":…} and a failure.
        const auto problems = (*t)->verify();
        for (const auto &p : problems) {
            JsonObjectWriter w;
            w.string("problem", QString::fromStdString(p));
            std::printf("%s\n", w.finish().c_str());
        }
        // The summary is printed in both cases and always after the problem lines, so a reader can
        // take the last line as the verdict. The exit code says the same.
        JsonObjectWriter w;
        w.boolean("ok", problems.empty());
        w.integer("records", (*t)->recordCount());
        std::printf("%s\n", w.finish().c_str());
        return problems.empty() ? kOk : kFailed;
    }
};

// Adds one tag to a table's structural index. The flags are settled before the table is opened, so
// contradictory options never touch the file.
class IndexCmd : public Command {
public:
    const char *name() const override { return "index"; }
    const char *synopsis() const override
    {
        return "FILE.dbf TAG \"EXPR\" [--for \"EXPR\"] [--descending] [--unique | --candidate]";
    }
    int run(const QStringList &args) override
    {
        const Args a = splitArgs(args, {QStringLiteral("--for")});
        if (a.positional.size() != 3) return usageError(QStringLiteral("index needs FILE, TAG and EXPR"));
        TagDef def;
        for (const auto &f : a.flags) {
            if (f == QLatin1String("--descending"))
                def.descending = true;
            else if (f == QLatin1String("--unique"))
                def.unique = true;
            else if (f == QLatin1String("--candidate"))
                def.candidate = true;
            else
                return usageError(QStringLiteral("unknown option %1").arg(f));
        }
        if (def.unique && def.candidate)
            return usageError(QStringLiteral("a tag is unique or candidate, not both"));
        auto t = Table::open(toPath(a.positional[0]), OpenMode::Exclusive);
        if (!t) return fail(t.error());
        def.name = a.positional[1].toStdString();
        def.keyExpr = store::encodeText(a.positional[2], (*t)->codePage());
        // Without --for, value() gives an empty string, and so the tag definition gets an empty
        // filter expression.
        def.forExpr = store::encodeText(a.options.value(QStringLiteral("--for")), (*t)->codePage());
        if (auto st = (*t)->createTag(def); !st) return fail(st.error());
        // The tag counts as made only once sync has succeeded too; a failure at either step ends
        // in kFailed.
        if (auto st = (*t)->sync(); !st) return fail(st.error());
        return kOk;
    }
};

// Rebuilds the tags and, with --drop-unusable, lets go of those that cannot be used. What was
// dropped is found by comparing the tags before and after.
class ReindexCmd : public Command {
public:
    const char *name() const override { return "reindex"; }
    const char *synopsis() const override { return "FILE.dbf [--drop-unusable]"; }
    int run(const QStringList &args) override
    {
        const Args a = splitArgs(args, {});
        if (a.positional.size() != 1) return usageError(QStringLiteral("reindex needs FILE"));
        const bool drop = a.flags.contains(QStringLiteral("--drop-unusable"));
        // Allows exactly the one known flag, or none. Any other flag makes the count too large,
        // and so does giving --drop-unusable twice.
        if (a.flags.size() != (drop ? 1 : 0))
            return usageError(QStringLiteral("unknown option %1").arg(a.flags.join(' ')));
        auto t = Table::open(toPath(a.positional[0]), OpenMode::Exclusive);
        if (!t) return fail(t.error());
        // Must be read before reindex: a dropped tag is gone afterwards, and its name and the
        // reason could no longer be reported.
        const auto unusable = (*t)->unusableTags();
        if (auto st = (*t)->reindex({}, drop); !st) return fail(st.error());
        const auto kept = (*t)->tagDefs();
        // An unusable tag is reported only if it is really missing from the list afterwards, so
        // nothing is said about one that stayed.
        for (const auto &bad : unusable)
            if (std::none_of(kept.begin(), kept.end(), [&](const TagDef &d) { return d.name == bad.first; }))
                std::fprintf(stderr, "Tag %s dropped: %s\n", bad.first.c_str(), bad.second.c_str());
        return kOk;
    }
};

// Finds one record by key through a tag and prints it as dump would. The key arrives as text, so
// the command first works out what type the tag's keys have and converts it to match.
class SeekCmd : public Command {
public:
    const char *name() const override { return "seek"; }
    const char *synopsis() const override { return "FILE.dbf TAG KEY"; }
    int run(const QStringList &args) override
    {
        if (args.size() != 3) return usageError(QStringLiteral("seek needs FILE, TAG and KEY"));
        if (args[1].trimmed().isEmpty()) return usageError(QStringLiteral("seek needs the name of a TAG"));
        auto t = Table::open(toPath(args[0]), OpenMode::ReadOnly);
        if (!t) return fail(t.error());
        Table &tb = **t;
        // Makes the tag the current order, which tb.seek below searches.
        if (auto st = tb.setOrder(args[1].toStdString()); !st) return fail(st.error());
        // The key as the tag's type wants it: text, a number, a date or a logical.
        const auto defs = tb.tagDefs();
        // The definition is looked up by trimmed name without regard to case, so a tag can be
        // typed as "name" or "NAME".
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const TagDef &d) {
            return QString::fromStdString(d.name).compare(args[1].trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (def == defs.end()) return fail(makeError(Err::TagNotFound, args[1].toStdString()));
        auto expr = Expr::parse(def->keyExpr, tb);
        if (!expr) return fail(expr.error());
        // The key type is not read from the definition; the key expression is evaluated on the
        // current record and the kind of its result is taken. If that fails, the key stays the
        // text prepared on the next line.
        auto sample = expr->eval(tb);
        Value key = Value::text(store::encodeText(args[2], tb.codePage()));
        if (sample && sample->kind() != Value::Kind::Text && sample->kind() != Value::Kind::Bytes) {
            const QString k = args[2];
            switch (sample->kind()) {
                case Value::Kind::Date: {
                    const QDate d = QDate::fromString(k, QStringLiteral("yyyy-MM-dd"));
                    if (!d.isValid())
                        return usageError(QStringLiteral("the key of this tag is a date: YYYY-MM-DD"));
                    key = Value::date(Date::fromYmd(d.year(), d.month(), d.day()));
                    break;
                }
                case Value::Kind::Logical:
                    // Only "true", in any case, means true. Any other word is taken as false
                    // without an error.
                    key = Value::logical(k.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                    break;
                // Kinds without a case of their own are read as numbers, so "12.5" becomes 12.5,
                // while text that is no number is a usage error.
                default: {
                    bool ok = false;
                    const double d = k.toDouble(&ok);
                    if (!ok) return usageError(QStringLiteral("the key of this tag is a number"));
                    key = Value::number(d);
                }
            }
        }
        auto found = tb.seek(key);
        if (!found) return fail(found.error());
        // No match is not an error and prints nothing; the exit code kFailed alone tells the
        // caller.
        if (!*found) return kFailed;
        Error e;
        const std::string line = recordJson(tb, jsonKeys(tb), e);
        if (e.code != Err::None) return fail(e);
        std::printf("%s\n", line.c_str());
        return kOk;
    }
};

// Prints a bare number, not JSON. Unlike dump it has no --deleted switch and leaves the table's
// setting for deleted records as it was after opening.
class CountCmd : public Command {
public:
    const char *name() const override { return "count"; }
    const char *synopsis() const override { return "FILE.dbf [--for \"EXPR\"]"; }
    int run(const QStringList &args) override
    {
        const Args a = splitArgs(args, {QStringLiteral("--for")});
        // A --for without its expression is among the flags here and is refused, so it cannot pass
        // for a count of the whole table.
        if (a.positional.size() != 1 || !a.flags.isEmpty())
            return usageError(QStringLiteral("count needs FILE"));
        auto t = Table::open(toPath(a.positional[0]), OpenMode::ReadOnly);
        if (!t) return fail(t.error());
        noteMissingCompanions(**t);
        std::optional<Expr> cond;
        if (a.options.contains(QStringLiteral("--for"))) {
            auto e =
                Expr::parse(store::encodeText(a.options[QStringLiteral("--for")], (*t)->codePage()), **t);
            if (!e) return fail(e.error());
            cond = std::move(*e);
        }
        // A null pointer stands for no condition. The address stays valid because cond lives until
        // the end of run().
        auto n = (*t)->count(cond ? &*cond : nullptr);
        if (!n) return fail(n.error());
        std::printf("%llu\n", static_cast<unsigned long long>(*n));
        return kOk;
    }
};

}  // namespace

// Creates one object per table command and hands their ownership to the caller. The commands hold
// no state of their own; each run() opens its table and closes it on return. A new command has to
// be added here to be reachable, since its class is local to this source.
std::vector<std::unique_ptr<Command>> tableCommands()
{
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(std::make_unique<CreateCmd>());
    v.push_back(std::make_unique<InfoCmd>());
    v.push_back(std::make_unique<DumpCmd>());
    v.push_back(std::make_unique<LoadCmd>());
    v.push_back(std::make_unique<PackCmd>());
    v.push_back(std::make_unique<MendMemoCmd>());
    v.push_back(std::make_unique<ZapCmd>());
    v.push_back(std::make_unique<VerifyCmd>());
    v.push_back(std::make_unique<IndexCmd>());
    v.push_back(std::make_unique<ReindexCmd>());
    v.push_back(std::make_unique<SeekCmd>());
    v.push_back(std::make_unique<CountCmd>());
    return v;
}

}  // namespace cli
