// Trials of the objects layer under kills and under two users at once, run by
// ./scripts/soak:
//
//   curavel-soak work  --data DIR --appraisal NAME --log FILE --seed N [--multi] [--adds A] [--edits E]
//                      [--comparables C] [--times T]
//   curavel-soak check --data DIR --appraisal NAME --log FILE... [--edits-total N]
//
// `work` adds and edits objects through the object editor as the forms do and
// writes to its log, synced, what it is about to do ("begin") and what was
// saved ("done"). Without --adds/--edits it runs until it is killed. An edit
// takes the object for editing and adds one to its quantity, or, when the
// object is a set (every third one added is), adds a set line of quantity one:
// several users' edits of one object must all count. A comparable is added to
// an object taken for editing, and a time entry goes into the shared time table.
//
// `check` opens every table of the appraisal (mending an index a killed writer
// left behind, as the program's start does), verifies it, and holds the objects
// against the logs: every saved object is there once with its numbers, none is
// half written (its description memo begins with its own title), no serial
// number or id is taken twice, and each quantity lies between what was saved
// and what was begun (a set's is the count of its lines); every saved set line,
// comparable and time entry is there once, and no object's comparables share
// an order number nor two time entries an id. One JSON line out; exit 1 on any loss.
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appraisals/open.h"
#include "objects/comparables.h"
#include "objects/objects.h"
#include "objects/sets.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/record.h"
#include "timeexpense/timeexpense.h"

namespace fs = std::filesystem;

namespace {

struct Args {
    std::string command;
    fs::path data;
    QString appraisal;
    std::vector<fs::path> logs;
    unsigned seed = 1;
    bool multi = false;
    long adds = -1, edits = -1;  // -1: without end
    long comparables = 0, times = 0;
    long editsTotal = -1;
};

bool parse(int argc, char **argv, Args &a)
{
    if (argc < 2) return false;
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string k = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (k == "--data")
            a.data = next();
        else if (k == "--appraisal")
            a.appraisal = QString::fromStdString(next());
        else if (k == "--log")
            a.logs.push_back(next());
        else if (k == "--seed")
            a.seed = unsigned(std::stoul(next()));
        else if (k == "--multi")
            a.multi = true;
        else if (k == "--adds")
            a.adds = std::stol(next());
        else if (k == "--edits")
            a.edits = std::stol(next());
        else if (k == "--comparables")
            a.comparables = std::stol(next());
        else if (k == "--times")
            a.times = std::stol(next());
        else if (k == "--edits-total")
            a.editsTotal = std::stol(next());
        else
            return false;
    }
    return (a.command == "work" || a.command == "check") && !a.data.empty() && !a.appraisal.isEmpty() &&
           !a.logs.empty();
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "Error 1: %s\n", what.c_str());
    return 1;
}

