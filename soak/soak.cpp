// Trials of the objects layer under kills and under two users at once, run by
// ./scripts/soak:
//
//   curavel-soak work  --data DIR --appraisal NAME --log FILE --seed N [--multi] [--adds A] [--edits E]
//   curavel-soak check --data DIR --appraisal NAME --log FILE... [--edits-total N]
//
// `work` adds and edits objects through the object editor as the forms do and
// writes to its log, synced, what it is about to do ("begin") and what was
// saved ("done"). Without --adds/--edits it runs until it is killed. An edit
// adds one to the object's quantity after taking the object for editing: two
// users' edits of one object must both count.
//
// `check` opens every table of the appraisal (mending an index a killed writer
// left behind, as the program's start does), verifies it, and holds the objects
// against the logs: every saved object is there once with its numbers, none is
// half written (its description memo begins with its own title), no serial
// number or id is taken twice, and each quantity lies between what was saved
// and what was begun. One JSON line out; exit 1 on any loss.
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/record.h"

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
    long adds = 0, edits = 0, refused = 0, errors = 0;
    const std::string me = "s" + std::to_string(a.seed) + "-";
    auto report = [&](const xbase::Error &e) {
        ++errors;
        std::fprintf(stderr, "%s\n", errorText(e).c_str());
    };
    const auto messagesBefore = [&] { return ui.events().size(); };
    for (long step = 0;; ++step) {
        const bool addsLeft = a.adds < 0 || adds < a.adds,
                   editsLeft = a.edits < 0 || edits + refused < a.edits;
        if (!addsLeft && !editsLeft) break;
        const bool add = !editsLeft || (addsLeft && (t.recordCount() < 3 || rng() % 3 == 0));
        if (add) {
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
            const auto shown = messagesBefore();
            auto taken = editor.edit();
            if (!taken) {
                report(taken.error());
                continue;
            }
            if (!*taken) {
                // Another user has it: the one message a user may see.
                bool onlyLock = true;
                for (auto i = shown; i < ui.events().size(); ++i)
                    if (ui.events()[i].text != objects::kInEdit) onlyLock = false;
                if (!onlyLock) report(xbase::Error{xbase::Err::InvalidArgument, "an unexpected message"});
                ++refused;
                log.line("refused edit " + std::to_string(serial));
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
    std::printf("{\"adds\": %ld, \"edits\": %ld, \"refused\": %ld, \"errors\": %ld}\n", adds, edits, refused,
                errors);
    return errors ? 1 : 0;
}

int check(const Args &a)
{
    // What the logs say: saved and begun.
    std::map<std::string, std::pair<qint64, qint64>> added;  // title -> serial, id
    std::set<std::string> begunAdds;
    std::map<qint64, long> editsDone, editsBegun;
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
    // Blank records: each is an add that was killed between its append and its title.
    if (seen[""] > long(begunAdds.size()) - long(added.size())) unexpected += seen[""];
    if (a.editsTotal >= 0 && a.editsTotal != editsAll) lostEdits += std::labs(a.editsTotal - editsAll);
    std::printf(
        "{\"tables\": %ld, \"objects\": %zu, \"edits\": %ld, \"table_problems\": %ld, \"lost_objects\": %ld, "
        "\"half_records\": %ld, \"duplicate_numbers\": %ld, \"lost_edits\": %ld, \"unexpected\": %ld}\n",
        tables, added.size(), editsAll, problems, lost, halfWritten, duplicates, lostEdits, unexpected);
    return problems || lost || halfWritten || duplicates || lostEdits || unexpected ? 1 : 0;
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
