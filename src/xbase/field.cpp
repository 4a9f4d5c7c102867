/*
 * Turns a written field list such as "qty N(8,2) NULL, id I AUTOINC" into field specs, checks
 * them, and writes a spec's type back as text. parseFieldList moves one cursor through the text,
 * maps type words to types, and hands each finished spec to checkFieldSpec, which normalises it in
 * place before it is compared with the fields already read. The width table is shared: it tells
 * the parser whether a width must be written, the check which length to impose, and describeType
 * whether to print one. Errors come back as results, and the first one ends the parse.
 */
#include "xbase/field.h"

#include <cctype>
#include <charconv>

namespace xbase {

// Zero means the width comes from the field definition, and callers use the result as a yes/no
// test for that. An unrecognised type also gives 0, so this does not prove that a type is valid.
int fixedWidth(FieldType type)
{
    switch (type) {
        case FieldType::Integer:
        case FieldType::Memo:
        case FieldType::General:
        case FieldType::Picture:
        case FieldType::Blob:
            return 4;
        case FieldType::Currency:
        case FieldType::Double:
        case FieldType::Date:
        case FieldType::DateTime:
            return 8;
        case FieldType::Logical:
            return 1;
        default:
            return 0;
    }
}

// The width cannot stand in for this test: these types share the width 4 with Integer.
bool isMemoType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::General || type == FieldType::Picture ||
           type == FieldType::Blob;
}

bool isVarType(FieldType type)
{
    return type == FieldType::Varchar || type == FieldType::Varbinary;
}

