/*
 * Builds an appraisal's list of artists and makers from a shared library, formats and files
 * bibliography entries, and copies library documents into the appraisal's text fields. The maker
 * build reuses the object fields and extraTexts of the glossary build, but identifies a row by
 * name alone and asks before replacing a hand-made one. For documents, a fixed slot table tells
 * fillDocument which field, heading and messages belong to a page. Functions that may overwrite
 * text return true when it was written, false when the user declined, and an error when a table or
 * record failed. The searches return keys and restore the table's position.
 */
#include "library/makers.h"

#include <QDateTime>
#include <set>

#include "appraisals/open.h"
#include "library/terms.h"
#include "merge/mergecodes.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace library {

using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// A field that cannot be read comes back empty, so callers cannot tell it from a blank one.
QString text(Table &t, const char *field)
{
    return store::RecordReader(t).text(field).value_or({});
}

}  // namespace

// Takes the highest value in the field and adds one. Deleted records are read too, so their
// numbers are not handed out again while they are still in the table: keys 3, 7 (deleted) and 5
// give 8. An empty table gives 1.
qint64 nextKey(Table &t, const char *field)
{
    qint64 top = 0;
    const std::uint32_t at = t.recno();
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
        if (t.go(r)) top = std::max(top, store::RecordReader(t).integer(field).value_or(0));
    if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
    return top + 1;
}

// ---- artists and makers

Status addToMakerLibrary(Table &lib, const QString &term, const QString &date, const QString &define,
                         const QString &image)
{
    // The key is worked out before the append, while the table still holds just the earlier rows.
    // The biography text in define is stored as given; the other texts are trimmed.
    return store::RecordWriter(lib)
        .integer("pk", nextKey(lib))
        .text("term", term.trimmed())
        .text("date", date.trimmed())
        .text("define", define)
        .text("image", image.trimmed())
        .append();
}

