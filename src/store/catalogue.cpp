/*
 * Describes the program's database tables by name, home, fields and tags, and creates or checks
 * .dbf files against that description. Field lists are written as text and parsed by fields();
 * build() gathers the tables, withArchives() adds two whose layouts are copied from others, and
 * catalogue() keeps the result for the life of the program. findTable() looks a table up in it,
 * createTable() writes one to a folder, and compareStructure() reports how an open table departs
 * from its definition. Wide tables are put together from pieces of text, so a numbered group of
 * fields is changed through its range.
 */
#include "store/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace store {

namespace {

// Fields are written in the CREATE TABLE style the engine parses. Where the
// data description leaves a width open, the width chosen is noted beside the
// table.
std::vector<xbase::FieldSpec> fields(const std::string &list)
{
    auto parsed = xbase::parseFieldList(list);
    if (!parsed) {
        // A fault in this file, found by the catalogue's own test.
        std::fprintf(stderr, "catalogue: %s\n", parsed.error().text().c_str());
        // A bad list is a mistake in the program text and not in the user's data, so the run stops
        // here and no table is made from half a list.
        std::abort();
    }
    return std::move(*parsed);
}

// Sets only the name and the key. forExpr keeps its default, and compareStructure() expects the
// file's tag to have that same value.
xbase::TagDef tag(const char *name, const char *expr)
{
    xbase::TagDef t;
    t.name = name;
    t.keyExpr = expr;
    return t;
}

// The pattern is itself the format string, so it must hold exactly one %d. The result has no comma
// at either end, so callers put ", " between the pieces; a range with from above to gives an empty
// string.
std::string repeat(const char *pattern, int from, int to)
{
    // "val%d Y" from 1 to 4 -> "val1 Y, val2 Y, val3 Y, val4 Y"
    std::string out;
    // Room for 63 characters; snprintf would cut anything longer without a sign. Patterns such as
    // "nlabflex%d C(15)" stay far below that.
    char buf[64];
    for (int i = from; i <= to; ++i) {
        std::snprintf(buf, sizeof buf, pattern, i);
        if (!out.empty()) out += ", ";
        out += buf;
    }
    return out;
}

// Thirteen long texts in the same order as the two arrays below: entry i has its index copy at i
// in kIndexCopies and its tag name at i in kMemoTags. For the tenth these are "features",
// "ifeature" and the tag "feature".
const char *kMemoFields[] = {"type",       "material",  "date",    "origin",     "maker",
                             "inscript",   "title",     "subject", "descriptio", "features",
                             "provenance", "condition", "measure"};
const char *kIndexCopies[] = {"itype",    "imat",  "idate",    "iorigin", "imaker", "iinsc", "ititle",
                              "isubject", "idesc", "ifeature", "iprov",   "icond",  "imeas"};
const char *kMemoTags[] = {"type",    "material",   "date",    "origin",     "maker",     "inscript", "title",
                           "subject", "descriptio", "feature", "provenance", "condition", "measure"};

// Each long text is stored twice, in full as a memo and as a C(200) copy that the tags index,
// because a memo field cannot be an index key. The definition does not tie the two together: code
// that writes a memo must also write its copy, or the tag will order and find by the old text.
TableDef object()
{
    // Open widths: serialno N(10,0); the index copies of the long texts C(200)
    // (they hold the first 200 characters); coded C(20).
    std::string f =
        "serialno N(10,0), guid C(38), app_id C(30), cappserial C(40), appraiser C(35), id N(9,0), id_own "
        "C(20), "
        "chapter C(30), category C(30), subcat C(30), idxentry C(100), sort_key C(60)";
    for (const char *m : kMemoFields) f += std::string(", ") + m + " M";
    // The flex texts get the same pair of fields as the fixed ones: a memo here, and iflex1 to
    // iflex8 for the index further down.
    f += ", " + repeat("flex%d M", 1, 8);
    for (const char *c : kIndexCopies) f += std::string(", ") + c + " C(200)";
    f += ", " + repeat("iflex%d C(200)", 1, 8);
    // Six memos and six companions: image1 to image6, then image1c to image6c, with the c after
    // the number.
    f += ", " + repeat("image%d M", 1, 6) + ", " + repeat("image%dc M", 1, 6);
    // value, val_each and use_calc each stand with four numbered fields, while other_val has only
    // the numbered ones. A change to that count has to reach each range in this function, and also
    // the ranges in preferences(), auditobject and the research archive that repeat these groups.
    f += ", video M, quantity I, value Y, " + repeat("val%d Y", 1, 4) + ", val_each Y, " +
         repeat("val_each%d Y", 1, 4) + ", use_calc L, " + repeat("use_calc%d L", 1, 4) + ", " +
         repeat("other_val%d Y", 1, 4) +
         ", use_set L, use_val L, weight N(10,2), wmeas C(7), perweight Y, useweight L, acq_date D, approach "
         "C(20), "
         "compno I, complete L, inc_maker L, last_spell T, cameraid N(10,0), coded C(20)";
    TableDef t{"object", Home::Appraisal, fields(f), {}, false};
    // A seek on id_own needs the value upper-cased, as the key is. catsub joins two C(30) fields;
    // they are padded to full width, so subcat starts at character 31 however short the category
    // is.
    t.tags = {tag("app_id", "app_id"),        tag("id", "id"),
              tag("id_own", "UPPER(id_own)"), tag("serialno", "serialno"),
              tag("sort_key", "sort_key"),    tag("category", "category"),
              tag("subcat", "subcat"),        tag("catsub", "category + subcat"),
              tag("idxentry", "idxentry"),    tag("value", "value")};
    // The count is fixed at 13, so a text added to the three arrays needs it raised; the loops
    // over the arrays above adjust by themselves. For i = 1 this makes the tag "material" on imat.
    for (int i = 0; i < 13; ++i) t.tags.push_back(tag(kMemoTags[i], kIndexCopies[i]));
    // The tag takes the name of the memo and the key of its copy: flex1 is a tag on iflex1.
    for (int i = 1; i <= 8; ++i) {
        const std::string n = "flex" + std::to_string(i), e = "iflex" + std::to_string(i);
        xbase::TagDef d;
        d.name = n;
        d.keyExpr = e;
        t.tags.push_back(d);
    }
    // STR(id) gives ten characters aligned to the right, so within a chapter id 9 comes before id
    // 10; as bare digits "10" would come first. cha_own and chapterid have the same key, but both
    // names must stay in the file, since compareStructure() looks for each by name.
    for (const auto &d :
         {tag("chapter", "chapter"), tag("chacat", "chapter + category"),
          tag("chacatscat", "chapter + category + subcat"), tag("cha_own", "chapter + id_own"),
          tag("chapterid", "chapter + id_own"), tag("chcascid", "chapter + category + subcat + id_own"),
          tag("chacatid", "chapter + category + id_own"), tag("catsubid", "category + subcat + id_own"),
          tag("categoryid", "category + id_own"), tag("chapter_id", "chapter + STR(id)")})
        t.tags.push_back(d);
    return t;
}

// Field names in these tables have at most ten characters, which leaves five for the prefix:
// "m_pa_" with "fname" or "title" is exactly ten. The city width is passed before the case width,
// although case stands before city in the list.
std::string addressBlock(const char *prefix, int cityWidth, int caseWidth)
{
    // The eighteen fields of an attorney or shipper block.
    const std::string p = prefix;
    return p + "fname C(15), " + p + "lname C(15), " + p + "nick C(15), " + p + "comp C(30), " + p +
           "add1 C(30), " + p + "add2 C(30), " + p + "case C(" + std::to_string(caseWidth) + "), " + p +
           "city C(" + std::to_string(cityWidth) + "), " + p + "cty C(15), " + p + "st C(2), " + p +
           "zip C(10), " + p + "ph1 C(14), " + p + "ph2 C(14), " + p + "fax C(14), " + p + "title C(20), " +
           p + "email C(40), " + p + "web C(40), " + p + "note M";
}

// cover1 to cover5 are memos and cover1t to cover5t their C(85) companions, and scope and scopet
// pair up in the same way. The three address blocks differ in two widths: m_pa_ has city C(15) and
// case C(30), m_da_ has C(30) and C(20), and m_sh_ has C(30) for both.
TableDef customer()
{
    // Open widths: the addendum order fields N(3,0).
    std::string f =
        "customerid C(30), conttitle C(15), firstname C(60), lastname C(60), company C(30), address1 C(30), "
        "address2 C(30), city C(30), state C(2), zip C(10), country C(15), phone1 C(14), phone2 C(14), cell "
        "C(14), "
        "fax C(14), email C(40), website C(40), contname C(20), comment C(25), note M, datestart D, dateend "
        "D, "
        "eff_date D, insp_date D, last_ver D, draftmode L, fee Y, rate Y, capp_use V(50), cpurp V(75), "
        "cint_use V(75), "
        "cint_usr M, cpremise V(75), cprop_type V(75), cprop_name V(75), cprop_add V(75), cprop_add2 V(75), "
        "cprop_city V(75), cprop_st V(2), cprop_zip V(10), m_ocond M, " +
        repeat("cover%d M", 1, 5) + ", " + repeat("cover%dt C(85)", 1, 5) +
        ", scope M, scopet C(85), uspap M, cert M, addendum1 M, addendum2 M, addendum3 M, addendum1t C(85), "
        "addendum2t C(85), privacy M, privacyt C(85), limit M, limitt C(85), profilet C(85), biblio M, "
        "bibliot C(85), "
        "resources M, resourcet C(85), glossary M, add1_ord N(3,0), add2_ord N(3,0), priv_ord N(3,0), "
        "limit_ord N(3,0), profil_ord N(3,0), biblio_ord N(3,0), resour_ord N(3,0), " +
        addressBlock("m_pa_", 15, 30) + ", " + addressBlock("m_da_", 30, 20) + ", " +
        addressBlock("m_sh_", 30, 30) +
        ", m_deceased C(60), m_d_date C(20), m_d_edate C(20), m_ins_date C(20), m_d_addr C(60), m_d_city "
        "C(60), "
        "m_d_ctry C(60), m_d_per C(60), m_d_tax C(60), m_d_state C(2), m_d_postal C(10), m_edec C(30), "
        "m_ecomp C(30), "
        "m_ed_addr C(30), m_ed_city C(30), m_ed_ctry C(30), m_ed_state C(2), m_ed_post C(10), m_ed_ph1 "
        "C(12), "
        "m_ed_ph2 C(12), m_ed_fax C(12), m_ed_email C(40), m_ed_rel C(40), m_ed_note M, m_don_name C(60), "
        "m_don_addr C(60), m_don_city C(60), m_don_ctry C(60), m_don_per C(60), m_don_date C(20), m_don_idat "
        "C(20), "
        "m_don_st C(2), m_don_post C(10), m_dam_cl C(60), m_dam_per C(60), m_dam_ship C(60), m_dam_move "
        "C(60), "
        "m_dam_date C(20), m_dam_idat C(20), m_div_addr C(60), m_div_city C(60), m_div_ctry C(60), m_div_per "
        "C(60), "
        "m_div_date C(20), m_div_idat C(20), m_div_st C(2), m_div_post C(10), m_loc_addr C(60), m_loc_city "
        "C(60), "
        "m_loc_ctry C(60), m_loc_per C(60), m_loc_date C(20), m_loc_st C(2), m_loc_post C(10), i_ins_addr "
        "C(60), "
        "i_ins_city C(60), i_ins_ctry C(60), i_ins_per C(60), i_ins_date C(20), i_ins_st C(2), i_ins_post "
        "C(10)";
    // The tags cover only client fields from the head of the record; contacts has the same four
    // with the same keys.
    return TableDef{"customer",
                    Home::Appraisal,
                    fields(f),
                    {tag("customerid", "customerid"), tag("company", "company"), tag("lastname", "lastname"),
                     tag("zip", "zip")},
                    true};
}

// The numbered groups run from 1 to 4 like the values in object(): val1 to val4 are C(50) texts
// here, with the logical fields use_val1 to use_val4 and calc_val1 to calc_val4 beside them.
TableDef preferences()
{
    // Open widths: img_loc memo; appr_type C(30); appraiser and apprsig1..3 C(35)
    // (appraiser names); sig1..3 C(254) (picture paths); report_f C(30).
    const std::string f =
        "use_number L, use_sort L, use_chap L, use_cat L, use_sub L, nextobjno N(10,0), nextserial N(10,0), "
        "indx_ord L, show_prof L, img_loc M, appr_type C(30), appr_typeo C(50), " +
        repeat("val%d C(50)", 1, 4) + ", use_val L, " + repeat("use_val%d L", 1, 4) + ", calc_val L, " +
        repeat("calc_val%d L", 1, 4) + ", use_alt L, appraiser C(35), " + repeat("apprsig%d C(35)", 1, 3) +
        ", " + repeat("sig%d C(254)", 1, 3) +
        ", use_certs L, use_appby L, report_f C(30), rep_font C(50), col2 C(30), titlepg G, use_title L, "
        "use_toc L, "
        "use_cov_pg L, use_uspap L, use_valsum L, print_det L, use_summ L, print_sub L, print_chap L, p_set "
        "L, "
        "print_com L, p_images L, p_addendum L, p_addimg L, p_addsig L, p_gloss L, p_maker L, p_index L, "
        "p_images_f L, p_app_id L, p_date L, p_prepared L, p_app_nam L, p_app_comp L, p_app_ph L, p_app_fax "
        "L, "
        "p_app_mail L, p_app_web L, p_effdate L, p_qty L, p_values L, p_newpage L, use_line L, p_itm_obj L, "
        "p_banner L, ti_cov C(85), ti_uspap C(85), ti_cert C(85), ti_valsum C(85), ti_det C(85), ti_sum "
        "C(85), "
        "ti_set C(85), ti_com C(85), ti_img C(85), ti_add C(85), ti_addimg C(85), ti_glo C(85), ti_maker "
        "C(85), "
        "ti_index C(85), uspap_titl C(85), cert_titl C(85), rep_title C(50), com_title C(50), set_title "
        "C(50), "
        "img_title C(50), footer C(65), dglossbd T, dmakerbd T, bu_date D";
    // With no tags, createTable() is finished once the table itself is made.
    return TableDef{"preferences", Home::Appraisal, fields(f), {}, true};
}

// The tables form one flat list, and findTable() returns the first whose name fits, so a name may
// appear only once, whatever its case. comparable and objectset have to be in the list because
// withArchives() copies their fields.
std::vector<TableDef> build()
{
    std::vector<TableDef> c;
    c.push_back(object());
    // Open widths: serialno N(10,0), id N(9,0), desc C(100), quantity N(10,0), settitle C(60).
    c.push_back(
        {"objectset",
         Home::Appraisal,
         fields("serialno N(10,0), id N(9,0), own_id C(20), desc C(100), quantity N(10,0), priceeach Y, "
                "settitle C(60), app_id C(30), cappserial C(40)"),
         {tag("serialno", "serialno"), tag("id", "id"), tag("own_id", "own_id"),
          tag("own_idsn", "own_id + STR(serialno)"), tag("app_id", "app_id"),
          tag("cappserial", "cappserial")},
         false});
    // Has the same six tags as objectset, names and keys alike. own_idsn puts STR(serialno) behind
    // the C(20) own_id, so the number starts at character 21 and sorts by size within one own_id.
    c.push_back({"objectval",
                 Home::Appraisal,
                 fields("serialno N(10,0), desc C(254), priceeach Y, id N(10,0), own_id C(20), app_id C(30), "
                        "appserial C(40), cappserial C(40), type C(20)"),
                 {tag("serialno", "serialno"), tag("id", "id"), tag("own_id", "own_id"),
                  tag("own_idsn", "own_id + STR(serialno)"), tag("app_id", "app_id"),
                  tag("cappserial", "cappserial")},
                 false});
    // Open widths: serialno N(10,0), id N(9,0), order N(5,0), name C(100), valuetype C(30).
    c.push_back(
        {"comparable",
         Home::Appraisal,
         fields("pk I AUTOINC, serialno N(10,0), id N(9,0), id_own C(20), order N(5,0), name C(100), desc M, "
                "valuetype C(30), value Y, date D, image M, print L, sort_key C(60), app_id C(30), "
                "cappserial C(40), file G, notes M"),
         {tag("id", "id"), tag("own_id", "UPPER(id_own)"), tag("pk", "pk"), tag("serialno", "serialno"),
          tag("name", "UPPER(name)"), tag("id_order", "id + order"), tag("oid_order", "id_own + STR(order)"),
          tag("sn_order", "serialno + order"), tag("cappserial", "cappserial"), tag("app_id", "app_id"),
          tag("sort_key", "sort_key")},
         false});
    c.push_back(preferences());
    {
        // Apart from id, these fields are the second halves of the pairs in standardLabelNames(),
        // so a field renamed here has to be renamed there as well.
        std::string f = "cat C(15), scat C(15), chap C(15), id C(20)";
        for (const char *n : {"type", "material", "date", "origin", "maker", "inscript", "title", "subject",
                              "desc", "features", "provenance", "condition", "measure"})
            f += std::string(", ") + n + " C(15)";
        // C(15) is also the width of new_name in field_labels_child, so a caption taken from a set
        // fits uncut.
        f += ", " + repeat("flex%d C(15)", 1, 8);
        c.push_back({"labels", Home::Appraisal, fields(f), {}, true});
    }
    c.push_back({"todo",
                 Home::Appraisal,
                 fields("todoname C(10), todo M, owner C(50), date D, status C(15), pk I"),
                 {tag("todoname", "todoname"), tag("date", "date"), tag("status", "status")},
                 false});
    // Images: open widths id N(6,0), obj_link N(9,0), obj_linksn N(10,0); the
    // links are null when a picture belongs to no object.
    for (const char *name : {"appraisalimages", "addendumimages"})
        c.push_back(
            {name,
             Home::Appraisal,
             fields("id N(6,0), image_loc M, caption M, obj_link N(9,0) NULL, obj_linksn N(10,0) NULL, "
                    "obj_link_o C(20), app_id C(30)"),
             {tag("id", "id"), tag("obj_link", "obj_link"), tag("obj_linksn", "obj_linksn"),
              tag("obj_link_o", "obj_link_o")},
             false});
    // Contacts: the client block of customer plus the kind of contact (C(30)).
    c.push_back(
        {"contacts",
         Home::Appraisal,
         fields(
             "customerid C(30), type C(30), conttitle C(15), firstname C(60), lastname C(60), company C(30), "
             "address1 C(30), address2 C(30), city C(30), state C(2), zip C(10), country C(15), "
             "phone1 C(14), phone2 C(14), cell C(14), fax C(14), email C(40), website C(40), "
             "contname C(20), comment C(25), note M"),
         {tag("customerid", "customerid"), tag("company", "company"), tag("lastname", "lastname"),
          tag("zip", "zip")},
         false});
    // The client fields at the head of customer() are written out again in contacts above and
    // prospect below, with the same widths. A width changed in one place has to be changed in all
    // three if a client's details are to pass between them without being cut.
    c.push_back(customer());
    // Glossary: open widths type C(30), term C(100).
    c.push_back(
        {"glossary",
         Home::Appraisal,
         fields("type C(30), term C(100), define M, manual L"),
         {tag("typtrm", "UPPER(type) + UPPER(term)"), tag("type", "UPPER(type)"), tag("term", "UPPER(term)")},
         false});
    // The one tag is on term, upper-cased, and not on maker, so a search by the maker field has no
    // index to use.
    c.push_back({"maker",
                 Home::Appraisal,
                 fields("maker C(50), term C(50), define M, date C(50), image M, manual L"),
                 {tag("term", "UPPER(term)")},
                 false});
    // Attachments: open widths id N(6,0), desc C(80).
    c.push_back(
        {"attach", Home::Appraisal, fields("id N(6,0), desc C(80), file G"), {tag("id", "id")}, false});
    // id numbers itself here, whereas attach has a plain N(6,0) id that the writer must supply.
    c.push_back({"attachobj",
                 Home::Appraisal,
                 fields("id I AUTOINC, serialno I, define M, desc C(80), file G"),
                 {tag("id", "id"), tag("serialno", "serialno")},
                 false});

    // One tag finds an entry by name whatever its case, the other puts the entries in order of
    // lastopen.
    c.push_back({"database",
                 Home::SharedAndTemplate,
                 fields("database C(30), descript C(40), show L, noadd L, include L, lastopen T"),
                 {tag("database", "UPPER(database)"), tag("lastopen", "lastopen")},
                 false});
    // Company: open widths affiliate C(60), phones C(20), picture paths C(254),
    // sigd memo, lastdb C(30), search_web C(10). pic_copy: offer to copy a
    // picture attached from elsewhere into the appraisal's picture folder;
    // pic_reduce: store a reduced copy of an oversized picture without asking.
    c.push_back(
        {"company",
         Home::SharedAndTemplate,
         fields(
             "orgname C(60), firstname C(15), lastname C(20), suffix C(10), affiliate C(60), address C(80), "
             "city C(30), state C(2), postalcode C(10), country C(15), workphone C(20), homephone C(20), "
             "fax C(20), emailname C(55), website C(45), sig C(254), sigd M, banner C(254), multi L, "
             "uselog L, lastdb C(30), backuprem L, playsound L, img_prmpt L, high_dpi L, reportprev L, "
             "reporte L, is_word L, is_excel L, is_out L, canada L, cloud L, objlog L, resize L, "
             "search_web C(10), m_img_loc M, m_timg_loc M, show_prof L, first_time L, update D, "
             "archdate D, version C(6), stretch L, wstate I, wleft I, wtop I, wwidth I, wheight I, "
             "pic_copy L, pic_reduce L"),
         {tag("orgname", "orgname")},
         true});
    // Appraisers: open widths id N(6,0), affilate C(60), email C(60), picture
    // paths C(254), username C(30), lastdb C(30); password holds a salted hash.
    c.push_back(
        {"appraiserinfo",
         Home::SharedAndTemplate,
         fields("id N(6,0), name C(35), suffix C(10), affilate C(60), address C(80), city C(30), state C(2), "
                "postalcode C(10), country C(15), workphone C(14), homephone C(14), fax C(14), email C(60), "
                "website C(30), image C(254), sig C(254), username C(30), password C(128), admin L, "
                "lastdb C(30)"),
         {tag("id", "id"), tag("name", "name")},
         false});

    // ---- shared tables of the logs
    c.push_back({"errorlog",
                 Home::SharedAndTemplate,
                 fields("datetime T, error C(5), message M, message1 M, program C(200), lineno C(5), what M"),
                 {tag("datetime", "datetime")},
                 false});
    // Logins: open widths userid C(10), name C(25) (the entry limits); password
    // holds a salted hash.
    // admin: the account may use the commands that change settings and whole
    // appraisals (a login table without the column: every account may).
    c.push_back({"login",
                 Home::SharedAndTemplate,
                 fields("userid C(10), password C(128), name C(25), admin L"),
                 {tag("userid", "userid")},
                 false});
    c.push_back({"auditlogin",
                 Home::SharedAndTemplate,
                 fields("datetime T, username C(30), name C(60)"),
                 {tag("datetime", "datetime")},
                 false});
    {
        // A full copy of the object per change. Open width: serialno N(10,0).
        std::string f =
            "serialno N(10,0), guid C(38), datetime T, action C(10), user C(50), app_id C(30), appraiser "
            "C(35), "
            "id N(9,0), id_own C(20), chapter C(30), category C(30), subcat C(30), idxentry C(100)";
        // The same thirteen texts as kMemoFields, listed again in another order. Only the memos
        // are kept, without their C(200) copies, so there is nothing here that a tag on a text
        // could use.
        for (const char *m : {"descriptio", "type", "material", "measure", "inscript", "features", "title",
                              "subject", "date", "maker", "condition", "provenance", "origin"})
            f += std::string(", ") + m + " M";
        // This list is separate from object(): a field added there is not recorded here until it
        // is added here too. Besides the index copies, sort_key, cappserial, val_each and use_calc
        // are among the fields left out.
        f += ", " + repeat("image%d M", 1, 6) + ", " + repeat("image%dc M", 1, 6) + ", " +
             repeat("flex%d M", 1, 8) + ", value Y, " + repeat("val%d Y", 1, 4) +
             ", quantity I, last_spell T, use_set L, " + repeat("other_val%d Y", 1, 4) +
             ", acq_date D, weight N(10,2), perweight Y, useweight L, cameraid N(10,0), wmeas C(7), video M, "
             "complete L, inc_maker L, approach C(20), use_val L";
        // id_own is indexed as stored, whereas object() indexes UPPER(id_own). A seek with an
        // upper-cased value that succeeds there can miss here when the stored text has small
        // letters.
        c.push_back({"auditobject",
                     Home::SharedAndTemplate,
                     fields(f),
                     {tag("datetime", "datetime"), tag("id_own", "id_own"), tag("id", "id"),
                      tag("serialno", "serialno")},
                     false});
    }
    c.push_back(
        {"sql_log",
         Home::SharedAndTemplate,
         fields("pk I AUTOINC, date T, query C(10), subquery C(15), sql M, appraiser C(30), var1 C(1), "
                "var2 C(2), var3 C(1)"),
         {tag("pk", "pk"), tag("date", "date")},
         false});
    // The tag is called datetime but its key is the field date: use the first name to choose the
    // order, the second in expressions.
    c.push_back({"updlog", Home::Shared, fields("date T, filename M"), {tag("datetime", "date")}, false});

    // ---- field tools and the fast-entry grid
    // Autotext: open widths ctxttext C(120), ctxtcode C(3).
    c.push_back({"stdtext",
                 Home::SharedAndTemplate,
                 fields("itxtpk I AUTOINC, ctxttext C(120), ctxtcode C(3)"),
                 {tag("ctxtcode", "ctxtcode"), tag("itktpk", "itxtpk")},
                 false});
    c.push_back({"c_props",
                 Home::SharedAndTemplate,
                 fields("colname C(30), colwidth N(15,0), colorder I, rowheight N(15,0)"),
                 {},
                 false});

    // ---- libraries
    c.push_back({"makerlib",
                 Home::SharedAndTemplate,
                 fields("pk I, term C(50), date C(50), define M, image M, last_spell T"),
                 {tag("pk", "pk"), tag("term", "UPPER(term)")},
                 false});
    // Bibliography: open widths author C(100), title C(150), subtitle C(150),
    // edition C(30), place C(50), publisher C(80).
    c.push_back(
        {"biblio",
         Home::SharedAndTemplate,
         fields("pk I, author C(100), title C(150), subtitle C(150), edition C(30), place C(50), "
                "publisher C(80), pub_date C(4), userdef01 M, note L"),
         {tag("pk", "pk"), tag("author", "author"), tag("title", "title"), tag("pubdate", "pub_date")},
         false});
    // Document library: open width descriptio C(60).
    c.push_back({"template",
                 Home::SharedAndTemplate,
                 fields("id I, type C(20), descriptio C(60), content M, last_spell T"),
                 {tag("id", "id"), tag("type", "type"),
                  tag("type_desc", "ALLTRIM(UPPER(type)) + ALLTRIM(UPPER(descriptio))"),
                  tag("desc", "ALLTRIM(UPPER(descriptio))")},
                 false});
    // The one table whose home is TemplateOnly. It has no tags, so there is no index order to read
    // it in.
    c.push_back(
        {"invlibrary", Home::TemplateOnly, fields("descriptio C(60), content M, type C(20)"), {}, false});

    // ---- time and expenses
    c.push_back(
        {"time",
         Home::SharedAndTemplate,
         fields("id I AUTOINC, app_id C(30), date D, desc C(200), hours N(8,2), rate N(8,2), billable L"),
         {tag("app_id", "app_id"), tag("date", "date"), tag("id", "id")},
         false});
    // Expenses: open widths app_id C(30), desc C(50) of the category and type lists.
    c.push_back(
        {"expense",
         Home::SharedAndTemplate,
         fields("expenseid I AUTOINC, employeeid C(15), app_id C(30), categoryid C(15), expenstype C(20), "
                "purposeexp C(50), amtspent Y, descexpens M, datepurch D, datesubmit D, advamount Y, "
                "pymtmethod C(15)"),
         {tag("expenseid", "expenseid")},
         false});
    // categoryid is C(15) as in expense, so a code from this list fits the expense record whole;
    // expenstype in exptype matches its field there in the same way, with C(20).
    c.push_back({"expcat",
                 Home::SharedAndTemplate,
                 fields("categoryid C(15), desc C(50)"),
                 {tag("categoryid", "categoryid")},
                 false});
    c.push_back({"exptype",
                 Home::SharedAndTemplate,
                 fields("expenstype C(20), desc C(50)"),
                 {tag("expenstype", "expenstype")},
                 false});

    // ---- transfer sets and the configuration
    // The object count is wide enough for any appraisal (older sets kept it in
    // N(4,2), which overflows at ten objects; they read as they are).
    c.push_back({"transfer",
                 Home::Appraisal,
                 fields("date T, objects N(10,0), appraisal C(30), desc C(40), pict M, ver C(10), artist M, "
                        "inc_pict L, inc_apict L"),
                 {},
                 true});
    // The one table whose home is Configuration.
    c.push_back({"network", Home::Configuration, fields("location M, network L, show L"), {}, true});

    // ---- classification lists (shared). Open width: cat_desc C(60).
    // Names are compared trimmed and upper-cased, and so are they indexed.
    c.push_back({"chapter",
                 Home::SharedAndTemplate,
                 fields("name C(30), desc C(80), show L"),
                 {tag("name", "UPPER(name)")},
                 false});
    // The name is C(30), like category in object(), so a listed name fits the object's field
    // uncut.
    c.push_back({"category",
                 Home::SharedAndTemplate,
                 fields("category C(30), cat_desc C(60), show L"),
                 {tag("category", "UPPER(category)")},
                 false});
    // Same layout and tag as the category table, down to the field being called category here too,
    // so code written for one works on the other when only the table name is changed.
    c.push_back({"scategory",
                 Home::SharedAndTemplate,
                 fields("category C(30), cat_desc C(60), show L"),
                 {tag("category", "UPPER(category)")},
                 false});

    // ---- glossary library. Open widths: type C(30), term C(100).
    c.push_back({"glossarylib",
                 Home::SharedAndTemplate,
                 fields("type C(30), term C(100), define M, last_spell T"),
                 {tag("type", "UPPER(type)"), tag("term", "UPPER(term)"),
                  tag("typeterm", "UPPER(type) + UPPER(term)")},
                 false});
    // type is C(30) as in glossary and glossarylib; widening it here alone would allow types that
    // the other two cannot hold in full.
    c.push_back({"glossarylibtype",
                 Home::SharedAndTemplate,
                 fields("type C(30), use L"),
                 {tag("type", "UPPER(type)")},
                 false});

    // ---- field-caption sets
    c.push_back({"field_labels_parent",
                 Home::SharedAndTemplate,
                 fields("pk I AUTOINC, name C(15)"),
                 {tag("pk", "pk"), tag("name", "name")},
                 false});
    // fk holds the pk of the set's row in field_labels_parent, and its tag brings the rows of one
    // set together. addBuiltInCaptionSets() writes the standard name to old_name and the caption
    // to new_name, which stays empty for a row without a caption.
    c.push_back({"field_labels_child",
                 Home::SharedAndTemplate,
                 fields("pk I AUTOINC, fk I, old_name C(15), new_name C(15)"),
                 {tag("pk", "pk"), tag("fk", "fk")},
                 false});

    // ---- the spell checker's word lists, by word length
    for (const auto &[name, width] :
         std::vector<std::pair<const char *, int>>{{"words1", 8}, {"words2", 12}, {"words3", 20}})
        c.push_back({name,
                     Home::SharedAndTemplate,
                     fields("word C(" + std::to_string(width) + ")"),
                     {tag("text", "word"), tag("sound", "SOUNDEX(word)")},
                     false});

    // The quick-appraisal records no command offers: installed, opened in id
    // order, never read. Open layout: id N(9,0), title C(100), value Y.
    c.push_back({"quick",
                 Home::SharedAndTemplate,
                 fields("id N(9,0), title C(100), value Y"),
                 {tag("id", "id")},
                 false});

    // ---- prospects: the client block of customer, and the follow-up
    c.push_back(
        {"prospect",
         Home::SharedAndTemplate,
         fields("customerid C(30), conttitle C(15), firstname C(60), lastname C(60), company C(30), "
                "address1 C(30), address2 C(30), city C(30), state C(2), zip C(10), country C(15), "
                "phone1 C(14), phone2 C(14), cell C(14), fax C(14), email C(40), website C(40), "
                "contname C(20), comment C(25), note M, rate Y, fee Y, datestart D"),
         {tag("customerid", "customerid"), tag("firstname", "firstname"), tag("lastname", "lastname"),
          tag("company", "company"), tag("datestart", "datestart"), tag("ulastname", "UPPER(lastname)")},
         false});

    // ---- checks and logs
    // The expected structure of every table, filled from this catalogue when
    // the data tree is installed.
    c.push_back(
        {"master_structure",
         Home::SharedAndTemplate,
         fields("table_name C(30), field_name C(10), field_type C(1), field_len N(3,0), field_dec N(3,0), "
                "autoinc_st N(3,0), shared L"),
         {tag("table_name", "table_name"), tag("field_name", "field_name"), tag("shared", "shared")},
         false});
    // id and id_own have the widths they have in object(), so an entry can hold either value
    // whole.
    c.push_back(
        {"verify", Home::SharedAndTemplate, fields("id N(9,0), id_own C(20), error C(150)"), {}, false});
    c.push_back({"importlog",
                 Home::Shared,
                 fields("datetime T, appraisal C(30), noobjects I, startsn I, endsn I"),
                 {tag("datetime", "datetime")},
                 false});
    c.push_back(
        {"translog",
         Home::Shared,
         fields("datetime T, dcreate T, appraisal C(30), noobj I, pict M, artist M, inc_img I, inc_aimg I, "
                "incshared I, exist C(3), corr C(10), overwrite C(3), computer C(45)"),
         {tag("datetime", "datetime")},
         false});
    // Remembered entries of auto-completing text boxes. Open layout.
    c.push_back({"autocomp",
                 Home::Shared,
                 fields("source C(60), entry C(254), used T, count I"),
                 {tag("source", "UPPER(source)")},
                 false});

    // ---- research archive: the layout table (kept empty) from which the
    // archive of objects is made, with the caption columns the build fills.
    {
        // The finished string makes both tables at the end of this block, so the layout table and
        // the archive cannot drift apart. It has no chapter field, and so no caption column for
        // one below.
        std::string f =
            "app_id C(30), id N(9,0), id_own C(20), serialno N(10,0), guid C(38), appraiser C(35), "
            "category C(30), subcat C(30)";
        // The names are those of kMemoFields, so an object's memo has a field of the same name to
        // go to.
        for (const char *m : {"type", "material", "date", "origin", "maker", "inscript", "title", "subject",
                              "descriptio", "features", "provenance", "condition", "measure"})
            f += std::string(", ") + m + " M";
        // There are five nvalue fields, as many as value and val1 to val4 together. nlabflex1 to
        // nlabflex8 are C(15), like the flex captions in labels.
        f += ", " + repeat("flex%d M", 1, 8) + ", quantity I, value Y, " + repeat("val%d Y", 1, 4) +
             ", weight N(10,2), wmeas C(7), acq_date D, use_set L, " + repeat("image%d M", 1, 6) + ", " +
             repeat("image%dc M", 1, 6) + ", cappserial C(40), " + repeat("nvalue%d C(50)", 1, 5) + ", " +
             repeat("nlabflex%d C(15)", 1, 8);
        // Fifteen more caption columns, as many as the thirteen texts with category and subcat.
        for (const char *l :
             {"nlabtype", "nlabmat", "nlabdate", "nlaborigin", "nlabmaker", "nlabinsc", "nlabtitle",
              "nlabsub", "nlabdesc", "nlabfeat", "nlabprov", "nlabcond", "nlabmeas", "nlabcat", "nlabscat"})
            f += std::string(", ") + l + " C(15)";
        c.push_back({"researchstruct", Home::SharedAndTemplate, fields(f), {}, false});
        // STR(id, 10) is always ten characters, so the trimmed app_id before it may have any
        // length: app_id "ab12" with id 7 gives "AB12", nine blanks and "7". A seek has to build
        // its key the same way, upper case and blanks included.
        TableDef archive{
            "objectarchive",
            Home::Shared,
            fields(f),
            {tag("cappserial", "cappserial"), tag("appandid", "UPPER(ALLTRIM(app_id)) + STR(id, 10)")},
            false};
        c.push_back(std::move(archive));
    }

    // ---- backup descriptions, made in a backup's staging folder
    c.push_back({"backup",
                 Home::BackupStaging,
                 fields("date D, appraisal C(30), desc C(40), pict M, ver C(10), inc_pict L"),
                 {},
                 true});
    // Both names share one layout. Compared with backup above, it has an objects field and lacks
    // inc_pict.
    for (const char *name : {"backupall", "backupshared"})
        c.push_back({name,
                     Home::BackupStaging,
                     fields("date D, objects N(4,2), appraisal C(30), desc C(40), pict M, ver C(10)"),
                     {},
                     true});
    return c;
}

}  // namespace

