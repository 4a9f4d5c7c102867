// Fuzz target: changing a table whose index is damaged. Appends, replaces,
// deletions, seeks and packs on a table with a mutated compound index (and
// table and memo) end in success or a numbered error: a damaged free list, a
// node pointing at itself or at another tag's node, a key longer than its
// tag, are refused, never followed into freed or foreign memory.
//
// Input: [u32 LE length][table][u32 LE length][memo][u32 LE length][index]
// then operation bytes. The first operation byte chooses exclusive or shared use.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "xbase/table.h"

using namespace xbase;

namespace {

// A value for a field of any type, from a small number.
Value valueFor(const FieldInfo &f, unsigned n)
{
    switch (f.spec.type) {
        case FieldType::Character:
        case FieldType::Varchar:
        case FieldType::Memo:
            // Long, similar keys split nodes quickly.
            return Value::text(std::string(n % 7 * 9, 'k') + std::to_string(n * 7919u));
        case FieldType::Varbinary:
        case FieldType::Blob:
        case FieldType::General:
        case FieldType::Picture:
            return Value::bytes(std::string(n % 5, char(n)));
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double:
            return Value::number(double(n) - 100);
        case FieldType::Integer:
            return Value::integer(std::int32_t(n) - 100);
        case FieldType::Currency:
            return Value::currency(Currency{std::int64_t(n) * 10000});
        case FieldType::Date:
            return Value::date(Date::fromYmd(2000 + int(n % 50), 1 + int(n % 12), 1 + int(n % 28)));
        case FieldType::DateTime:
            return Value::dateTime(DateTime::fromParts(2000 + int(n % 50), 1, 1, int(n % 24), 0, 0));
        case FieldType::Logical:
            return Value::logical(n % 2);
    }
    return Value::null();
}

std::vector<Assignment> assignmentsFor(const Table &t, unsigned n)
{
    std::vector<Assignment> out;
    for (int i = 0; i < t.fieldCount() && i < 8; ++i)
        if (!t.field(i).spec.autoinc) out.push_back({i, valueFor(t.field(i), n + unsigned(i))});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string dbf, memo, cdx;
    if (!fuzzinput::take(data, size, dbf) || !fuzzinput::take(data, size, memo) ||
        !fuzzinput::take(data, size, cdx))
        return 0;
    if (size == 0) return 0;
    const bool shared = data[0] & 1;
    ++data, --size;
    const auto path = fuzzinput::writeTable(fuzzinput::scratch("cdx_edit"), dbf, memo, cdx);

    auto opened = Table::open(path, shared ? OpenMode::Shared : OpenMode::Exclusive);
    if (!opened) return 0;
    Table &t = **opened;
    const auto tags = t.tagDefs();
    for (std::size_t i = 0; i < size && i < 300; ++i) {
        const unsigned b = data[i];
        const std::uint32_t count = t.recordCount();
        switch (b % 8) {
            case 0:
            case 1:
            case 2:  // many appends: splits
                for (unsigned k = 0; k < 1 + b / 8; ++k) (void)t.append(assignmentsFor(t, b * 31 + k));
                break;
            case 3:
                if (count && t.go(1 + b % count)) (void)t.replace(assignmentsFor(t, b * 17));
                break;
            case 4:  // deletions empty leaves and give nodes back to the free list
                if (count && t.go(1 + b % count)) (void)t.markDeleted();
                break;
            case 5:
                if (!tags.empty() && t.setOrder(tags[b % tags.size()].name)) {
                    (void)t.seek(valueFor(t.field(0), b));
                    for (int steps = 0; steps < 50 && !t.eof(); ++steps) (void)t.skip(1);
                }
                break;
            case 6:
                if (!shared && b < 64)
                    (void)t.pack();
                else if (b >= 248)
                    (void)t.sync();
                break;
            case 7:
                if (count && t.go(1 + b % count)) (void)t.recall();
                break;
        }
    }
    (void)t.verify();
    return 0;
}