Result<int> buildMakers(appraisals::OpenAppraisal &open, const ExtraTexts &extra, platform::Ui &ui)
{
    Table *maker = open.table("maker");
    Table *lib = open.table("makerlib");
    Table *object = open.table("object");
    if (!maker || !lib || !object)
        return xbase::Error{xbase::Err::FileNotFound, "The artist/maker tables are not open"};
    // Built rows go; hand-made ones stay.
    for (std::uint32_t r : store::liveRecords(*maker))
        if (maker->go(r) && !store::RecordReader(*maker).logical("manual").value_or(false))
            XB_TRY(maker->markDeleted());
    // Packing renumbers the records, so it comes before any record number is looked up. In shared
    // mode it is left out, and later lookups go through liveRecords instead.
    if (maker->mode() == xbase::OpenMode::Exclusive) XB_TRY(maker->pack());
    ui.notice(QStringLiteral("Building maker report for objects....stand by...."), 2);

    struct Entry {
        QString term, date, define, image;
    };
    std::vector<Entry> entries;
    {
        // The library is read into memory once, in name order, because both the object search and
        // each extra area go through all of its entries.
        const std::string was = lib->order();
        XB_TRY(lib->setOrder("term"));
        XB_TRY(lib->goTop());
        while (!lib->eof()) {
            // Entries without a name are dropped here. The kept texts are not trimmed, so every
            // comparison below trims and upper-cases the name itself.
            if (!lib->deleted() && !text(*lib, "term").trimmed().isEmpty())
                entries.push_back(
                    {text(*lib, "term"), text(*lib, "date"), text(*lib, "define"), text(*lib, "image")});
            if (!lib->skip(1)) break;
        }
        (void)lib->setOrder(was);
    }
    // The appraisal's rows by upper-cased name: hand-made or built.
    auto rowOf = [&](const QString &upper) -> std::uint32_t {
        // Reads the table anew on each call, so rows inserted earlier in the same build are found
        // too. Zero means no such row, since record numbers start at 1. The maker table's position
        // moves with the search.
        for (std::uint32_t r : store::liveRecords(*maker))
            if (maker->go(r) && text(*maker, "term").trimmed().toUpper() == upper) return r;
        return 0;
    };
    auto insert = [&](const Entry &e) {
        // Rows from the library are marked as not manual, which is what lets the next build remove
        // and rebuild them.
        return store::RecordWriter(*maker)
            .text("term", e.term)
            .text("date", e.date)
            .text("define", e.define)
            .text("image", e.image)
            .logical("manual", false)
            .append();
    };
    TextIndex objects;
    for (std::uint32_t r : store::liveRecords(*object)) {
        XB_TRY(object->go(r));
        store::RecordReader o(*object);
        // An object takes part only when its inc_maker flag is set; one whose flag cannot be read
        // is left out.
        if (!o.logical("inc_maker").value_or(false)) continue;
        for (const char *f : objectTextFields()) objects.add(o.text(f).value_or({}));
    }
    // Names already asked about. If the library has two entries for one name and the user keeps
    // the manual row, the second entry does not ask again.
    std::set<QString> asked;
    for (const Entry &e : entries) {
        const QString upper = e.term.trimmed().toUpper();
        if (objects.empty() || !objects.contains(upper)) continue;
        const std::uint32_t r = rowOf(upper);
        // No row of this name yet, so the entry goes in without a question.
        if (!r) {
            XB_TRY(insert(e));
            continue;
        }
        XB_TRY(maker->go(r));
        // A built row of the same name is left alone, so the first library entry wins over later
        // ones of that name. The order of the tests matters: only a name with a manual row is put
        // into asked.
        if (!store::RecordReader(*maker).logical("manual").value_or(false) || !asked.insert(upper).second)
            continue;
        const bool replace =
            ui.message(
                {QStringLiteral("Artist/Maker Bio for ") + upper +
                     QStringLiteral(
                         " already entered as a manual entry.  Do you want to replace it with the entry from "
                         "the Artist/Maker library?"),
                 QStringLiteral("Artist/Maker Exists"), platform::Icon::Question, platform::Buttons::YesNo, 0,
                 0}) == platform::Answer::Yes;
        // Declining keeps the hand-made row and leaves the library entry out.
        if (!replace) continue;
        // The position is set again after the question, so that the deletion falls on the row that
        // was asked about. The replacement is a built row, and the manual text does not come back
        // in later builds.
        XB_TRY(maker->go(r));
        XB_TRY(maker->markDeleted());
        XB_TRY(insert(e));
    }
    ui.notice(QStringLiteral("Finished building maker report for objects..."), 2);
    // One check box can cover several areas: the cover documents box searches the certification as
    // well as the cover texts. The separate certification option is not read here.
    const struct {
        bool on;
        std::vector<const char *> areas;
        const char *start, *done;
    } areas[] = {
        {extra.transmittal,
         {"transmittal"},
         "Building maker report for transmittal....stand by....",
         "Finished building maker report for transmittal...."},
        {extra.setDetails,
         {"setdetails"},
         "Building maker report for set details....stand by....",
         "Finished building maker report for set details...."},
        {extra.coverDocuments,
         {"certification", "cover"},
         "Building maker report for cover documents....stand by....",
         "Finished building maker report for cover documents...."},
        {extra.addendumDocuments,
         {"addendum"},
         "Building maker report for addendum documents....stand by....",
         "Finished building maker report for addendums...."},
        {extra.comparables,
         {"comparables"},
         "Building maker report for comparables....stand by....",
         "Finished building maker report for comparables...."},
    };
    for (const auto &a : areas) {
        if (!a.on) continue;
        ui.notice(QString::fromLatin1(a.start), 2);
        TextIndex index;
        // The texts of all areas in the row share one index, so a name found in two of them is
        // still handled once.
        for (const char *area : a.areas)
            for (const QString &t : extraTexts(open, area)) index.add(t);
        for (const Entry &e : entries) {
            const QString upper = e.term.trimmed().toUpper();
            // Unlike the object search, this one asks nothing: a name that already has a row,
            // manual or built, keeps it. rowOf comes last because it reads through the maker
            // table, and is needed only for names the text contains.
            if (!index.empty() && index.contains(upper) && !rowOf(upper)) XB_TRY(insert(e));
        }
        ui.notice(QString::fromLatin1(a.done), 2);
    }
    // Hand-made and built rows are counted together.
    const int count = int(store::liveRecords(*maker).size());
    // The build time is stored only when a preferences record exists; without one the build still
    // succeeds.
    if (Table *prefs = open.table("preferences"); prefs && store::goFirstRecord(*prefs))
        XB_TRY(store::RecordWriter(*prefs).dateTime("dmakerbd", QDateTime::currentDateTime()).replace());
    return count;
}