// Case matters: 'c' is not accepted. The letters are the values of FieldType itself, which is why
// checkFieldSpec can cast a type to char and ask here.
bool isKnownType(char c)
{
    switch (c) {
        case 'C':
        case 'V':
        case 'Q':
        case 'N':
        case 'F':
        case 'B':
        case 'I':
        case 'Y':
        case 'D':
        case 'T':
        case 'L':
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            return true;
        default:
            return false;
    }
}

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative char values.
static std::string upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Changes the spec as it checks it: the name is upper-cased and length and decimals may be
// overwritten. After an error the spec can be left partly changed.
Status checkFieldSpec(FieldSpec &spec, bool wideText)
{
    if (spec.name.empty() || spec.name.size() > 10)
        return makeError(Err::InvalidArgument, "field name '" + spec.name + "' must have 1 to 10 characters");
    if (!std::isalpha(static_cast<unsigned char>(spec.name[0])) && spec.name[0] != '_')
        return makeError(Err::InvalidArgument, "field name '" + spec.name + "' must start with a letter");
    for (char c : spec.name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return makeError(Err::InvalidArgument, "field name '" + spec.name +
                                                       "' has a character other than letters, digits and _");
    // Upper-casing here lets parseFieldList find duplicates with a plain comparison, so "qty" and
    // "QTY" clash.
    spec.name = upper(spec.name);
    if (!isKnownType(static_cast<char>(spec.type)))
        return makeError(Err::InvalidArgument, "unknown field type for " + spec.name);
    // A written width is replaced for fixed types, so I(9) ends up with length 4. Double keeps its
    // decimals, which are range-checked below.
    if (const int w = fixedWidth(spec.type)) {
        spec.length = w;
        if (spec.type != FieldType::Double) spec.decimals = 0;
    }
    switch (spec.type) {
        case FieldType::Character:
        case FieldType::Varchar:
        case FieldType::Varbinary:
            // wideText raises the limit for Character alone; Varchar and Varbinary stay at 254.
            if (spec.length < 1 ||
                spec.length > (wideText && spec.type == FieldType::Character ? 65500 : 254))
                return makeError(Err::InvalidArgument, spec.name + ": width must be 1 to 254");
            spec.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            if (spec.length < 1 || spec.length > 20)
                return makeError(Err::InvalidArgument, spec.name + ": width must be 1 to 20");
            // Decimals need two more places in the width: N(5,3) passes, N(5,4) fails. Zero
            // decimals are exempt, otherwise N(1) would be refused.
            if (spec.decimals < 0 || (spec.decimals > 0 && spec.decimals > spec.length - 2))
                return makeError(Err::InvalidArgument, spec.name + ": too many decimals for the width");
            break;
        case FieldType::Double:
            if (spec.decimals < 0 || spec.decimals > 18)
                return makeError(Err::InvalidArgument, spec.name + ": decimals must be 0 to 18");
            break;
        default:
            break;
    }
    if (spec.autoinc && spec.type != FieldType::Integer)
        return makeError(Err::InvalidArgument, spec.name + ": only integer fields can auto-increment");
    if (spec.autoinc && spec.autoincStep == 0)
        return makeError(Err::InvalidArgument, spec.name + ": auto-increment step must be 1 to 255");
    return {};
}

namespace {

// A cursor over text it does not own, so the text must outlive it. Reads skip white space first,
// and one that finds nothing consumes only that space, so the caller can try something else. The
// parser also saves and restores pos to look ahead.
struct Lexer {
    std::string_view s;
    std::size_t pos = 0;

    void skipSpace()
    {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    }
    bool atEnd()
    {
        skipSpace();
        return pos >= s.size();
    }
    // The end of the text reads as '\0', and so does a real NUL byte; atEnd() tells them apart.
    char peek()
    {
        skipSpace();
        return pos < s.size() ? s[pos] : '\0';
    }
    // Must not be called with '\0': at the end of the text it would match and move pos past the
    // end.
    bool take(char c)
    {
        if (peek() != c) return false;
        ++pos;
        return true;
    }
    std::string word()
    {
        skipSpace();
        const std::size_t start = pos;
        while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_')) ++pos;
        return std::string(s.substr(start, pos - start));
    }
    // std::from_chars accepts a minus sign, so callers check the range themselves. Overflow counts
    // as failure and leaves out unchanged. Reading stops at the first non-digit: "12,3" gives 12
    // and leaves ",3".
    bool number(long long &out)
    {
        skipSpace();
        const char *b = s.data() + pos;
        const char *e = s.data() + s.size();
        auto [p, ec] = std::from_chars(b, e, out);
        if (ec != std::errc()) return false;
        pos += static_cast<std::size_t>(p - b);
        return true;
    }
};

// Expects w in upper case, and leaves t alone when nothing matches.
bool typeFromWord(const std::string &w, FieldType &t)
{
    static const struct {
        const char *name;
        FieldType type;
    } names[] = {
        {"C", FieldType::Character},
        {"CHAR", FieldType::Character},
        {"CHARACTER", FieldType::Character},
        {"V", FieldType::Varchar},
        {"VARCHAR", FieldType::Varchar},
        {"Q", FieldType::Varbinary},
        {"VARBINARY", FieldType::Varbinary},
        {"N", FieldType::Numeric},
        {"NUMERIC", FieldType::Numeric},
        {"F", FieldType::Float},
        {"FLOAT", FieldType::Float},
        {"B", FieldType::Double},
        {"DOUBLE", FieldType::Double},
        {"I", FieldType::Integer},
        {"INT", FieldType::Integer},
        {"INTEGER", FieldType::Integer},
        {"Y", FieldType::Currency},
        {"CURRENCY", FieldType::Currency},
        {"D", FieldType::Date},
        {"DATE", FieldType::Date},
        {"T", FieldType::DateTime},
        {"DATETIME", FieldType::DateTime},
        {"L", FieldType::Logical},
        {"LOGICAL", FieldType::Logical},
        {"M", FieldType::Memo},
        {"MEMO", FieldType::Memo},
        {"G", FieldType::General},
        {"GENERAL", FieldType::General},
        {"P", FieldType::Picture},
        {"PICTURE", FieldType::Picture},
        {"W", FieldType::Blob},
        {"BLOB", FieldType::Blob},
    };
    for (const auto &n : names)
        if (w == n.name) {
            t = n.type;
            return true;
        }
    return false;
}

}  // namespace

Result<std::vector<FieldSpec>> parseFieldList(std::string_view text)
{
    std::vector<FieldSpec> out;
    Lexer lx{text};
    // Holds the cursor by reference, so the position is where reading stopped, counted from 1. For
    // "A X" the unknown type is reported at position 4, just after the X.
    auto fail = [&](const std::string &what) {
        return makeError(Err::InvalidArgument,
                         what + " at position " + std::to_string(lx.pos + 1) + " of the field list");
    };
    if (lx.atEnd()) return fail("no fields");
    while (true) {
        FieldSpec f;
        f.name = lx.word();
        if (f.name.empty()) return fail("field name expected");
        const std::string tw = upper(lx.word());
        if (tw.empty() || !typeFromWord(tw, f.type)) return fail("field type expected for " + f.name);
        if (lx.take('(')) {
            long long n = 0;
            // Only a coarse limit that keeps the cast to int in range; checkFieldSpec applies the
            // limits of each type, such as 20 for Numeric.
            if (!lx.number(n) || n < 0 || n > 255) return fail("width expected");
            f.length = static_cast<int>(n);
            if (lx.take(',')) {
                if (!lx.number(n) || n < 0 || n > 255) return fail("decimals expected");
                f.decimals = static_cast<int>(n);
            }
            if (!lx.take(')')) return fail("')' expected");
        } else if (!fixedWidth(f.type)) {
            return fail("width expected for " + f.name);
        }
        while (true) {
            const char c = lx.peek();
            if (c == ',' || c == '\0') break;
            // A stray character such as ')' gives an empty word, which ends in the unknown-option
            // error, so the loop cannot stall. Options may come in any order, and the later of
            // NULL and NOT NULL wins.
            const std::string opt = upper(lx.word());
            if (opt == "NULL") {
                f.nullable = true;
            } else if (opt == "NOT") {
                if (upper(lx.word()) != "NULL") return fail("NULL expected after NOT");
                f.nullable = false;
            } else if (opt == "AUTOINC") {
                f.autoinc = true;
                // optional NEXTVALUE n STEP s
                const std::size_t save = lx.pos;
                // Looks one word ahead. In "AUTOINC NULL" the word is not NEXTVALUE, so the cursor
                // goes back and NULL is read as the next option.
                std::string w = upper(lx.word());
                if (w == "NEXTVALUE") {
                    long long n = 0;
                    if (!lx.number(n) || n < 0 || n > 0x7FFFFFFF) return fail("next value expected");
                    f.autoincNext = static_cast<std::uint32_t>(n);
                    // The same look-ahead for STEP, which is recognised only straight after
                    // NEXTVALUE n; "AUTOINC STEP 2" fails as an unknown option.
                    const std::size_t save2 = lx.pos;
                    w = upper(lx.word());
                    if (w == "STEP") {
                        if (!lx.number(n) || n < 1 || n > 255) return fail("step 1 to 255 expected");
                        f.autoincStep = static_cast<std::uint8_t>(n);
                    } else {
                        lx.pos = save2;
                    }
                } else {
                    lx.pos = save;
                }
            } else if (opt == "NOCPTRANS" || opt == "BINARY") {
                f.binary = true;
            } else {
                return fail("unknown option '" + opt + "' for " + f.name);
            }
        }
        // Has to come before the duplicate test, which relies on the upper-cased name.
        XB_TRY(checkFieldSpec(f));
        for (const auto &prev : out)
            if (prev.name == f.name)
                return makeError(Err::InvalidArgument, "field " + f.name + " appears twice");
        out.push_back(std::move(f));
        if (lx.atEnd()) break;
        // After a comma the loop expects another field, so a trailing comma fails with "field name
        // expected".
        if (!lx.take(',')) return fail("',' expected");
    }
    return out;
}

// Uses the syntax parseFieldList reads, without the field name: a nullable Numeric of width 8 with
// 2 decimals gives "N(8,2) NULL".
std::string describeType(const FieldSpec &f)
{
    std::string s(1, static_cast<char>(f.type));
    if (!fixedWidth(f.type)) {
        s += "(" + std::to_string(f.length);
        if (f.type == FieldType::Numeric || f.type == FieldType::Float) s += "," + std::to_string(f.decimals);
        s += ")";
    } else if (f.type == FieldType::Double && f.decimals) {
        // The 8 is written because the syntax allows decimals only after a width.
        s += "(8," + std::to_string(f.decimals) + ")";
    }
    if (f.autoinc)
        s += " AUTOINC NEXTVALUE " + std::to_string(f.autoincNext) + " STEP " + std::to_string(f.autoincStep);
    if (f.nullable) s += " NULL";
    if (f.binary) s += " NOCPTRANS";
    return s;
}

}  // namespace xbase
