/*
 * Fills codes such as <city> in an appraisal's documents with the appraisal's own data. Static
 * tables tie each code to a description and, where it comes straight from the customer record, to
 * a field; listedCodes and mergeOrder are two orderings built from them. collect reads the
 * appraisal's tables into a Values, and mergeText, mergeForPrint and the lists of unfilled codes
 * work from that alone. mergeText leaves an empty code standing unless Values says otherwise,
 * while mergeForPrint removes it and drops lines left bare. Separately, printedDocuments gathers
 * the texts to print by the flags in preferences.
 */
#include "merge/mergecodes.h"

#include "richtext/rtf.h"

#include <QRegularExpression>

#include "appraisals/open.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/table.h"

namespace merge {

using xbase::Table;

namespace {

// One merge code and the source of its value. With a field, collect copies that field of the
// customer record; with nullptr, collect has to set the code by name, so a new nullptr row has no
// value until code for it is added there.
struct Def {
    const char *code;
    const char *desc;
    const char *field;  // of the client record; nullptr: computed
};

// The order of the rows counts: mergeOrder takes it as it stands, while listedCodes moves the fax
// after the cell phone. listedCodes finds those two rows by their code text, so renaming either
// one means changing it there too.
const Def kClient[] = {{"<firstname>", "Client First Name", "firstname"},
                       {"<lastname>", "Client Last Name", "lastname"},
                       {"<title>", "Client Title", "conttitle"},
                       {"<fullname>", "Client Full Name", nullptr},
                       {"<company>", "Client Company Name", "company"},
                       {"<address1>", "Client Address 1", "address1"},
                       {"<address2>", "Client Address 2", "address2"},
                       {"<city>", "Client City", "city"},
                       {"<state>", "Client State", "state"},
                       {"<zip>", "Client Postal Code", "zip"},
                       {"<country>", "Client Country", "country"},
                       {"<homephone>", "Client Home Phone", "phone1"},
                       {"<workphone>", "Client Work Phone", "phone2"},
                       {"<faxphone>", "Client Fax", "fax"},
                       {"<cellphone>", "Client Cell Phone", "cell"},
                       {"<email>", "Client Email", "email"},
                       {"<effectivedate>", "Appraisal Effective Date", nullptr},
                       {"<inspectiondate>", "Inspection Date", nullptr},
                       {"<currentdate>", "Current Date", nullptr}};
// collect counts the objects and images itself, while the page count is handed in through
// setTotalPages. placeOf names no place for these codes, since they are counts and not typed in.
const Def kReport[] = {{"<numberofobjects>", "Total # of Objects", nullptr},
                       {"<totalpages>", "Total # of Pages", nullptr},
                       {"<totalimages>", "Total # of Images", nullptr}};
// In the list's order: title, name, affiliation, company, address, city, state, postal code, phones, fax,
// e-mail, web.
const Def kAppraiser[] = {{"<appraisertitle>", "Appraiser Title", nullptr},
                          {"<appraisername>", "Appraiser Name", nullptr},
                          {"<appraiseraffiliation>", "Appraiser Affiliation", nullptr},
                          {"<appraisercompany>", "Appraiser Company", nullptr},
                          {"<appraiseraddr>", "Appraiser Address", nullptr},
                          {"<appraisercity>", "Appraiser City", nullptr},
                          {"<appraiserstate>", "Appraiser State", nullptr},
                          {"<appraiserzip>", "Appraiser Postal Code", nullptr},
                          {"<appraiserphone1>", "Appraiser Phone 1", nullptr},
                          {"<appraiserphone2>", "Appraiser Phone 2", nullptr},
                          {"<appraiserfax>", "Appraiser Fax", nullptr},
                          {"<appraiseremail>", "Appraiser Email", nullptr},
                          {"<appraiserwebsite>", "Appraiser Web Site", nullptr}};
// The numbers in the codes run one behind those in the descriptions: <totalvalue> is the first
// total and <totalvalue4> the fifth. The closing bracket is part of each code, so replacing
// <totalvalue> does not touch the front of <totalvalue1>.
const Def kValuation[] = {
    {"<valuationtype>", "Valuation Type 1", nullptr},  {"<valuationtype1>", "Valuation Type 2", nullptr},
    {"<valuationtype2>", "Valuation Type 3", nullptr}, {"<valuationtype3>", "Valuation Type 4", nullptr},
    {"<valuationtype4>", "Valuation Type 5", nullptr}, {"<totalvalue>", "Total Valuation 1", nullptr},
    {"<totalvalue1>", "Total Valuation 2", nullptr},   {"<totalvalue2>", "Total Valuation 3", nullptr},
    {"<totalvalue3>", "Total Valuation 4", nullptr},   {"<totalvalue4>", "Total Valuation 5", nullptr}};
// The fields cprop_add, cprop_add2, cprop_city and cprop_st are read a second time under other
// codes in kHidden, so renaming one of them has to be done in both tables.
const Def kAssignment[] = {{"<appraisaluse>", "Appraisal Use", "capp_use"},
                           {"<typeofproperty>", "Type of Property", "cprop_type"},
                           {"<nameofproperty>", "Name of Property", "cprop_name"},
                           {"<address1ofproperty>", "Property Address1", "cprop_add"},
                           {"<address2ofproperty>", "Property Address2", "cprop_add2"},
                           {"<cityofproperty>", "Property City", "cprop_city"},
                           {"<stateofproperty>", "Property State", "cprop_st"},
                           {"<zipcodeofproperty>", "Property Zip", "cprop_zip"},
                           {"<purposeofappraisal>", "Purpose", "cpurp"},
                           {"<intendeduse>", "Intended Use", "cint_use"},
                           {"<intendedusers>", "Intended Users", "cint_usr"},
                           {"<premiseofvalue>", "Premise of Value", "cpremise"},
                           {"<overallcondition>", "Overall Condition", "m_ocond"}};
// Dates in this table and in the ones below, such as m_d_date, go through collect's text reader
// and not its date reader, so the MM/dd/yyyy format is not applied to them.
const Def kEstate[] = {{"<deceasedname>", "Deceased Name", "m_deceased"},
                       {"<deceaseddate>", "Date of Death", "m_d_date"},
                       {"<deceasedeffdate>", "Deceased Effective Date", "m_d_edate"},
                       {"<deceasedaddress>", "Deceased Address", "m_d_addr"},
                       {"<deceasedcity>", "Deceased City", "m_d_city"},
                       {"<deceasedstate>", "Deceased State", "m_d_state"},
                       {"<deceasedzip>", "Deceased Postal Code", "m_d_postal"},
                       {"<deceasedctry>", "Deceased Country", "m_d_ctry"},
                       {"<deceasedtax>", "Deceased Tax Liab.", "m_d_tax"},
                       {"<deceasedinsdate>", "Deceased Insp. Date", "m_ins_date"},
                       {"<deceasedpp>", "Deceased Person Present", "m_d_per"},
                       {"<executorname>", "Executor Name", "m_edec"},
                       {"<executorcomp>", "Executor Company", "m_ecomp"},
                       {"<executoraddr>", "Executor Address", "m_ed_addr"},
                       {"<executorcity>", "Executor City", "m_ed_city"},
                       {"<executorstate>", "Executor State", "m_ed_state"},
                       {"<executorzip>", "Executor Postal Code", "m_ed_post"},
                       {"<executorctry>", "Executor Country", "m_ed_ctry"},
                       {"<executorphone>", "Executor Phone 1", "m_ed_ph1"},
                       {"<executorphone2>", "Executor Phone 2", "m_ed_ph2"},
                       {"<executorfax>", "Executor Fax", "m_ed_fax"},
                       {"<executoremail>", "Executor Email", "m_ed_email"},
                       {"<executorrel>", "Executor Relationship", "m_ed_rel"}};
const Def kDamage[] = {{"<damagedateofloss>", "Damage Claim Date of Loss", "m_dam_date"},
                       {"<damageclaimnumber>", "Damage Claim Number", "m_dam_cl"},
                       {"<damagepersonpresent>", "Damage Claim Person Present", "m_dam_per"},
                       {"<damageshipper>", "Damage Claim Shipper", "m_dam_ship"},
                       {"<damagemover>", "Damage Claim Mover", "m_dam_move"},
                       {"<damageinspectiondate>", "Damage Claim Inspection Date", "m_dam_idat"}};
const Def kDivorce[] = {{"<divorcedateofseparation>", "Divorce Date of Separation", "m_div_date"},
                        {"<divorcestreet>", "Divorce Street", "m_div_addr"},
                        {"<divorcecity>", "Divorce City", "m_div_city"},
                        {"<divorcestate>", "Divorce State", "m_div_st"},
                        {"<divorcezip>", "Divorce Postal Code", "m_div_post"},
                        {"<divorcecountry>", "Divorce Country", "m_div_ctry"},
                        {"<divorcepersonpresent>", "Divorce Person Present", "m_div_per"},
                        {"<divorceinspectiondate>", "Divorce Inspection Date", "m_div_idat"}};
const Def kDonation[] = {{"<donationname>", "Donee Name", "m_don_name"},
                         {"<donationdate>", "Date Donated", "m_don_date"},
                         {"<donationstreet>", "Donee Street", "m_don_addr"},
                         {"<donationcity>", "Donee City", "m_don_city"},
                         {"<donationstate>", "Donee State", "m_don_st"},
                         {"<donationzip>", "Donee Postal Code", "m_don_post"},
                         {"<donationcountry>", "Donee Country", "m_don_ctry"},
                         {"<donationpersonpresent>", "Donee Person Present", "m_don_per"},
                         {"<donationdateinspected>", "Donation Date Inspected", "m_don_idat"}};
// In the merge's (the table's) order; the list puts the street first.
const Def kInsurance[] = {{"<insurancecity>", "Insurance Claim City", "i_ins_city"},
                          {"<insurancestreet>", "Insurance Claim Street", "i_ins_addr"},
                          {"<insurancestate>", "Insurance Claim State", "i_ins_st"},
                          {"<insurancezip>", "Insurance Claim Postal Code", "i_ins_post"},
                          {"<insurancecountry>", "Insurance Claim Country", "i_ins_ctry"},
                          {"<insurancepersonpresent>", "Insurance Claim Person Present", "i_ins_per"},
                          {"<insuranceinspectiondate>", "Insurance Claim Inspection Date", "i_ins_date"}};
const Def kOtherLocation[] = {
    {"<otherlocationstreet>", "Other Location Street", "m_loc_addr"},
    {"<otherlocationcity>", "Other Location City", "m_loc_city"},
    {"<otherlocationstate>", "Other Location State", "m_loc_st"},
    {"<otherlocationzip>", "Other Location Postal Code", "m_loc_post"},
    {"<otherlocationcountry>", "Other Location Country", "m_loc_ctry"},
    {"<otherlocationpersonpresent>", "Other Location Person Present", "m_loc_per"},
    {"<otherlocationinspectiondate>", "Other Location Inspection Date", "m_loc_date"}};
// Codes that are merged but not listed: mergeOrder ends with them and listedCodes leaves them out.
// Their descriptions are empty because descOf answers "Property Address" for each of them.
const Def kHidden[] = {{"<propertyaddress1>", "", "cprop_add"},
                       {"<propertyaddress2>", "", "cprop_add2"},
                       {"<propertycity>", "", "cprop_city"},
                       {"<propertystate>", "", "cprop_st"}};

// The attorney groups: code stem, list text ending, field suffix.
const char *const kAttorney[][3] = {
    {"fname", "First Name", "fname"}, {"lname", "Last Name", "lname"}, {"company", "Company", "comp"},
    {"addr1", "Address 1", "add1"},   {"addr2", "Address 2", "add2"},  {"city", "City", "city"},
    {"state", "State", "st"},         {"zip", "Postal Code", "zip"},   {"country", "Country", "cty"},
    {"phone1", "Phone 1", "ph1"},     {"phone2", "Phone 2", "ph2"},    {"fax", "Fax", "fax"},
    {"nickname", "Nickname", "nick"}, {"title", "Title", "title"},     {"email", "Email", "email"},
    {"website", "Website", "web"},    {"caseid", "CaseID", "case"}};

// One attorney group, combined with each row of kAttorney. The plaintiff and the fname row give
// the code <plaintiffattyfname>, the description "Plaintiff Attorney First Name" and the field
// m_pa_fname. The parts are joined without a separator, so desc needs its closing space and prefix
// its closing underscore.
struct Role {
    const char *code;    // "plaintiff"
    const char *desc;    // "Plaintiff Attorney "
    const char *prefix;  // "m_pa_"
};
// mergeOrder picks the roles by index (1, then 0, then 2), so moving a row changes the merge as
// well as the list. A role added here is listed and gets its values from collect, but is replaced
// in a text only once mergeOrder names it too.
const Role kRoles[] = {{"plaintiff", "Plaintiff Attorney ", "m_pa_"},
                       {"defendant", "Defendant Attorney ", "m_da_"},
                       {"shipper", "Shipper Attorney ", "m_sh_"}};

// Returns one entry for each row of kAttorney, in the same order. collect depends on that: it
// takes the field suffix from kAttorney at the index of the code, so skipping or sorting rows here
// would put values under the wrong codes.
std::vector<Code> attorneyCodes(const Role &r)
{
    std::vector<Code> out;
    for (const auto &a : kAttorney)
        out.push_back({QStringLiteral("<%1atty%2>").arg(QLatin1String(r.code), QLatin1String(a[0])),
                       QLatin1String(r.desc) + QLatin1String(a[1])});
    return out;
}

// The array is taken by reference so that N is deduced from it; a plain Def pointer would not
// carry the number of rows.
template <std::size_t N>
void append(std::vector<Code> &out, const Def (&defs)[N])
{
    for (const Def &d : defs) out.push_back({QString::fromLatin1(d.code), QString::fromLatin1(d.desc)});
}

template <std::size_t N>
void appendCodes(std::vector<QString> &out, const Def (&defs)[N])
{
    for (const Def &d : defs) out.push_back(QString::fromLatin1(d.code));
}

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid. descOf
// searches it too: a code that is neither here nor in kHidden is reported without a description.
const std::vector<Code> &listedCodes()
{
    static const std::vector<Code> list = [] {
        std::vector<Code> out;
        for (const Def &d : kClient) {
            const QString c = QString::fromLatin1(d.code);
            // The fax is skipped at its own row and added after the cell phone with its
            // description written out, so a new wording in kClient alone does not reach the list.
            if (c == QLatin1String("<faxphone>")) continue;  // after the cell phone in the list
            out.push_back({c, QString::fromLatin1(d.desc)});
            if (c == QLatin1String("<cellphone>"))
                out.push_back({QStringLiteral("<faxphone>"), QStringLiteral("Client Fax")});
        }
        append(out, kReport);
        append(out, kAppraiser);
        append(out, kValuation);
        append(out, kAssignment);
        for (const Role &r : kRoles)
            for (const Code &c : attorneyCodes(r)) out.push_back(c);
        append(out, kEstate);
        append(out, kDonation);
        append(out, kDamage);
        // The street is the second row of kInsurance. It is added first by hand and skipped in the
        // loop, or it would be listed twice.
        out.push_back({QStringLiteral("<insurancestreet>"), QStringLiteral("Insurance Claim Street")});
        for (const Def &d : kInsurance)
            if (QLatin1String(d.code) != QLatin1String("<insurancestreet>"))
                out.push_back({QString::fromLatin1(d.code), QString::fromLatin1(d.desc)});
        append(out, kDivorce);
        append(out, kOtherLocation);
        return out;
    }();
    return list;
}

// The codes the merge knows, in the order they are replaced. allCodes is built from it, so a
// bracketed name missing here is ordinary text to both merges. The order shows when a value itself
// holds a code: one that comes later is filled in, an earlier one is not.
const std::vector<QString> &mergeOrder()
{
    static const std::vector<QString> order = [] {
        std::vector<QString> out;
        appendCodes(out, kClient);
        // Spelled out because the merge starts with the name and takes the title near the end,
        // unlike kAppraiser. A row added to kAppraiser has to be added here as well, or its code
        // is never replaced; the same goes for kReport below.
        for (const char *c : {"<appraisername>", "<appraisercompany>", "<appraiseraddr>", "<appraisercity>",
                              "<appraiserstate>", "<appraiserzip>", "<appraiserphone1>", "<appraiserphone2>",
                              "<appraiserfax>", "<appraiseremail>", "<appraisertitle>",
                              "<appraiseraffiliation>", "<appraiserwebsite>"})
            out.push_back(QString::fromLatin1(c));
        appendCodes(out, kValuation);
        for (const char *c : {"<totalimages>", "<numberofobjects>", "<totalpages>"})
            out.push_back(QString::fromLatin1(c));
        appendCodes(out, kEstate);
        appendCodes(out, kAssignment);
        appendCodes(out, kDamage);
        for (const Code &c : attorneyCodes(kRoles[1])) out.push_back(c.code);
        appendCodes(out, kDivorce);
        appendCodes(out, kDonation);
        appendCodes(out, kInsurance);
        appendCodes(out, kOtherLocation);
        for (const Code &c : attorneyCodes(kRoles[0])) out.push_back(c.code);
        for (const Code &c : attorneyCodes(kRoles[2])) out.push_back(c.code);
        appendCodes(out, kHidden);
        return out;
    }();
    return order;
}

// raw counts ten-thousandths. For 12345678 that makes 1234 units and a remainder of 5678, of which
// 56 cents are kept: "1,234.56". The currency sign is left to collect.
QString totalText(store::Money total)
{
    const std::int64_t raw = total.raw();
    // Negating the smallest 64-bit number would overflow, so 1 is added before the sign is turned
    // and again afterwards in the unsigned type: -5 becomes 4 and then 5.
    const std::uint64_t size = raw < 0 ? std::uint64_t(-(raw + 1)) + 1 : std::uint64_t(raw);
    const std::uint64_t units = size / 10000;
    const std::uint64_t cents = (size % 10000) / 100;  // cut, not rounded
    QString digits = QString::number(units);
    // The commas go in from the right, so that the positions still to come do not shift: 1234567
    // gets them at 4 and then at 1, giving 1,234,567. With three digits or fewer the loop does not
    // run.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return (raw < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1Char('.') +
           QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

// Replaces each code wherever it stands and trims the text at both ends. Case has to match, so
// <City> is left alone. The text is not parsed, so values meant for RTF have to go through forRtf
// beforehand.
QString mergeText(const QString &text, const Values &values)
{
    QString out = text.trimmed();
    for (const QString &code : mergeOrder()) {
        auto it = values.byCode.find(code);
        const QString value = it == values.byCode.end() ? QString() : it->second;
        // An empty value normally leaves its code visible: without a last name, "Dear <firstname>
        // <lastname>" becomes "Dear Ann <lastname>". Codes in replacedWhenEmpty, which collect
        // fills with <valuationtype1> to <valuationtype4>, are taken out instead.
        if (value.isEmpty() && !values.replacedWhenEmpty.count(code)) continue;
        out.replace(code, value, Qt::CaseSensitive);
    }
    return out;
}

namespace {

// Where the appraiser fills a code's source.
QString placeOf(const QString &code)
{
    for (const Def &d : kAppraiser)
        if (code == QLatin1String(d.code)) return QStringLiteral("Setup - Appraiser Information");
    for (const Def &d : kValuation)
        if (code == QLatin1String(d.code)) return QStringLiteral("Appraisal Setup");
    // The empty place makes describe leave out its "on ..." part.
    for (const Def &d : kReport)
        if (code == QLatin1String(d.code)) return QString();
    // A code in none of the three tables above counts as client data, so one with another source
    // needs a case of its own before this line.
    return QStringLiteral("the Client page");
}

QString descOf(const QString &code)
{
    for (const Code &c : listedCodes())
        if (c.code == code) return c.desc;
    for (const Def &d : kHidden)
        if (code == QLatin1String(d.code)) return QStringLiteral("Property Address");
    return QString();
}

// Covers just the characters the codes are spelled with. A new code with a capital or a hyphen
// would be replaced by mergeText but not seen by codesIn, so its empty lines would stay and it
// would never be reported as unfilled.
bool isCodeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

const std::set<QString> &allCodes()
{
    static const std::set<QString> all(mergeOrder().begin(), mergeOrder().end());
    return all;
}

// The codes of a line ("<city>"), in order, as typed.
std::vector<QString> codesIn(QStringView line)
{
    std::vector<QString> out;
    // The search goes on one character after each opening bracket, also after a failed match, so
    // "<<city>" still gives <city>. A code that occurs twice is returned twice.
    for (qsizetype i = line.indexOf(QLatin1Char('<')); i >= 0; i = line.indexOf(QLatin1Char('<'), i + 1)) {
        qsizetype j = i + 1;
        while (j < line.size() && isCodeChar(line[j])) ++j;
        // Not a code: the line ends before the closing bracket, some other character comes first
        // as in "<a b>", or there is nothing between the brackets.
        if (j >= line.size() || line[j] != QLatin1Char('>') || j == i + 1) continue;
        QString code = line.mid(i, j - i + 1).toString();
        if (allCodes().count(code)) out.push_back(std::move(code));
    }
    return out;
}

// A missing entry and an empty value count the same. Both occur, because collect stores empty
// texts for blank client fields but makes no entry for a total that is not in use.
bool printsEmpty(const QString &code, const Values &values)
{
    auto it = values.byCode.find(code);
    return it == values.byCode.end() || it->second.isEmpty();
}

// What a line shows besides its codes: RTF control words and groups' braces are not text.
QString plainRest(QString line, bool rtf)
{
    // codesIn returns strings of its own and not views into line, which is what allows line to be
    // changed while the loop runs.
    for (const QString &code : codesIn(line)) line.remove(code);
    if (!rtf) return line.trimmed();
    // Matches a hex character, a control word with its number and the one blank that ends it, a
    // control symbol, or a brace. "{\b Fax: }" is thus cut down to "Fax:".
    static const QRegularExpression control(
        QStringLiteral(R"(\\'[0-9a-fA-F]{2}|\\[a-zA-Z]+-?[0-9]*[ ]?|\\[^a-zA-Z]|[{}])"));
    return line.remove(control).trimmed();
}

// Nothing but blanks and punctuation, or a caption that ends in a colon.
bool onlyFrame(const QString &rest)
{
    // The limit keeps a long sentence that happens to end in a colon. "Fax:" passes here, while
    // "Phone: ()" does not end in a colon, holds letters and fails below. An empty rest passes,
    // since the loop finds nothing against it.
    if (rest.endsWith(QLatin1Char(':')) && rest.size() <= 60) return true;
    for (QChar c : rest)
        if (!c.isSpace() && !c.isPunct()) return false;
    return true;
}

}  // namespace

// Drops bare lines, merges the rest, then removes the codes still standing. The dropping has to
// come first, because after the merge a line no longer shows which codes it held. The rtf flag
// only changes how lines are judged; the values are not escaped here, so for RTF they must come
// from forRtf.
QString mergeForPrint(const QString &text, const Values &values, bool rtf)
{
    // Lines whose codes all print empty, and that hold nothing else worth printing, go.
    const QString trimmed = text.trimmed();
    QStringList kept;
    const QStringList lines = trimmed.split(QLatin1Char('\n'));
    bool dropped = false;  // a line just went: the blank lines around it do not double
    for (const QString &line : lines) {
        const std::vector<QString> codes = codesIn(line);
        // A line without codes starts as not empty and so passes this test whatever it holds. One
        // filled code is enough to keep a line: "<city>, <state>" with only the city known stays
        // and loses just the state.
        bool empty = !codes.empty();
        for (const QString &c : codes) empty = empty && printsEmpty(c, values);
        // An RTF line is only left out when it closes every group it opens.
        if (empty && rtf && line.count(QLatin1Char('{')) != line.count(QLatin1Char('}'))) empty = false;
        // Without a fax number "Fax: <faxphone>" leaves "Fax:" and goes. An RTF line with
        // unmatched braces was ruled out above, because losing it would upset the groups of the
        // lines around it.
        if (empty && onlyFrame(plainRest(line, rtf))) {
            dropped = true;
            continue;
        }
        const bool blank = line.trimmed().isEmpty();
        // When the middle line of "A", blank, "<city>", blank, "B" goes, the second blank goes too
        // and one is left between A and B. The test for an empty kept stops the text from opening
        // with blanks after its first line was dropped.
        if (dropped && blank && (kept.isEmpty() || kept.last().trimmed().isEmpty())) continue;
        // Blank lines leave the mark set, so a run of them after a dropped line is thinned as a
        // whole. The first line with content clears it, and later blank lines stay as typed.
        if (!blank) dropped = false;
        kept << line;
    }
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty()) kept.removeLast();
    QString out = mergeText(kept.join(QLatin1Char('\n')), values);
    // mergeText leaves codes without a value in place, such as a total not in use or <totalpages>
    // while the page count is unknown. They must not show in print.
    for (const QString &code : mergeOrder()) out.remove(code);
    return out.trimmed();
}

// Lists the codes of the text that have no value, each once and in the order of their first
// appearance. Those in replacedWhenEmpty are left out, since the merge removes them by itself.
std::vector<Unfilled> unfilledCodes(const QString &text, const Values &values)
{
    std::vector<Unfilled> out;
    std::set<QString> seen;
    for (const QString &code : codesIn(text)) {
        // The insert comes last, so that only codes about to be reported enter seen; on a repeat
        // its second is false and the code is skipped.
        if (!printsEmpty(code, values) || values.replacedWhenEmpty.count(code) || !seen.insert(code).second)
            continue;
        out.push_back({code, descOf(code), placeOf(code), values.switchedOff.count(code) > 0});
    }
    return out;
}

// A switched-off total reads "<totalvalue2> (Total Valuation 3: the value is not in use, so it
// prints nothing)". This case is tested first because such a code also has a place, and would
// otherwise be described as something left to fill in.
QString describe(const Unfilled &u)
{
    if (u.switchedOff)
        return QStringLiteral("%1 (%2: the value is not in use, so it prints nothing)").arg(u.code, u.desc);
    if (u.where.isEmpty()) return QStringLiteral("%1 (%2)").arg(u.code, u.desc);
    return QStringLiteral("%1 (%2, on %3)").arg(u.code, u.desc, u.where);
}

// Reads what the codes need from the customer record, the appraiser's record, the preferences, the
// objects and the image tables. It walks the object and image tables record by record and does not
// put their current record back afterwards.
Values collect(appraisals::OpenAppraisal &open, const Context &c)
{
    Values v;
    auto &m = v.byCode;
    Table *customer = open.table("customer");
    Table *prefs = open.table("preferences");
    // client and clientDate read the record customer stands on, which is the first one after this
    // call, so customer must not be moved while they are in use. Without a record both return an
    // empty text.
    const bool haveCustomer = store::onFirstRecord(customer);
    auto client = [&](const char *f) {
        // A field the table does not have gives an empty text as well, so its code simply counts
        // as unfilled.
        return haveCustomer && customer->fieldIndex(f) >= 0
                   ? store::RecordReader(*customer).text(f).value_or({}).trimmed()
                   : QString();
    };
    auto clientDate = [&](const char *f) {
        const QDate d = haveCustomer ? store::RecordReader(*customer).date(f).value_or(QDate()) : QDate();
        return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    };
    const Def *groups[] = {kClient,   kAssignment, kEstate,        kDamage, kDivorce,
                           kDonation, kInsurance,  kOtherLocation, kHidden};
    // groups holds plain pointers, which do not know their length, so sizes must name the same
    // tables in the same order. The report, appraiser and valuation tables are absent because
    // their rows have no field; they are filled further down.
    const std::size_t sizes[] = {std::size(kClient),    std::size(kAssignment),    std::size(kEstate),
                                 std::size(kDamage),    std::size(kDivorce),       std::size(kDonation),
                                 std::size(kInsurance), std::size(kOtherLocation), std::size(kHidden)};
    for (std::size_t g = 0; g < std::size(groups); ++g)
        for (std::size_t i = 0; i < sizes[g]; ++i)
            if (groups[g][i].field) m[QString::fromLatin1(groups[g][i].code)] = client(groups[g][i].field);
    for (const Role &r : kRoles) {
        const auto codes = attorneyCodes(r);
        for (std::size_t i = 0; i < codes.size(); ++i)
            m[codes[i].code] = client((std::string(r.prefix) + kAttorney[i][2]).c_str());
    }
    const QString first = client("firstname"), last = client("lastname");
    // The full name needs both parts. With only one of them the code gets no entry and counts as
    // empty, as does the appraiser's name taken from the company record below.
    if (!first.isEmpty() && !last.isEmpty())
        m[QStringLiteral("<fullname>")] = first + QLatin1Char(' ') + last;
    m[QStringLiteral("<effectivedate>")] = clientDate("eff_date");
    m[QStringLiteral("<inspectiondate>")] = clientDate("insp_date");
    // A valid date in the context wins, which lets a caller fix the day; otherwise the computer's
    // date is used.
    m[QStringLiteral("<currentdate>")] =
        (c.today.isValid() ? c.today : QDate::currentDate()).toString(QStringLiteral("MM/dd/yyyy"));

    // The appraiser: the company record, or in multi-user mode the appraisal's appraiser.
    Table *company = open.table("company");
    auto co = [&](const char *f) { return store::firstRecordText(company, f).trimmed(); };
    // The company name comes from the company record in both modes, so it is set before they part.
    m[QStringLiteral("<appraisercompany>")] = co("orgname");
    // The company record keeps the appraiser's name in two fields, the multi-user record in one.
    // If no appraiser is found in multi-user mode, neither branch runs and the codes they set stay
    // without a value.
    if (!c.multiUser) {
        if (!co("firstname").isEmpty() && !co("lastname").isEmpty())
            m[QStringLiteral("<appraisername>")] = co("firstname") + QLatin1Char(' ') + co("lastname");
        for (const auto &[code, field] :
             std::vector<std::pair<const char *, const char *>>{{"<appraisertitle>", "suffix"},
                                                                {"<appraiseraffiliation>", "affiliate"},
                                                                {"<appraiseraddr>", "address"},
                                                                {"<appraisercity>", "city"},
                                                                {"<appraiserstate>", "state"},
                                                                {"<appraiserzip>", "postalcode"},
                                                                {"<appraiserphone1>", "workphone"},
                                                                {"<appraiserphone2>", "homephone"},
                                                                {"<appraiserfax>", "fax"},
                                                                {"<appraiseremail>", "emailname"},
                                                                {"<appraiserwebsite>", "website"}})
            m[QString::fromLatin1(code)] = co(field);
    } else if (Table *people = appraisals::findAppraisalAppraiser(open)) {
        store::RecordReader r(*people);
        for (const auto &[code, field] :
             std::vector<std::pair<const char *, const char *>>{{"<appraisername>", "name"},
                                                                {"<appraisertitle>", "suffix"},
                                                                {"<appraiseraffiliation>", "affilate"},
                                                                {"<appraiseraddr>", "address"},
                                                                {"<appraisercity>", "city"},
                                                                {"<appraiserstate>", "state"},
                                                                {"<appraiserzip>", "postalcode"},
                                                                {"<appraiserphone1>", "workphone"},
                                                                {"<appraiserphone2>", "homephone"},
                                                                {"<appraiserfax>", "fax"},
                                                                {"<appraiseremail>", "email"},
                                                                {"<appraiserwebsite>", "website"}})
            m[QString::fromLatin1(code)] = r.text(field).value_or({}).trimmed();
    }

    // Valuations: the types (gone from the text when not in use) and the totals, exactly.
    QString type = store::firstRecordText(prefs, "appr_typeo").trimmed();
    // appr_type is read only when appr_typeo is blank. This first type has no use flag and is not
    // put in replacedWhenEmpty, so a blank one is reported as unfilled, unlike the four below.
    if (type.isEmpty()) type = store::firstRecordText(prefs, "appr_type").trimmed();
    m[QStringLiteral("<valuationtype>")] = type;
    // For i = 2 the flag is use_val2, the text val2 and the code <valuationtype2>. A type not in
    // use gets an empty value even when its text field is filled. The code enters
    // replacedWhenEmpty either way, so a type in use but left blank also vanishes from the text.
    for (int i = 1; i <= 4; ++i) {
        const QString code = QStringLiteral("<valuationtype%1>").arg(i);
        const std::string n = std::to_string(i);
        const bool inUse = store::firstRecordFlag(prefs, "use_val" + n);
        m[code] = inUse ? store::firstRecordText(prefs, "val" + n).trimmed() : QString();
        v.replacedWhenEmpty.insert(code);
        if (!inUse) v.switchedOff.insert(code);
    }
    // The sums are kept in Money's raw integers, so adding many objects brings in no rounding. All
    // five are summed here; whether a total is in use is decided after the loop.
    std::int64_t sums[5] = {0, 0, 0, 0, 0};
    qint64 objects = 0, images = 0;
    if (Table *object = open.table("object"); object && object->goTop()) {
        while (!object->eof()) {
            store::RecordReader r(*object);
            ++objects;
            const char *fields[] = {"value", "val1", "val2", "val3", "val4"};
            // sums[0] belongs to the field "value" and sums[1] to sums[4] to "val1" to "val4". A
            // value that cannot be read adds zero, and its object is still counted.
            for (int i = 0; i < 5; ++i) sums[i] += r.money(fields[i]).value_or(store::Money()).raw();
            // Each of the six image fields that is not blank counts as one image. Only the text is
            // tested, not whether the picture can be opened.
            for (int i = 1; i <= 6; ++i)
                if (!r.text("image" + std::to_string(i)).value_or({}).trimmed().isEmpty()) ++images;
            // Leaving on a failed skip keeps the loop from running for ever on a record it cannot
            // get past.
            if (!object->skip(1)) break;
        }
    }
    // Images outside the objects are added to the same count. The field is paired with each table
    // because comparable names it differently from the other two.
    for (const auto &[name, field] : std::vector<std::pair<const char *, const char *>>{
             {"comparable", "image"}, {"appraisalimages", "image_loc"}, {"addendumimages", "image_loc"}}) {
        Table *t = open.table(name);
        if (!t || !t->goTop()) continue;
        while (!t->eof()) {
            if (!store::RecordReader(*t).text(field).value_or({}).trimmed().isEmpty()) ++images;
            if (!t->skip(1)) break;
        }
    }
    // Entry i is the flag for sums[i], so the order must match that of the fields summed above.
    const char *use[] = {"use_val", "use_val1", "use_val2", "use_val3", "use_val4"};
    for (int i = 0; i < 5; ++i) {
        // A total in use is written even when it is zero, as "$0.00". One not in use gets no
        // entry, so mergeText leaves its code standing and mergeForPrint removes it.
        const bool inUse = store::firstRecordFlag(prefs, use[i]);
        const QString code =
            i == 0 ? QStringLiteral("<totalvalue>") : QStringLiteral("<totalvalue%1>").arg(i);
        if (inUse)
            m[code] = QStringLiteral("$") + totalText(store::Money::fromRaw(sums[i]));
        else
            v.switchedOff.insert(code);
    }
    m[QStringLiteral("<numberofobjects>")] = QString::number(objects);
    m[QStringLiteral("<totalimages>")] = QString::number(images);
    setTotalPages(v, c.totalPages);
    return v;
}

// Can be called again on the same Values once the pages are counted, and the new number then
// replaces the old one. Zero or less means the count is not known: the entry is erased, so the
// code counts as empty and does not print as 0.
void setTotalPages(Values &values, int totalPages)
{
    if (totalPages > 0)
        values.byCode[QStringLiteral("<totalpages>")] = QString::number(totalPages);
    else
        values.byCode.erase(QStringLiteral("<totalpages>"));
}

// Returns the documents in the order title page, transmittal, certification, scope of work,
// covers, addenda, with their codes not yet merged. Each group hangs on its own flag in
// preferences. Without a customer record the list is empty, even though the title page itself is
// kept in preferences.
std::vector<PrintedDocument> printedDocuments(appraisals::OpenAppraisal &open)
{
    std::vector<PrintedDocument> out;
    Table *prefs = open.table("preferences");
    Table *customer = open.table("customer");
    if (!store::onFirstRecord(customer)) return out;
    auto flag = [&](const char *f) { return store::firstRecordFlag(prefs, f); };
    auto field = [&](Table *t, const char *f) {
        return t && t->fieldIndex(f) >= 0 && store::onFirstRecord(t)
                   ? store::RecordReader(*t).text(f).value_or({})
                   : QString();
    };
    // A document whose text is blank is left out even when it has a title. A blank title gives way
    // to the fallback, and the text is passed on untrimmed.
    auto add = [&](QString title, const QString &fallback, const char *textField) {
        const QString text = field(customer, textField);
        if (text.trimmed().isEmpty()) return;
        title = title.trimmed();
        out.push_back({title.isEmpty() ? fallback : title, text, false});
    };
    if (flag("use_title")) {
        // The title page is the one document returned as RTF, marked by the true at the end of its
        // entry. It is read as bytes and decoded only after findRtf; if that finds nothing, there
        // is no title page.
        const QByteArray stored = store::onFirstRecord(prefs)
                                      ? store::RecordReader(*prefs).bytes("titlepg").value_or({})
                                      : QByteArray();
        const QByteArray rtf = richtext::findRtf(stored);
        if (!rtf.isEmpty())
            out.push_back({QStringLiteral("Title Page"),
                           store::decodeText(std::string_view(rtf.constData(), std::size_t(rtf.size()))),
                           true});
    }
    if (flag("use_uspap")) {
        add(field(prefs, "ti_uspap"), QStringLiteral("Letter of Transmittal"), "uspap");
        add(field(prefs, "ti_cert"), QStringLiteral("Certification"), "cert");
    }
    if (flag("use_cov_pg")) {
        add(field(customer, "scopet"), QStringLiteral("Scope of Work"), "scope");
        // i starts at 1 because it also appears in the fallback title, such as "Cover Document 3";
        // the arrays start at 0, hence i - 1. The two arrays must stay in step.
        for (int i = 1; i <= 5; ++i) {
            static const char *texts[] = {"cover1", "cover2", "cover3", "cover4", "cover5"};
            static const char *titles[] = {"cover1t", "cover2t", "cover3t", "cover4t", "cover5t"};
            add(field(customer, titles[i - 1]), QStringLiteral("Cover Document %1").arg(i), texts[i - 1]);
        }
    }
    if (flag("p_addendum"))
        for (const AddendumDocument &k : addendumDocuments())
            add(field(customer, k.title), QString::fromLatin1(k.fallback), k.text);
    return out;
}

// printedDocuments adds the addenda in the order of these rows. The title field has to be given
// for each, as it does not follow from the text field: addendum3 goes with profilet.
const std::vector<AddendumDocument> &addendumDocuments()
{
    static const std::vector<AddendumDocument> kinds = {
        {"biblio", "bibliot", "biblio_ord", "Bibliography"},
        {"resources", "resourcet", "resour_ord", "Resources"},
        {"addendum1", "addendum1t", "add1_ord", "Addendum"},
        {"addendum2", "addendum2t", "add2_ord", "Addendum"},
        {"privacy", "privacyt", "priv_ord", "Privacy Statement"},
        {"limit", "limitt", "limit_ord", "Limiting Conditions"},
        {"addendum3", "profilet", "profil_ord", "Appraiser Profile"}};
    return kinds;
}

// Judges by the values alone, without looking at a text, and answers in merge order. Totals not in
// use and the codes of kHidden can appear here, but the types in replacedWhenEmpty cannot.
QStringList codesWithNothingToPrint(const Values &values)
{
    QStringList out;
    for (const QString &code : mergeOrder())
        if (printsEmpty(code, values) && !values.replacedWhenEmpty.count(code)) out << code;
    return out;
}

QString rtfEscape(const QString &value)
{
    return richtext::escape(value);
}

// Works on a copy, so the same Values can still serve plain text. The keys stay as they are and go
// on matching the codes in the text. setTotalPages may be called on the copy too, since digits
// need no escaping.
Values forRtf(const Values &values)
{
    Values out = values;
    for (auto &[code, value] : out.byCode) value = richtext::escape(value);
    return out;
}

}  // namespace merge
