// Minimal JSON output in a fixed key order (records print their fields in
// table order, which QJsonObject would sort away).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase {
struct FieldSpec;
struct Error;
class Table;
}  // namespace xbase

namespace cli {

class JsonObjectWriter {
public:
    void raw(const char *name, const std::string &json);
    void string(const char *name, const QString &value);
    void number(const char *name, double value);
    void integer(const char *name, long long value);
    void boolean(const char *name, bool value);
    void null(const char *name);
    std::string finish();

    // Public for use elsewhere: key names must be given already as UTF-8.
    void rawKey(const std::string &utf8Key, const std::string &json);

private:
    std::string out_ = "{";
    bool first_ = true;
};

std::string jsonString(const QString &s);
// ["a","b"]
std::string jsonStrings(const QStringList &list);
std::string jsonNumber(double d);
// {"name":"price","type":"N","len":10,"dec":2,"nullable":false,"autoinc":false[,"next":..,"step":..]}
// The name is decoded by the table's code page.
std::string fieldJson(const xbase::FieldSpec &f, std::uint8_t codePage = 0x03);

// The current record as one JSON object under the given keys (jsonKeys: the
// field names in lower case), with _recno and _deleted; error is set on failure.
std::string recordJson(xbase::Table &table, const std::vector<std::string> &keys, xbase::Error &error);
std::vector<std::string> jsonKeys(const xbase::Table &table);

}  // namespace cli
