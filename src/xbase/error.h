// Errors of the table engine: every failure carries a number and a message.
//
// The numbers follow the xBase family's own numbering, because the program's
// error handlers and the repair functions act on specific numbers (15: not a
// table, 41: memo file missing or invalid).
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace xbase {

enum class Err : int {
    None = 0,
    FileNotFound = 1,       // "File does not exist"
    FileInUse = 3,          // "File is in use" (same session)
    EndOfFile = 4,          // "End of file encountered"
    RecordOutOfRange = 5,   // "Record is out of range"
    FileExists = 7,         // "File already exists"
    TypeMismatch = 9,       // "Data type mismatch"
    InvalidArgument = 11,   // "Function argument value, type, or count is invalid"
    FieldNotFound = 12,     // "Field is not found"
    NotATable = 15,         // "Not a table"
    BeginningOfFile = 38,   // "Beginning of file encountered"
    NumericOverflow = 39,   // "Numeric overflow. Data was lost"
    MemoInvalid = 41,       // "Memo file is missing or is invalid"
    DiskFull = 56,          // "Not enough disk space"
    InUseByAnother = 108,   // "File is in use by another user"
    RecordInUse = 109,      // "Record is in use by another user"
    ReadOnly = 111,         // "Cannot update the table opened read-only"
    IndexMismatch = 114,    // "Index does not match the table"
    ReadFailed = 1104,      // "Error reading file"
    WriteFailed = 1105,     // "Error writing to file"
    NullNotAllowed = 1581,  // "Field does not accept null values"
    TagNotFound = 1683,     // "Index tag is not found"
    AccessDenied = 1705,    // "File access is denied" (held exclusively elsewhere)
    CdxMissing = 1707,      // "Structural .CDX file is not found"
    UniqueViolated = 1884,  // "Uniqueness of index is violated"
    TableCorrupt = 2091,    // "Table has become corrupted"
};

struct Error {
    Err code = Err::None;
    std::string message;

    int number() const { return static_cast<int>(code); }
    // "Error 41: Memo file is missing or is invalid (/path/x.fpt)"
    std::string text() const;
};

// The standard message of an error number, without detail.
const char *standardMessage(Err code);

// An error with the standard message followed by a detail in parentheses.
Error makeError(Err code, const std::string &detail = {});

// A value or an error. Small stand-in for std::expected, which C++20 lacks.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() &
    {
        assert(ok());
        return std::get<0>(v_);
    }
    const T &value() const &
    {
        assert(ok());
        return std::get<0>(v_);
    }
    T &&value() &&
    {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    // Of a temporary, the value itself: `for (x : *f())` must not refer into a
    // result that is gone before the loop runs.
    T operator*() && { return std::move(*this).value(); }

    const Error &error() const
    {
        assert(!ok());
        return std::get<1>(v_);
    }
    // The value, or the fallback when there is an error.
    T value_or(T fallback) const & { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : e_(std::move(error)) {}

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const
    {
        assert(!ok());
        return *e_;
    }

private:
    std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace xbase

// Propagates the error of an expression yielding a Status/Result.
#define XB_TRY(expr)                                        \
    do {                                                    \
        auto xb_try_result_ = (expr);                       \
        if (!xb_try_result_) return xb_try_result_.error(); \
    } while (0)
