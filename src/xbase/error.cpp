/*
 * Gives engine errors their wording. makeError() joins the fixed sentence from standardMessage()
 * with an optional detail and stores the result in the Error; text() later puts the number in
 * front. For FieldNotFound with the detail x the message is "Field is not found (x)" and text()
 * gives "Error 12: Field is not found (x)".
 */
#include "xbase/error.h"

namespace xbase {

// The returned pointer refers to a string literal, so it stays valid and must not be freed.
const char *standardMessage(Err code)
{
    // Without a default, a compiler can warn when a new Err value has no sentence here.
    switch (code) {
        case Err::None:
            return "No error";
        case Err::FileNotFound:
            return "File does not exist";
        case Err::FileInUse:
            return "File is in use";
        case Err::EndOfFile:
            return "End of file encountered";
        case Err::RecordOutOfRange:
            return "Record is out of range";
        case Err::FileExists:
            return "File already exists";
        case Err::TypeMismatch:
            return "Data type mismatch";
        case Err::InvalidArgument:
            return "Function argument value, type, or count is invalid";
        case Err::FieldNotFound:
            return "Field is not found";
        case Err::NotATable:
            return "Not a table";
        case Err::BeginningOfFile:
            return "Beginning of file encountered";
        case Err::NumericOverflow:
            return "Numeric overflow. Data was lost";
        case Err::MemoInvalid:
            return "Memo file is missing or is invalid";
        case Err::DiskFull:
            return "Not enough disk space";
        case Err::InUseByAnother:
            return "File is in use by another user";
        case Err::RecordInUse:
            return "Record is in use by another user";
        case Err::ReadOnly:
            return "Cannot update the table opened read-only";
        // Never "delete the index": a tag we misread may be sound; reindex rebuilds it from the table.
        case Err::IndexMismatch:
            return "Index does not match the table. Rebuild it with Reindex";
        case Err::TagNotFound:
            return "Index tag is not found";
        case Err::CdxMissing:
            return "Structural .CDX file is not found";
        case Err::UniqueViolated:
            return "Uniqueness of index is violated";
        case Err::ReadFailed:
            return "Error reading file";
        case Err::WriteFailed:
            return "Error writing to file";
        case Err::NullNotAllowed:
            return "Field does not accept null values";
        case Err::AccessDenied:
            return "File access is denied";
        case Err::TableCorrupt:
            return "Table has become corrupted";
    }
    // Reached for a number cast to Err that matches no case.
    return "Unknown error";
}

Error makeError(Err code, const std::string &detail)
{
    std::string msg = standardMessage(code);
    // An empty detail adds nothing, so no empty brackets appear.
    if (!detail.empty()) msg += " (" + detail + ")";
    return Error{code, std::move(msg)};
}

std::string Error::text() const
{
    // Uses the stored message, so one written by hand instead of through makeError() is shown as
    // well.
    return "Error " + std::to_string(number()) + ": " + message;
}

}  // namespace xbase
