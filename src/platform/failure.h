// An unexpected failure inside a command. Commands throw it (usually through
// check()) when something that should not fail did; the command dispatcher
// catches it, logs it and shows the error form, and the program goes on.
#pragma once

#include <stdexcept>
#include <string>

#include "xbase/error.h"

namespace platform {

// Where a call was made: the calling function and line. std::source_location
// needs a compiler builtin that clang 14 lacks; these two builtins both
// compilers have, and as default arguments they name the caller.
struct SourceLocation {
    const char *function = "";
    unsigned line = 0;
    static constexpr SourceLocation current(const char *function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE())
    {
        return {function, line};
    }
    const char *function_name() const { return function; }
};

class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string &message, std::string source,
            SourceLocation where = SourceLocation::current())
        : std::runtime_error(message),
          number_(number),
          source_(std::move(source)),
          function_(where.function_name()),
          line_(int(where.line))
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
                  SourceLocation where = SourceLocation::current())
{
    if (!s) throw Failure(s.error().number(), s.error().text(), source, where);
}

template <typename T>
T check(xbase::Result<T> r, const std::string &source, SourceLocation where = SourceLocation::current())
{
    if (!r) throw Failure(r.error().number(), r.error().text(), source, where);
    return std::move(*r);
}

}  // namespace platform
