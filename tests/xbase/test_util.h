// Shared helpers for the engine tests: a temporary folder per test and small
// shorthands for values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace xbtest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string readFile(const fs::path &p);
void writeFile(const fs::path &p, const std::string &bytes);

// Opens or fails the test.
std::unique_ptr<xbase::Table> openTable(const fs::path &p, xbase::OpenMode mode = xbase::OpenMode::Exclusive);
void createTable(const fs::path &p, const std::string &fields);

xbase::Value text(const std::string &s);
xbase::Value num(double d);
xbase::Value money(const std::string &amount);  // "12.5000"

// The value of a field of the current record, or fails the test.
xbase::Value value(xbase::Table &t, const std::string &field);
std::string textOf(xbase::Table &t, const std::string &field);  // trailing blanks removed

std::string hex(const std::string &bytes);

// The record numbers from the top to the end in the current order.
std::vector<std::uint32_t> walk(xbase::Table &t);
// A plain tag: name, key, FOR condition.
xbase::TagDef tag(const std::string &name, const std::string &expr, const std::string &forExpr = {});

}  // namespace xbtest

#define ASSERT_OK(expr)                                                                 \
    do {                                                                                \
        const auto &assert_ok_r_ = (expr);                                              \
        ASSERT_TRUE(assert_ok_r_.ok()) << #expr << ": " << assert_ok_r_.error().text(); \
    } while (0)

#define EXPECT_ERR(expr, errnum)                                                             \
    do {                                                                                     \
        const auto &expect_err_r_ = (expr);                                                  \
        ASSERT_FALSE(expect_err_r_.ok()) << #expr << " succeeded";                           \
        EXPECT_EQ(expect_err_r_.error().number(), (errnum)) << expect_err_r_.error().text(); \
    } while (0)
