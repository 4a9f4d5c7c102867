// Running layouts: one or a chain of them, with continuous page numbers, into
// one page model; the two-pass run (count the pages, then lay them out knowing
// the total).
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "reportengine/document.h"
#include "reportengine/layout.h"
#include "xbase/expr.h"
#include "xbase/value.h"

namespace xbase {
class Table;
}

namespace reports {

struct LineCache;

struct ChainEntry {
    ChainEntry() = default;
    ChainEntry(Layout l, xbase::Table *t, std::function<void()> prep = {}, bool newPg = true,
               bool reset = false)
        : layout(std::move(l)), table(t), prepare(std::move(prep)), newPage(newPg), resetPageNumbers(reset)
    {
    }
    Layout layout;
    xbase::Table *table = nullptr;  // the records of the detail band (visible ones, current order)
    // Prepares this entry's own data just before it is laid out, in both passes,
    // so one section's preparation never overwrites another's.
    std::function<void()> prepare;
    bool newPage = true;            // false: continues on the current page ("nopageeject")
    bool resetPageNumbers = false;  // true: this entry starts again at page 1
    // The PDF's bookmarks: the entry's own (none when empty) and under it one
    // for each detail record, the record's path (its groups, outermost first,
    // then its own title; an empty group is left out) placing it in the tree.
    QString bookmark;
    std::function<QStringList(xbase::Table &record)> recordMarks;
};

class Runner {
public:
    // Run values, read by layouts as ?name.
    void setValue(const std::string &name, xbase::Value v) { values_[name] = std::move(v); }
    // Other open tables layouts may read as alias.field.
    void setAliases(xbase::AliasResolver r) { aliases_ = std::move(r); }
    // The five commands a layout may call; the page they are called on is currentPage().
    void onCommand(std::function<void(const QString &command, int page)> f) { command_ = std::move(f); }
    // Problems met while running (an expression that does not parse, a missing
    // picture): reported, the rest of the report still runs.
    const QStringList &problems() const { return problems_; }
    // The picture printed where a picture's file is missing (none: nothing prints).
    void setMissingPicture(const QString &path) { missingPicture_ = path; }
    // Texts drawn marked wherever they print, in plain and rich text (a
    // preview's merge codes that have nothing to print); see Document::markedCodes.
    void setMarkedCodes(const QStringList &codes) { marked_ = codes; }

    // One pass: the chain laid out with pages numbered from firstPage; totalPages
    // is what ?_pagetotal shows.
    xbase::Result<Document> run(std::vector<ChainEntry> &chain, int firstPage = 1, int totalPages = 0);
    // The counting pass of two: the pages and the pages each entry starts on,
    // with nothing put on them (a text of one line is not worked out, no
    // bookmark is made); commands and totals run as in a full pass.
    xbase::Result<Document> count(std::vector<ChainEntry> &chain, int firstPage = 1);
    // While on, the lines texts wrap into are kept from one run to the next
    // (the passes of one report wrap the same texts alike); off drops them.
    void keepLaidLines(bool keep);
    // Both passes: the first counts, the second lays out with the total known.
    xbase::Result<Document> runTwoPass(std::vector<ChainEntry> &chain, int firstPage = 1);

private:
    std::map<std::string, xbase::Value> values_;
    xbase::AliasResolver aliases_;
    std::function<void(const QString &, int)> command_;
    QStringList problems_;
    QString missingPicture_;
    QStringList marked_;
    std::shared_ptr<LineCache> lineCache_;  // while both passes run
    bool counting_ = false;
};

}  // namespace reports