// ---- bibliography

BiblioEntry biblioEntry(Table &b)
{
    store::RecordReader r(b);
    // The values are matched to the members by position, so their order here must follow the order
    // in which BiblioEntry declares them.
    return {r.text("author").value_or({}).trimmed(),   r.text("title").value_or({}).trimmed(),
            r.text("subtitle").value_or({}).trimmed(), r.text("edition").value_or({}).trimmed(),
            r.text("place").value_or({}).trimmed(),    r.text("publisher").value_or({}).trimmed(),
            r.text("pub_date").value_or({}).trimmed(), r.text("userdef01").value_or({}).trimmed(),
            r.logical("note").value_or(false)};
}

QString citation(const BiblioEntry &e)
{
    QString c;
    // A part that ends its own sentence ("Tea Service.", "Smith, J.", "Who Made It?") takes no second period.
    auto part = [&](const QString &v, const char *after) {
        // An empty part leaves out its punctuation too, so no stray comma or colon remains for it.
        if (v.isEmpty()) return;
        QLatin1String tail(after);
        const QChar last = v.back();
        // Only a tail that begins with a period is shortened, and its space is kept. "Smith, J."
        // gets " " and not ". ", while a place ending in a period still gets ": ".
        if (tail.startsWith(QLatin1Char('.')) &&
            (last == QLatin1Char('.') || last == QLatin1Char('?') || last == QLatin1Char('!')))
            tail = tail.sliced(1);
        c += v + tail;
    };
    // Author "Smith, J.", title "Old Silver", place "York", publisher "Press" and year "1990" give
    // "Smith, J. Old Silver. York: Press, 1990". With notes included, the year is followed by ", "
    // and the notes.
    part(e.author, ". ");
    part(e.title, ". ");
    part(e.subtitle, ", ");
    part(e.place, ": ");
    part(e.publisher, ", ");
    part(e.year, e.includeNotes ? ", " : "");
    if (e.includeNotes) c += e.notes;
    // The edition never takes part.
    return c;
}

Result<bool> addCitation(Table &customer, const QString &citationText, bool append, platform::Ui &ui)
{
    XB_TRY(store::goFirstRecord(customer));
    const QString now = text(customer, "biblio");
    // Ends every citation written here, so the next one appended starts on a new line.
    const QString lineBreak = QStringLiteral("\r\n\n");
    // Appending loses nothing and so never asks. The field is rewritten as a whole, old text
    // first.
    if (append) {
        XB_TRY(store::RecordWriter(customer).text("biblio", now + citationText + lineBreak).replace());
        ui.notice(QStringLiteral("Bibliography entry added to the end of the bibliography"), 0.5);
        return true;
    }
    // Replacing a bibliography already written asks first.
    if (!now.trimmed().isEmpty() &&
        ui.message({QStringLiteral(
                        "This will replace what is currently in the bibliography. Do you want to continue?"),
                    QStringLiteral("Replace warning"), platform::Icon::Question, platform::Buttons::YesNo, 0,
                    0}) != platform::Answer::Yes)
        return false;
    // Reached when the bibliography was blank or the user agreed. The old text is not kept.
    XB_TRY(store::RecordWriter(customer).text("biblio", citationText + lineBreak).replace());
    ui.notice(QStringLiteral("Bibliography entry added to the bibliography"), 0.5);
    return true;
}

