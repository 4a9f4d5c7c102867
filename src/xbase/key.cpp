/*
 * Turns values into byte strings that sort with memcmp in the order of the values. keySpecFor()
 * fixes the type and length of a key from a sample value, and makeKey() and makeSearchKey() then
 * encode values by that spec. Both go through withNullPrefix(), which handles the null byte, and
 * encode(), which handles each type; they differ only for text shorter than the key. The bytes of
 * a key don't tell its type, so a search needs the same spec the stored keys were made with.
 */
#include "xbase/key.h"

#include <cstring>

namespace xbase {

// Non-negative numbers get the top bit set, and negative ones have all bits inverted so that
// larger magnitudes sort lower. -1.0 is BFF0000000000000 and becomes 400FFFFFFFFFFFFF, 0 becomes
// 8000000000000000, and 1.0 goes from 3FF0000000000000 to BFF0000000000000.
std::string encodeDouble(double d)
{
    if (d == 0) d = 0;  // -0.0 and +0.0 share a key
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    if (u >> 63)
        u = ~u;
    else
        u |= 0x8000000000000000ull;
    std::string k(8, '\0');
    // The most significant byte goes first on any host, since memcmp decides at the first
    // differing byte.
    for (int i = 0; i < 8; ++i) k[std::size_t(i)] = static_cast<char>(u >> (56 - 8 * i));
    return k;
}

// Undoes encodeDouble(): a set top bit marks a non-negative number. It expects the bare 8 bytes,
// so the prefix byte of a nullable key must be taken off before.
double decodeDouble(std::string_view key)
{
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i) u = (u << 8) | static_cast<unsigned char>(key[i]);
    if (u >> 63)
        u &= 0x7FFFFFFFFFFFFFFFull;
    else
        u = ~u;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

static Result<KeySpec> baseKeySpec(const Value &sample, bool bareIntegerField);

Result<KeySpec> keySpecFor(const Value &sample, bool bareIntegerField, bool nullable)
{
    auto s = baseKeySpec(sample, bareIntegerField);
    if (!s || !nullable) return s;
    s->nullable = true;
    // The prefix byte counts towards the limit of 240: a nullable text of 239 bytes gives 240 and
    // passes, one of 240 gives 241 and is refused.
    s->length += 1;
    if (s->type == KeyType::Character && s->length > 240)
        return makeError(Err::InvalidArgument,
                         "a character key must be 1 to 240 bytes long, not " + std::to_string(s->length));
    return s;
}

static Result<KeySpec> baseKeySpec(const Value &sample, bool bareIntegerField)
{
    KeySpec s;
    switch (sample.kind()) {
        case Value::Kind::Text:
        case Value::Kind::Bytes:
            s.type = KeyType::Character;
            // The sample's length becomes the length of every key of this spec; encode() cuts
            // longer texts and makeKey() pads shorter ones.
            s.length = static_cast<int>(sample.str().size());
            if (s.length < 1 || s.length > 240)
                return makeError(Err::InvalidArgument, "a character key must be 1 to 240 bytes long, not " +
                                                           std::to_string(s.length));
            return s;
        case Value::Kind::Integer:
            // An integer that isn't a bare field takes the 8-byte layout shared with Number and
            // Currency.
            if (bareIntegerField) {
                s.type = KeyType::Integer;
                s.length = 4;
                return s;
            }
            [[fallthrough]];
        case Value::Kind::Number:
        case Value::Kind::Currency:
            s.type = KeyType::Numeric;
            s.length = 8;
            return s;
        case Value::Kind::Date:
            s.type = KeyType::Date;
            s.length = 8;
            return s;
        case Value::Kind::DateTime:
            s.type = KeyType::DateTime;
            s.length = 8;
            return s;
        case Value::Kind::Logical:
            s.type = KeyType::Logical;
            s.length = 1;
            return s;
        // A null sample has no type to derive a layout from, so it fails even when the key is
        // nullable.
        case Value::Kind::Null:
            break;
    }
    return makeError(Err::InvalidArgument, "the key expression gives no value on a blank record");
}

namespace {

Result<std::string> encode(const KeySpec &spec, const Value &v, bool search)
{
    const auto mismatch = [&]() {
        return makeError(Err::TypeMismatch, "value does not match the index key type");
    };
    switch (spec.type) {
        case KeyType::Character: {
            if (v.isNull()) return std::string(std::size_t(spec.length), ' ');
            if (v.kind() != Value::Kind::Text && v.kind() != Value::Kind::Bytes) return mismatch();
            // With length 5, "ABCDEFG" becomes "ABCDE" for both kinds of key, while "AB" is padded
            // to "AB   " for storing and stays "AB" for a search.
            std::string k = v.str().substr(0, std::size_t(spec.length));
            if (!search) k.resize(std::size_t(spec.length), ' ');
            return k;
        }
        case KeyType::Integer: {
            // A null keeps this 0 and so gets the same key as the value 0. A Number or Currency
            // loses its fraction towards zero.
            std::int64_t i = 0;
            if (v.kind() == Value::Kind::Integer)
                i = v.integer();
            else if (v.kind() == Value::Kind::Number || v.kind() == Value::Kind::Currency)
                i = static_cast<std::int64_t>(v.num());
            else if (!v.isNull())
                return mismatch();
            // Flipping the sign bit puts negatives first as unsigned bytes: -1 becomes 7FFFFFFF, 0
            // becomes 80000000 and 1 becomes 80000001.
            const std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::int32_t>(i)) ^ 0x80000000u;
            std::string k(4, '\0');
            for (int b = 0; b < 4; ++b) k[std::size_t(b)] = static_cast<char>(u >> (24 - 8 * b));
            return k;
        }
        case KeyType::Numeric:
            if (v.isNull()) return encodeDouble(0);
            if (v.kind() != Value::Kind::Number && v.kind() != Value::Kind::Integer &&
                v.kind() != Value::Kind::Currency)
                return mismatch();
            return encodeDouble(v.num());
        case KeyType::Date:
            if (v.isNull()) return encodeDouble(0);
            if (v.kind() == Value::Kind::Date) return encodeDouble(v.date().jdn);
            // The time of day is dropped, so any moment of a day gives the key of that day.
            if (v.kind() == Value::Kind::DateTime) return encodeDouble(v.dateTime().jdn);
            return mismatch();
        case KeyType::DateTime:
            if (v.isNull()) return encodeDouble(0);
            // Noon is 43200000 ms, so day 2460000 at noon is encoded as 2460000.5. A plain Date
            // below gets no fraction and equals midnight of its day.
            if (v.kind() == Value::Kind::DateTime)
                return encodeDouble(v.dateTime().empty() ? 0.0
                                                         : v.dateTime().jdn + v.dateTime().msec / 86400000.0);
            if (v.kind() == Value::Kind::Date) return encodeDouble(v.date().jdn);
            return mismatch();
        case KeyType::Logical:
            if (v.isNull()) return std::string("F");
            if (v.kind() != Value::Kind::Logical) return mismatch();
            return std::string(v.logical() ? "T" : "F");
    }
    return mismatch();
}

Result<std::string> withNullPrefix(const KeySpec &spec, const Value &v, bool search)
{
    if (!spec.nullable) return encode(spec, v, search);
    // A null fills the full length even in a search key, and its first byte 0 sorts below the 0x80
    // of any value.
    if (v.isNull()) return std::string(std::size_t(spec.length), '\0');
    KeySpec inner = spec;
    inner.nullable = false;
    // The encoder must cut and pad to the room behind the prefix: with a stored length of 11, text
    // is fitted to 10 bytes and the 0x80 makes it 11.
    inner.length -= 1;
    auto k = encode(inner, v, search);
    if (!k) return k;
    return "\x80" + *k;
}

}  // namespace

Result<std::string> makeKey(const KeySpec &spec, const Value &v)
{
    return withNullPrefix(spec, v, false);
}
Result<std::string> makeSearchKey(const KeySpec &spec, const Value &v)
{
    return withNullPrefix(spec, v, true);
}

}  // namespace xbase
