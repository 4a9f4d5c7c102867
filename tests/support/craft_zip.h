// Zip archives made without our own writer: crafted sets and backups with
// entries our writer would never write (paths leaving the folder, junk).
#pragma once

#include <gtest/gtest.h>

#include <zip.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

inline void craftZip(const std::filesystem::path &path,
                     const std::vector<std::pair<std::string, std::string>> &entries)
{
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, content] : entries) {
        char *copy = static_cast<char *>(std::malloc(content.size() + 1));
        std::memcpy(copy, content.data(), content.size());
        zip_source_t *src = zip_source_buffer(z, copy, content.size(), 1);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}