// Takes the list by value and returns it with the archives added at the end. The fields are copied
// from the finished definitions, so a change to comparable or objectset reaches its archive
// without further work. The source's tags are not copied; each archive gets a single tag,
// cappserial. A source missing from the list adds nothing and gives no error.
std::vector<TableDef> withArchives(std::vector<TableDef> c)
{
    // The archives of comparables and set lines take the layouts of the appraisal's tables.
    for (const auto &[archive, source, key] :
         std::vector<std::tuple<const char *, const char *, const char *>>{
             {"comparchive", "comparable", "ALLTRIM(cappserial)"},
             {"setarchive", "objectset", "cappserial"}}) {
        for (const auto &t : c)
            if (t.name == source) {
                // The keys differ on purpose of lookup form: comparchive trims cappserial and
                // setarchive keeps its padding. compareStructure() compares the key text, so
                // changing either form makes existing files show up as different.
                TableDef a{archive, Home::Shared, t.fields, {tag("cappserial", key)}, false};
                // push_back() may move the vector's storage, which leaves t and the inner loop's
                // iterators dangling. That is why the new entry is complete before this call and
                // the break follows at once.
                c.push_back(std::move(a));
                break;
            }
    }
    return c;
}

// Built on the first call and constant from then on, so references to it and the pointers
// findTable() gives out stay good until the program ends. A static local is initialised once even
// when two threads make the first call together.
const std::vector<TableDef> &catalogue()
{
    static const std::vector<TableDef> c = withArchives(build());
    return c;
}

