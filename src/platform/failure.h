// An unexpected failure inside a command. Commands throw it (usually through
// check()) when something that should not fail did; the command dispatcher
// catches it, logs it and shows the error form, and the program goes on.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

#include "xbase/error.h"

namespace platform {

class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string &message, std::string source,
            std::source_location where = std::source_location::current())
        : std::runtime_error(message), number_(number), source_(std::move(source)), function_(where.function_name()),
          line_(int(where.line()))
    {
    }
    int number() const { return number_; }
    const std::string &source() const { return source_; }  // the operation that failed
    const std::string &function() const { return function_; }
    int line() const { return line_; }

private:
    int number_;
    std::string source_;
    std::string function_;
    int line_;
};

// Throws a Failure for an error that leaves the command nothing sensible to do.
inline void check(const xbase::Status &s, const std::string &source,
                  std::source_location where = std::source_location::current())
{
    if (!s) throw Failure(s.error().number(), s.error().text(), source, where);
}

template <typename T>
T check(xbase::Result<T> r, const std::string &source, std::source_location where = std::source_location::current())
{
    if (!r) throw Failure(r.error().number(), r.error().text(), source, where);
    return std::move(*r);
}

}  // namespace platform
