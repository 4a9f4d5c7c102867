/*
 * Sets up the scratch folders, files and tables for the engine tests and unwraps library results
 * into plain values. Helpers that return something record a failure with EXPECT and hand back a
 * fallback, because gtest's fatal assertions need a void function. createTable is void and can use
 * ASSERT, but that leaves only the helper: the calling test carries on.
 */
#include "test_util.h"

#include <unistd.h>
#include <fstream>
#include <random>
#include <sstream>

namespace xbtest {

TempDir::TempDir()
{
    std::random_device rd;
    // The process id separates test programs running side by side, the random number separates
    // folders within one process.
    path_ = fs::temp_directory_path() /
            ("curavel-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    // With an error_code, a failed removal is ignored; a filesystem exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<xbase::Table> openTable(const fs::path &p, xbase::OpenMode mode)
{
    auto t = xbase::Table::open(p, mode);
    EXPECT_TRUE(t.ok()) << p << ": " << (t.ok() ? "" : t.error().text());
    // The failure is already recorded; the caller gets null and must not dereference it.
    if (!t) return nullptr;
    return std::move(*t);
}

void createTable(const fs::path &p, const std::string &fields)
{
    auto specs = xbase::parseFieldList(fields);
    ASSERT_TRUE(specs.ok()) << specs.error().text();
    auto st = xbase::Table::create(p, *specs);
    ASSERT_TRUE(st.ok()) << st.error().text();
}

xbase::Value text(const std::string &s)
{
    return xbase::Value::text(s);
}
xbase::Value num(double d)
{
    return xbase::Value::number(d);
}

xbase::Value money(const std::string &amount)
{
    xbase::Currency c;
    EXPECT_TRUE(xbase::Currency::parse(amount, c)) << amount;
    return xbase::Value::currency(c);
}

xbase::Value value(xbase::Table &t, const std::string &field)
{
    auto v = t.get(field);
    EXPECT_TRUE(v.ok()) << field << ": " << (v.ok() ? "" : v.error().text());
    return v.ok() ? *v : xbase::Value();
}

std::string textOf(xbase::Table &t, const std::string &field)
{
    std::string s = value(t, field).str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string hex(const std::string &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep the shift within 0 to 15: 0xFF gives "FF", where a negative char would
    // index before the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::vector<std::uint32_t> walk(xbase::Table &t)
{
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(t.goTop().ok());
    while (!t.eof()) {
        out.push_back(t.recno());
        // A failed skip may leave eof unset, so going on could loop forever.
        if (!t.skip(1)) break;
    }
    return out;
}

xbase::TagDef tag(const std::string &name, const std::string &expr, const std::string &forExpr)
{
    xbase::TagDef d;
    d.name = name;
    d.keyExpr = expr;
    d.forExpr = forExpr;
    return d;
}

}  // namespace xbtest