// An append-only log whose lines are on disk before the next step is taken.
class Log {
public:
    explicit Log(const fs::path &p) : fd_(::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
    ~Log() { ::close(fd_); }
    bool ok() const { return fd_ >= 0; }
    void line(const std::string &s)
    {
        const std::string l = s + "\n";
        if (::write(fd_, l.data(), l.size()) != ssize_t(l.size()) || ::fdatasync(fd_) != 0) std::abort();
    }

private:
    int fd_;
};

std::string errorText(const xbase::Error &e)
{
    return "Error " + std::to_string(e.number()) + ": " + e.text();
}

int work(const Args &a)
{
    Log log(a.logs.front());
    if (!log.ok()) return fail("cannot write the log " + a.logs.front().string());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    appraisals::OpenAppraisal open;
    auto opened = appraisals::openAppraisal(a.data, a.appraisal, a.multi, ui, open);
    if (!opened) return fail(errorText(opened.error()));
    objects::ObjectEditor editor({open, ui, clock, a.multi, QStringLiteral("Soak")});
    xbase::Table &t = editor.table();
    std::mt19937 rng(a.seed);
    long adds = 0, edits = 0, refused = 0, errors = 0, comps = 0, times = 0, lines = 0;
    xbase::Table *timeTable = open.table("time");  // the shared time table, opened with the appraisal
    if (!timeTable && a.times > 0) return fail("the appraisal has no time table");
    const std::string me = "s" + std::to_string(a.seed) + "-";
    auto report = [&](const xbase::Error &e) {
        ++errors;
        std::fprintf(stderr, "%s\n", errorText(e).c_str());
    };
    // Takes the current object for editing as the page's Edit does: nothing
    // when that failed (reported), false when another user has it (counted;
    // the lock message is the one thing a user may see then), true when taken.
    auto take = [&]() -> std::optional<bool> {
        const auto shown = ui.events().size();
        auto taken = editor.edit();
        if (!taken) {
            report(taken.error());
            return std::nullopt;
        }
        if (*taken) return true;
        for (auto i = shown; i < ui.events().size(); ++i)
            if (ui.events()[i].text != objects::kInEdit) {
                report(xbase::Error{xbase::Err::InvalidArgument, "an unexpected message"});
                break;
            }
        ++refused;
        return false;
    };
    for (long step = 0;; ++step) {
        const bool addsLeft = a.adds < 0 || adds < a.adds,
                   editsLeft = a.edits < 0 || edits + lines + refused < a.edits,
                   compsLeft = comps < a.comparables, timesLeft = times < a.times;
        if (!addsLeft && !editsLeft && !compsLeft && !timesLeft) break;
        // The kinds of work left, drawn at random; objects first while there are few.
        enum Kind { Add, Edit, Comparable, Time };
        std::vector<Kind> kinds;
        if (addsLeft) kinds.insert(kinds.end(), {Add});
        if (editsLeft) kinds.insert(kinds.end(), {Edit, Edit});
        if (compsLeft) kinds.push_back(Comparable);
        if (timesLeft) kinds.push_back(Time);
        Kind kind = kinds[rng() % kinds.size()];
        if (addsLeft && t.recordCount() < 3) kind = Add;
        if (kind == Time) {
            const std::string tag = me + "time" + std::to_string(step);
            log.line("begin time " + tag);
            auto entry = timeexpense::newTimeEntry(a.appraisal, QDate::currentDate(), store::Money());
            entry.desc = QString::fromStdString(tag);
            entry.hours = timeexpense::Hours::fromHundredths(25 + long(rng() % 400));
            if (auto st = timeexpense::saveTimeEntry(*timeTable, entry); !st) {
                report(st.error());
                continue;
            }
            ++times;
            log.line("time " + tag + " " + std::to_string(entry.id));
            continue;
        }
        if (kind == Comparable) {
            const std::uint32_t count = t.recordCount();
            if (!t.go(1 + rng() % count)) continue;
            const qint64 serial = editor.currentSerial();
            if (serial <= 0) continue;
            const std::string tag = me + "comp" + std::to_string(step);
            log.line("begin comparable " + tag);
            if (const auto taken = take(); !taken || !*taken) continue;
            auto rec = objects::addComparable(open);
            xbase::Status st = rec ? xbase::Status{} : xbase::Status(rec.error());
            if (st && *rec)
                st = store::RecordWriter(*open.table("comparable"))
                         .text("name", QString::fromStdString(tag))
                         .replace();
            if (xbase::Status saved = editor.save(); st && !saved) st = saved;
            if (!st) {
                report(st.error());
                continue;
            }
            ++comps;
            log.line("comparable " + tag + " " + std::to_string(serial));
            continue;
        }
        if (kind == Add) {
            const std::string title = me + std::to_string(step);
            log.line("begin add " + title);
            auto added = editor.add();
            if (!added) {
                report(added.error());
                continue;
            }
            if (!*added) {
                ++refused;
                continue;
            }
            const QString note = QString::fromStdString(title + " " + std::string(rng() % 900, 'd'));
            if (auto st = store::RecordWriter(t)
                              .text("idxentry", QString::fromStdString(title))
                              .text("descriptio", note)
                              .logical("use_set", adds % 3 == 2 && a.edits >= 0)
                              .replace();
                !st) {
                report(st.error());
                continue;
            }
            if (auto st = editor.save(); !st) {
                report(st.error());
                continue;
            }
            ++adds;
            log.line("add " + title + " " + std::to_string(editor.currentSerial()) + " " +
                     std::to_string(store::RecordReader(t).integer("id").value_or(-1)));
        } else {
            // Any object, this user's or the other's; half the time one of a
            // few that both users keep editing.
            const std::uint32_t count = t.recordCount();
            if (!t.go(1 + rng() % (rng() % 2 ? std::min<std::uint32_t>(count, 5) : count))) continue;
            const qint64 serial = editor.currentSerial();
            if (serial <= 0) continue;
            log.line("begin edit " + std::to_string(serial));
            const auto taken = take();
            if (!taken) continue;
            if (!*taken) {
                log.line("refused edit " + std::to_string(serial));
                continue;
            }
            if (objects::isSet(t)) {
                // A set's edit is a line more: the set's quantity is its lines'.
                const std::string tag = me + "line" + std::to_string(step);
                log.line("begin line " + std::to_string(serial) + " " + tag);
                auto row = objects::addSetLine(open, QString::fromStdString(tag), 0);
                xbase::Status st = row ? xbase::Status{} : xbase::Status(row.error());
                if (st && *row)
                    st = objects::setSetLine(open, *row, QString::fromStdString(tag), 1, store::Money());
                if (xbase::Status saved = editor.save(); st && !saved) st = saved;
                if (!st) {
                    report(st.error());
                    continue;
                }
                ++lines;
                log.line("line " + std::to_string(serial) + " " + tag);
                continue;
            }
            const qint64 q = store::RecordReader(t).integer("quantity").value_or(0);
            if (auto st = store::RecordWriter(t).integer("quantity", int(q + 1)).replace(); !st) {
                report(st.error());
                continue;
            }
            if (auto st = editor.save(); !st) {
                report(st.error());
                continue;
            }
            ++edits;
            log.line("edit " + std::to_string(serial));
        }
    }
    std::printf(
        "{\"adds\": %ld, \"edits\": %ld, \"set_lines\": %ld, \"comparables\": %ld, \"time_entries\": "
        "%ld, \"refused\": %ld, \"errors\": %ld}\n",
        adds, edits, lines, comps, times, refused, errors);
    return errors ? 1 : 0;
}

int check(const Args &a)
{
    // What the logs say: saved and begun.
    std::map<std::string, std::pair<qint64, qint64>> added;  // title -> serial, id
    std::set<std::string> begunAdds;
    std::map<qint64, long> editsDone, editsBegun, linesDone, linesBegun;
    std::map<std::string, qint64> lineTags, compTags;  // tag -> the object's serial number
    std::set<std::string> timeTags;
    long editsAll = 0;
    for (const auto &p : a.logs) {
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string w1, w2, w3;
            s >> w1 >> w2;
            if (w1 == "begin" && w2 == "add")
                s >> w3, begunAdds.insert(w3);
            else if (w1 == "add") {
                qint64 serial = 0, id = 0;
                s >> serial >> id;
                added[w2] = {serial, id};
            } else if (w1 == "begin" && w2 == "edit")
                s >> w3, ++editsBegun[std::stoll(w3)];
            else if (w1 == "edit")
                ++editsDone[std::stoll(w2)], ++editsAll;
            else if (w1 == "refused" && w2 == "edit")
                s >> w3, --editsBegun[std::stoll(w3)];
            else if (w1 == "begin" && w2 == "line")
                s >> w3, ++linesBegun[std::stoll(w3)];
            else if (w1 == "line")
                s >> w3, ++linesDone[std::stoll(w2)], lineTags[w3] = std::stoll(w2);
            else if (w1 == "comparable")
                s >> w3, compTags[w2] = std::stoll(w3);
            else if (w1 == "time")
                timeTags.insert(w2);
        }
    }

