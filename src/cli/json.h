// Minimal JSON output in a fixed key order (records print their fields in
// table order, which QJsonObject would sort away).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace xbase {
struct FieldSpec;
}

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

}  // namespace cli
