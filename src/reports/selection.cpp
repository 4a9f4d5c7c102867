/*
 * Decides what to ask or tell the user when a section of an appraisal report is selected, and
 * copies an appraisal's section choices into the default preferences. Sections are known by their
 * field names, such as "p_gloss". Two functions take such a name and return a message and title,
 * or nothing when there is nothing to say: one looks at the appraisal's data, the other only at
 * the report format. The data checks move the record position of the open appraisal's tables, so a
 * caller part way through one of them must not rely on its place.
 */
#include "reports/selection.h"

#include "appraisals/open.h"
#include "store/record.h"
#include "xbase/table.h"

namespace reports {

namespace {

// True when there is no first record to read, or when every listed field is blank after trimming.
// A field that cannot be read counts as blank, so a mistyped field name would not show up as an
// error here.
bool allEmpty(xbase::Table *customer, std::initializer_list<const char *> fields)
{
    if (!store::onFirstRecord(customer)) return true;
    store::RecordReader r(*customer);
    for (const char *f : fields)
        if (!r.text(f).value_or({}).trimmed().isEmpty()) return false;
    return true;
}

// A table that is unavailable, or cannot be moved to its top, counts as having no rows, so the
// user is asked rather than shown an error.
bool noRows(appraisals::OpenAppraisal &open, const char *table)
{
    xbase::Table *t = open.table(table);
    return !t || !t->goTop() || t->eof();  // deleted rows are hidden
}

}  // namespace

// The name is compared before the data is looked at, so only the table behind the matching section
// is touched. A filled section and an unknown name both fall through to the empty result at the
// end.
std::optional<SectionQuestion> questionForSection(appraisals::OpenAppraisal &open, const char *f)
{
    const std::string field(f);
    xbase::Table *customer = open.table("customer");
    if (field == "use_uspap" && allEmpty(customer, {"uspap"}))
        return SectionQuestion{
            QStringLiteral("The transmittal section is empty, are you sure you wish to select"),
            QStringLiteral("Transmittal Page Section Empty")};
    // One filled field is enough to stay silent: with only "cover3" filled, allEmpty returns false
    // and no question is asked.
    if (field == "use_cov_pg" &&
        allEmpty(customer, {"scope", "cover1", "cover2", "cover3", "cover4", "cover5"}))
        return SectionQuestion{
            QStringLiteral("There are no cover documents in this report, are you sure you wish to select"),
            QStringLiteral("No cover documents found")};
    if (field == "p_addendum" && allEmpty(customer, {"biblio", "resources", "addendum1", "addendum2",
                                                     "addendum3", "privacy", "limit"}))
        return SectionQuestion{
            QStringLiteral("There are no addendums in this report, are you sure you wish to select?"),
            QStringLiteral("No addendums found")};
    if (field == "p_images" && noRows(open, "appraisalimages"))
        return SectionQuestion{QStringLiteral("There are no More Images in this report, are you sure?"),
                               QStringLiteral("No more images found")};
    if (field == "p_addimg" && noRows(open, "addendumimages"))
        return SectionQuestion{QStringLiteral("There are no addendum images in this report, are you sure?"),
                               QStringLiteral("No addendum images found")};
    if (field == "p_gloss" && noRows(open, "glossary"))
        return SectionQuestion{
            QStringLiteral("There are no glossary entries in this report, are you sure you wish to select?"),
            QStringLiteral("No glossary entries found")};
    if (field == "p_maker" && noRows(open, "maker"))
        return SectionQuestion{
            QStringLiteral("There are no artist maker bios in this report, are you sure you wish to select?"),
            QStringLiteral("No artist/maker bio found")};
    if (field == "print_com" && noRows(open, "comparable"))
        return SectionQuestion{QStringLiteral("There are no comparables in this report, are you sure?"),
                               QStringLiteral("No comparables found"), false};
    if (field == "p_set" && noRows(open, "objectset"))
        return SectionQuestion{QStringLiteral("There are no set details in this report, are you sure?"),
                               QStringLiteral("No set details found"), false};
    return std::nullopt;
}

// The format must match one of the three texts exactly, including case, apart from surrounding
// spaces. "Use Report Format F " with "p_set" gives the set details note; any other format gives
// none.
std::optional<SectionQuestion> insideDetailNote(const QString &format, const char *f)
{
    const QString fmt = format.trimmed();
    if (fmt != QLatin1String("Use Report Format E") && fmt != QLatin1String("Use Report Format F") &&
        fmt != QLatin1String("Use Report Format G"))
        return std::nullopt;
    const std::string field(f);
    if (field == "print_com")
        return SectionQuestion{
            QStringLiteral("You have selected a report format that includes the comparables in the body so "
                           "the comparables report section will not print"),
            QStringLiteral("Comparables Report Section"), false};
    if (field == "p_set")
        return SectionQuestion{
            QStringLiteral("You have selected a report format that includes the set details in the body so "
                           "the set details report section will not print"),
            QStringLiteral("Set Details Report Section"), false};
    return std::nullopt;
}

xbase::Status saveSelectionsAsDefaults(appraisals::OpenAppraisal &open, const std::filesystem::path &root)
{
    xbase::Table *prefs = open.table("preferences");
    if (!store::onFirstRecord(prefs))
        return xbase::Error{xbase::Err::EndOfFile, "The appraisal has no report settings"};
    // The template is opened for exclusive use, and a failure returns here, before any default has
    // been changed.
    auto tmpl = xbase::Table::open(root / "default" / "preferences.dbf", xbase::OpenMode::Exclusive);
    if (!tmpl) return tmpl.error();
    // Also puts the template on its first record, which is the one replaced below; an empty
    // template gets a new record instead.
    const bool have = store::onFirstRecord(tmpl->get());
    store::RecordWriter w(**tmpl);
    store::RecordReader r(*prefs);
    // A choice that cannot be read from the appraisal is saved as false.
    for (const char *f :
         {"use_title", "use_toc", "use_uspap", "use_certs", "p_addsig", "use_cov_pg", "use_summ", "print_sub",
          "p_images", "p_images_f", "p_addimg", "p_gloss", "p_maker", "p_addendum", "p_index", "indx_ord"})
        w.logical(f, r.logical(f).value_or(false));
    // These two are saved as off whatever the appraisal has selected, so they are kept out of the
    // copied list.
    w.logical("print_com", false).logical("p_set", false);
    return have ? w.replace() : w.append();
}

}  // namespace reports