std::vector<qint64> searchBiblio(Table &biblio, const QString &wanted)
{
    std::vector<qint64> out;
    const QString w = wanted.trimmed();
    // A blank search finds nothing. Without this test every record would match, since any text
    // contains the empty string.
    if (w.isEmpty()) return out;
    // Kept because the loop moves the table, which the caller may be using for its current record.
    const std::uint32_t at = biblio.recno();
    for (std::uint32_t r : store::liveRecords(biblio)) {
        if (!biblio.go(r)) continue;
        for (const char *f : {"author", "title", "subtitle", "edition", "place", "publisher", "userdef01"})
            if (text(biblio, f).contains(w, Qt::CaseInsensitive)) {
                out.push_back(store::RecordReader(biblio).integer("pk").value_or(0));
                // One matching field is enough; stopping here keeps a record from being listed
                // twice when, say, both author and title match.
                break;
            }
    }
    if (at >= 1 && at <= biblio.recordCount()) (void)biblio.go(at);
    return out;
}

// ---- documents

const QStringList &documentTypes()
{
    static const QStringList t = {"Addendum 1",    "Addendum 2", "Certification",     "Limiting Conditions",
                                  "Other",         "Resource",   "Privacy Statement", "Profile",
                                  "Scope of Work", "Transmittal"};
    return t;
}

std::vector<qint64> searchDocuments(Table &library, const QString &wanted)
{
    std::vector<qint64> out;
    const QString w = wanted.trimmed();
    // As in searchBiblio, a blank search gives no results instead of all records.
    if (w.isEmpty()) return out;
    const std::uint32_t at = library.recno();
    for (std::uint32_t r : store::liveRecords(library)) {
        if (!library.go(r)) continue;
        // The field name has ten characters, the limit for names in an xBase table header. Either
        // field may match, but the id is added once per record.
        if (text(library, "descriptio").contains(w, Qt::CaseInsensitive) ||
            text(library, "content").contains(w, Qt::CaseInsensitive))
            out.push_back(store::RecordReader(library).integer("id").value_or(0));
    }
    if (at >= 1 && at <= library.recordCount()) (void)library.go(at);
    return out;
}

const std::vector<DocumentSlot> &documentSlots()
{
    // Questions shared by several slots. They are static because the slots keep pointers to the
    // text.
    static const char *kQ1 = "This will replace what is currently in the field. Do you want to continue?";
    static const char *kQ2 =
        "This will replace what is currently in the addendum field. Do you want to continue?";
    // Page labels and field names do not run in step: Cover 1 is stored in scope, Cover 2 in
    // cover1, and Addendum 5 in addendum3. The text field belongs to the customer table, while the
    // heading is in the table named beside it. fillDocument compares the labels "Transmittal" and
    // "Certification", so changing them here would stop the second heading from being written.
    static const std::vector<DocumentSlot> s = {
        {"Transmittal", "Append to transmittal", "uspap", "preferences", "ti_uspap",
         "Document added to the end of the transmittal",
         "This will replace what is currently in the transmittal field. Do you want to continue?"},
        {"Certification", "Append to certification", "cert", "preferences", "ti_cert",
         "Document added to the end of the certification",
         "This will replace what is currently in the certification field. Do you want to continue?"},
        {"Cover 1", "Append to Cover 1", "scope", "customer", "scopet",
         "Document added to the end of document", kQ1},
        {"Cover 2", "Append to cover 2", "cover1", "customer", "cover1t",
         "Document added to the end of the document", kQ1},
        {"Cover 3", "Append to cover 3", "cover2", "customer", "cover2t",
         "Document added to the end of document", kQ1},
        {"Cover 4", "Append to cover 4", "cover3", "customer", "cover3t",
         "Document added to the end of the document", kQ1},
        {"Cover 5", "Append to cover 5", "cover4", "customer", "cover4t",
         "Document added to the end of the document", kQ1},
        {"Cover 6", "Append to cover 6", "cover5", "customer", "cover5t",
         "Document added to the end of the document", kQ1},
        {"Resources", "Append to resources", "resources", "customer", "resourcet",
         "Document added to the end of the resources",
         "This will replace what is currently in the resources field. Do you want to continue?"},
        {"Addendum 1", "Append to addendum 1", "addendum1", "customer", "addendum1t",
         "Document added to the end of the document", kQ1},
        {"Addendum 2", "Append to addendum 2", "addendum2", "customer", "addendum2t",
         "Document added to the end of the addendum", kQ2},
        {"Addendum 3", "Append to addendum 3", "privacy", "customer", "privacyt",
         "Document added to the end of the addendum document", kQ2},
        {"Addendum 4", "Append to addendum 4", "limit", "customer", "limitt",
         "Document added to the end of the addendum", kQ2},
        {"Addendum 5", "Append to addendum 5", "addendum3", "customer", "profilet",
         "Document added to the end of the addendum", kQ2},
    };
    return s;
}