    long tables = 0, problems = 0, lost = 0, halfWritten = 0, duplicates = 0, lostEdits = 0, unexpected = 0;
    const fs::path folder = a.data / a.appraisal.toStdString();
    for (const auto &e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".dbf") continue;
        ++tables;
        auto t = xbase::Table::open(e.path(), xbase::OpenMode::Exclusive);
        if (!t) {
            ++problems;
            std::fprintf(stderr, "%s: %s\n", e.path().c_str(), errorText(t.error()).c_str());
            continue;
        }
        for (const auto &p : (*t)->verify())
            ++problems, std::fprintf(stderr, "%s: %s\n", e.path().c_str(), p.c_str());
    }

    auto opened = xbase::Table::open(folder / "object.dbf", xbase::OpenMode::ReadOnly);
    if (!opened) return fail(errorText(opened.error()));
    xbase::Table &t = **opened;
    auto setTable = xbase::Table::open(folder / "objectset.dbf", xbase::OpenMode::ReadOnly);
    if (!setTable) return fail(errorText(setTable.error()));
    xbase::Table *sets = setTable->get();
    sets->setDeletedHidden(true);
    std::map<std::string, int> seen;
    std::set<qint64> serials, ids;
    long sample = 0;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r)) {
            ++problems;
            continue;
        }
        if (t.deleted()) continue;
        store::RecordReader rd(t);
        const std::string title = rd.text("idxentry").value_or({}).toStdString();
        const qint64 serial = rd.integer("serialno").value_or(-1), id = rd.integer("id").value_or(-1);
        if (!serials.insert(serial).second || !ids.insert(id).second) ++duplicates;
        if (!title.empty() && title[0] != 's') {
            ++sample;
            continue;
        }  // the appraisal's own objects
        const std::string note = rd.text("descriptio").value_or({}).toStdString();
        if (title.empty() || note.compare(0, title.size(), title) != 0) {
            // A record appended but not yet given its title is the one add that was under way.
            if (title.empty() && note.empty()) {
                ++seen[""];
                continue;
            }
            ++halfWritten;
            std::fprintf(stderr, "record %u: title \"%s\", description \"%.40s\"\n", r, title.c_str(),
                         note.c_str());
            continue;
        }
        ++seen[title];
        auto it = added.find(title);
        if (it == added.end()) {
            if (!begunAdds.count(title)) ++unexpected;
        } else if (it->second.first != serial || it->second.second != id) {
            ++problems;
            std::fprintf(stderr, "%s: serial %lld id %lld, logged %lld %lld\n", title.c_str(), serial, id,
                         it->second.first, it->second.second);
        }
        const long q = long(rd.integer("quantity").value_or(-1));
        if (rd.logical("use_set").value_or(false)) {
            // A set: its quantity is its lines', and its lines are those saved.
            const long n = long(objects::setLines(*sets, serial).size());
            if (n < linesDone[serial] || n > linesBegun[serial] || q != (n ? n : 1)) {
                ++lostEdits;
                std::fprintf(stderr,
                             "set %s (serial %lld): quantity %ld, %ld lines, saved lines say %ld to %ld\n",
                             title.c_str(), serial, q, n, linesDone[serial], linesBegun[serial]);
            }
            continue;
        }
        const long lo = 1 + editsDone[serial], hi = 1 + editsBegun[serial];
        if (q < lo || q > hi) {
            ++lostEdits;
            std::fprintf(stderr, "%s (serial %lld): quantity %ld, saved edits say %ld to %ld\n",
                         title.c_str(), serial, q, lo, hi);
        }
    }
    for (const auto &[title, numbers] : added) {
        if (seen[title] != 1) {
            ++lost;
            std::fprintf(stderr, "%s: saved, found %d times\n", title.c_str(), seen[title]);
        }
    }
    // Every saved set line, comparable and time entry is there once; no two of
    // an object's comparables share an order, nor two time entries an id.
    long lostLines = 0, lostComparables = 0, lostTimes = 0;
    auto everyRecord = [&](xbase::Table &table, const std::function<void(store::RecordReader &)> &each) {
        for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
            if (!table.go(r)) {
                ++problems;
                continue;
            }
            if (table.deleted()) continue;
            store::RecordReader rd(table);
            each(rd);
        }
    };
    {
        std::map<std::string, int> found;
        everyRecord(*sets, [&](store::RecordReader &rd) {
            const std::string tag = rd.text("desc").value_or({}).trimmed().toStdString();
            auto it = lineTags.find(tag);
            if (it != lineTags.end() && rd.integer("serialno").value_or(-1) == it->second) ++found[tag];
        });
        for (const auto &[tag, serial] : lineTags)
            if (found[tag] != 1)
                ++lostLines, std::fprintf(stderr, "line %s: found %d times\n", tag.c_str(), found[tag]);
    }
    {
        auto comps = xbase::Table::open(folder / "comparable.dbf", xbase::OpenMode::ReadOnly);
        if (!comps) return fail(errorText(comps.error()));
        std::map<std::string, int> found;
        std::set<std::pair<qint64, qint64>> orders;
        everyRecord(**comps, [&](store::RecordReader &rd) {
            const qint64 serial = rd.integer("serialno").value_or(-1);
            if (!orders.insert({serial, rd.integer("order").value_or(-1)}).second) ++duplicates;
            const std::string tag = rd.text("name").value_or({}).trimmed().toStdString();
            auto it = compTags.find(tag);
            if (it != compTags.end() && it->second == serial) ++found[tag];
        });
        for (const auto &[tag, serial] : compTags)
            if (found[tag] != 1)
                ++lostComparables,
                    std::fprintf(stderr, "comparable %s: found %d times\n", tag.c_str(), found[tag]);
    }
    if (!timeTags.empty()) {
        auto times = xbase::Table::open(a.data / "sharedfiles" / "time.dbf", xbase::OpenMode::ReadOnly);
        if (!times) return fail(errorText(times.error()));
        std::map<std::string, int> found;
        std::set<qint64> timeIds;
        everyRecord(**times, [&](store::RecordReader &rd) {
            if (!timeIds.insert(rd.integer("id").value_or(-1)).second) ++duplicates;
            const std::string tag = rd.text("desc").value_or({}).trimmed().toStdString();
            if (timeTags.count(tag)) ++found[tag];
        });
        for (const auto &tag : timeTags)
            if (found[tag] != 1)
                ++lostTimes, std::fprintf(stderr, "time %s: found %d times\n", tag.c_str(), found[tag]);
    }
    // Blank records: each is an add that was killed between its append and its title.
    if (seen[""] > long(begunAdds.size()) - long(added.size())) unexpected += seen[""];
    if (a.editsTotal >= 0 && a.editsTotal != editsAll) lostEdits += std::labs(a.editsTotal - editsAll);
    std::printf(
        "{\"tables\": %ld, \"objects\": %zu, \"edits\": %ld, \"set_lines\": %zu, \"comparables\": %zu, "
        "\"time_entries\": %zu, \"table_problems\": %ld, \"lost_objects\": %ld, \"half_records\": %ld, "
        "\"duplicate_numbers\": %ld, \"lost_edits\": %ld, \"lost_set_lines\": %ld, \"lost_comparables\": "
        "%ld, "
        "\"lost_time_entries\": %ld, \"unexpected\": %ld}\n",
        tables, added.size(), editsAll, lineTags.size(), compTags.size(), timeTags.size(), problems, lost,
        halfWritten, duplicates, lostEdits, lostLines, lostComparables, lostTimes, unexpected);
    return problems || lost || halfWritten || duplicates || lostEdits || lostLines || lostComparables ||
                   lostTimes || unexpected
               ? 1
               : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr, "usage: curavel-soak work|check --data DIR --appraisal NAME --log FILE ...\n");
        return 2;
    }
    return a.command == "work" ? work(a) : check(a);
}
