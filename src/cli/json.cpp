/*
 * Builds JSON text by appending to strings, so keys come out in the order the caller writes them.
 * The typed writer methods turn their value into JSON text and pass it to rawKey, which places the
 * commas and escapes the key. A caller adds its members and then calls finish once, since that
 * appends the closing brace to the shared buffer. fieldJson uses the same writer to describe a
 * table column.
 */
#include "cli/json.h"

#include "store/codepage.h"

#include "xbase/field.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli {

// Works on UTF-8 bytes. The bytes must be unsigned: those of non-ASCII letters are 0x80 and up and
// pass through unchanged, whereas as negative values they would fall under the 0x20 test.
std::string jsonString(const QString &s)
{
    const QByteArray u = s.toUtf8();
    std::string out = "\"";
    for (unsigned char c : u) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out += '"';
    return out;
}

// JSON has no NaN or infinity, so these become null. The zero test also turns -0.0 into plain 0.
// std::to_chars writes the shortest text that reads back as the same double and ignores the
// locale, so the decimal sign stays a point.
std::string jsonNumber(double d)
{
    if (!std::isfinite(d)) return "null";
    if (d == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// The value goes in as it stands and must already be valid JSON. Repeated keys are not detected.
void JsonObjectWriter::rawKey(const std::string &k, const std::string &json)
{
    if (!first_) out_ += ',';
    first_ = false;
    out_ += jsonString(QString::fromUtf8(k.c_str()));
    out_ += ':';
    out_ += json;
}

void JsonObjectWriter::raw(const char *name, const std::string &json)
{
    rawKey(name, json);
}
void JsonObjectWriter::string(const char *name, const QString &v)
{
    rawKey(name, jsonString(v));
}
void JsonObjectWriter::number(const char *name, double v)
{
    rawKey(name, jsonNumber(v));
}
void JsonObjectWriter::integer(const char *name, long long v)
{
    rawKey(name, std::to_string(v));
}
void JsonObjectWriter::boolean(const char *name, bool v)
{
    rawKey(name, v ? "true" : "false");
}
void JsonObjectWriter::null(const char *name)
{
    rawKey(name, "null");
}

std::string JsonObjectWriter::finish()
{
    out_ += '}';
    return out_;
}

std::string fieldJson(const xbase::FieldSpec &f, std::uint8_t codePage)
{
    JsonObjectWriter fw;
    fw.string("name", store::decodeText(f.name, codePage).toLower());
    fw.string("type", QString(QChar(static_cast<char>(f.type))));
    fw.integer("len", f.length);
    fw.integer("dec", f.decimals);
    fw.boolean("nullable", f.nullable);
    fw.boolean("autoinc", f.autoinc);
    if (f.autoinc) {
        fw.integer("next", f.autoincNext);
        fw.integer("step", f.autoincStep);
    }
    if (f.binary) fw.boolean("binary", true);
    return fw.finish();
}

std::string jsonStrings(const QStringList &list)
{
    std::string out = "[";
    // A size of 1 means only the bracket is there, so no comma is due. Even an empty string adds
    // its two quotes, so the test holds for the items after it.
    for (const QString &s : list) out += (out.size() > 1 ? "," : "") + jsonString(s);
    return out + "]";
}

}  // namespace cli
