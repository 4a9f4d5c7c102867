// Passwords are kept as salted Argon2id hashes, never as entered.
#pragma once

#include <QString>
#include <filesystem>

#include "xbase/error.h"

namespace store {

// A salted hash in the standard encoded form ("$argon2id$v=19$..."), at most 128 characters.
QString hashPassword(const QString &password);
// Whether the typed password matches what is stored; a stored value that is not a
// hash (an older installation's clear text) is compared as it is.
bool checkPassword(const QString &stored, const QString &typed);
bool isPasswordHash(const QString &stored);

// Hashes every clear-text password left in the login and appraiser tables of a
// shared-files folder (older installations stored them as entered), widening the
// password fields where needed. Returns how many were hashed.
xbase::Result<int> hashStoredPasswords(const std::filesystem::path &sharedFolder);

}  // namespace store