const DocumentSlot *documentSlot(const QString &textField)
{
    // Each text field occurs in one slot, so the first match is the only one. The pointer refers
    // to the static list and stays valid; a field without a slot, such as biblio, gives null.
    for (const DocumentSlot &s : documentSlots())
        if (textField == QLatin1String(s.textField)) return &s;
    return nullptr;
}

Result<bool> fillDocument(appraisals::OpenAppraisal &open, const DocumentSlot &slot,
                          const QString &description, const QString &content, bool append, platform::Ui &ui)
{
    Table *customer = open.table("customer");
    Table *headings = open.table(slot.headingTable);
    if (!customer || !headings)
        return xbase::Error{xbase::Err::FileNotFound, "The appraisal's documents are not open"};
    XB_TRY(store::goFirstRecord(*customer));
    // Both tables are put on their first record before anything is written, so a failure here
    // leaves the appraisal unchanged.
    XB_TRY(store::goFirstRecord(*headings));
    const QString now = text(*customer, slot.textField);
    const std::string_view page = slot.page;
    // The transmittal and certification also keep their heading in uspap_titl / cert_titl.
    const char *alsoHeading = page == "Transmittal"     ? "uspap_titl"
                              : page == "Certification" ? "cert_titl"
                                                        : nullptr;
    // Writes the description as the page's heading. For the two pages with a second heading field,
    // both get the same text, so they stay alike.
    auto setHeading = [&]() -> Status {
        XB_TRY(store::RecordWriter(*headings).text(slot.headingField, description.trimmed()).replace());
        if (alsoHeading) {
            Table *prefs = open.table("preferences");
            // A preferences table without that column is accepted, and only the slot's own heading
            // is written.
            if (prefs && prefs->fieldIndex(alsoHeading) >= 0)
                XB_TRY(store::RecordWriter(*prefs).text(alsoHeading, description.trimmed()).replace());
        }
        return {};
    };
    if (append) {
        XB_TRY(store::RecordWriter(*customer).text(slot.textField, now + content).replace());
        // After an append, the transmittal and certification take the new document's heading,
        // while other pages keep the heading they had.
        if (alsoHeading) XB_TRY(setHeading());
        ui.notice(QString::fromLatin1(slot.appendNotice), 2);
        return true;
    }
    // The text is not trimmed for this test, so a field holding only blanks still asks. An empty
    // one is filled without a question.
    if (!now.isEmpty() &&
        ui.message({QString::fromLatin1(slot.replaceQuestion), QStringLiteral("Replace warning"),
                    platform::Icon::Question, platform::Buttons::YesNo, 0, 0}) != platform::Answer::Yes)
        return false;
    // Goes back to the customer record after the question, before the field is overwritten.
    XB_TRY(store::goFirstRecord(*customer));
    XB_TRY(store::RecordWriter(*customer).text(slot.textField, content).replace());
    XB_TRY(setHeading());
    return true;
}

QString mergeLibraryDocument(appraisals::OpenAppraisal &open, const QString &text)
{
    merge::Context context;
    context.multiUser = false;  // the appraiser comes from the company record
    context.today = QDate::currentDate();
    merge::Values values = merge::collect(open, context);
    // These codes are taken out of the collected values, so mergeText is given no value for them,
    // even when the appraisal has one.
    for (const char *kept :
         {"<donationdate>", "<propertyaddress1>", "<propertyaddress2>", "<propertycity>", "<propertystate>"})
        values.byCode.erase(QString::fromLatin1(kept));
    return merge::mergeText(text, values);
}

}  // namespace library