// Searches from the front without regard to case, so "Customer" finds "customer". The result is
// null when no table has the name, and callers must test for that.
const TableDef *findTable(std::string_view name)
{
    // The sizes are compared first because this form of std::equal takes it for granted that the
    // second range is as long as the first.
    for (const auto &t : catalogue())
        if (t.name.size() == name.size() &&
            std::equal(t.name.begin(), t.name.end(), name.begin(), [](char a, char b) {
                // tolower() accepts only unsigned char values and EOF, and a plain char may be
                // negative, hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &t;
    return nullptr;
}

// The name goes into the path as it stands. Where file names are case-sensitive it has to be the
// catalogue's own spelling, which createTable() passes, and not just a name that findTable() would
// accept.
std::filesystem::path tablePath(const std::filesystem::path &folder, const std::string &name)
{
    return folder / (name + ".dbf");
}

// Works in two steps, first the table with its fields and then its tags. An error in the second
// step is returned with the table already made, so a failed call can leave a file in the folder.
xbase::Status createTable(const TableDef &def, const std::filesystem::path &folder, bool overwrite)
{
    const auto path = tablePath(folder, def.name);
    xbase::CreateOptions opts;
    opts.overwrite = overwrite;
    XB_TRY(xbase::Table::create(path, def.fields, opts));
    if (def.tags.empty()) return {};
    // The table is opened again for the tags, in Exclusive mode, so that nobody else has it open
    // while the index is made.
    auto t = xbase::Table::open(path, xbase::OpenMode::Exclusive, false);
    if (!t) return t.error();
    XB_TRY((*t)->createTags(def.tags));
    // The outcome of sync() is the outcome of the whole call, so a failure there counts as a
    // failure to create the table.
    return (*t)->sync();
}

// Collects the differences instead of stopping at the first; an empty list means none was found.
// Three passes are made: catalogue fields against the file, file fields against the catalogue,
// then the tags. A different order of fields and extra tags in the file are not reported, and
// nothing is repaired.
std::vector<std::string> compareStructure(const TableDef &def, xbase::Table &table)
{
    std::vector<std::string> out;
    const auto have = table.fieldSpecs();
    for (const auto &want : def.fields) {
        const int i = table.fieldIndex(want.name);
        if (i < 0) {
            out.push_back(def.name + ": field " + want.name + " is missing");
            // Without the field there is no type to compare, and the negative index must not reach
            // have[] below.
            continue;
        }
        const auto &got = have[std::size_t(i)];
        // Width and decimals count as well as the type: a serialno of N(9,0) where N(10,0) is
        // wanted gives a message, and so does a different NULL or AUTOINC setting.
        if (got.type != want.type || got.length != want.length || got.decimals != want.decimals ||
            got.nullable != want.nullable || got.autoinc != want.autoinc)
            out.push_back(def.name + ": field " + want.name + " is " + xbase::describeType(got) +
                          ", expected " + xbase::describeType(want));
    }
    for (const auto &got : have) {
        bool known = false;
        // Field names are compared exactly here, so the spelling that fieldSpecs() returns must
        // agree with the catalogue's in case too.
        for (const auto &want : def.fields) known |= want.name == got.name;
        if (!known) out.push_back(def.name + ": field " + got.name + " is not in the catalogue");
    }
    const auto tags = table.tagDefs();
    for (const auto &want : def.tags) {
        bool found = false;
        for (const auto &t : tags) {
            // Both names are upper-cased as copies, so a tag the file calls ORGNAME matches
            // orgname while the messages keep the catalogue's spelling.
            std::string a = t.name, b = want.name;
            for (char &ch : a) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            for (char &ch : b) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (a == b) {
                found = true;
                // Expressions are compared as text: "upper(name)" in the file and "UPPER(name)" in
                // the catalogue count as different, although they sort alike.
                if (t.keyExpr != want.keyExpr || t.forExpr != want.forExpr)
                    out.push_back(def.name + ": tag " + want.name + " is on \"" + t.keyExpr +
                                  "\", expected \"" + want.keyExpr + "\"");
            }
        }
        if (!found) out.push_back(def.name + ": tag " + want.name + " is missing");
    }
    return out;
}

// Returns only the files that exist, the .dbf first. A table without memo fields needs no .fpt and
// one without tags no .cdx, so fewer than three paths is a normal result.
std::vector<std::filesystem::path> tableFiles(const std::filesystem::path &folder, const std::string &name)
{
    std::vector<std::filesystem::path> out;
    for (const char *ext : {".dbf", ".fpt", ".cdx"}) {
        const auto p = folder / (name + ext);
        std::error_code ec;
        // The form with an error_code does not throw; a path that cannot be examined is treated as
        // absent.
        if (std::filesystem::exists(p, ec)) out.push_back(p);
    }
    return out;
}

}  // namespace store
