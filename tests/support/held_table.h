// A table a layout check must change, held open meanwhile as another part of
// the program (or another program) would hold it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "xbase/table.h"

// The table loses its last column (so a check of its layout wants to change
// it) and is then opened shared; the returned handle holds it until reset.
inline std::unique_ptr<xbase::Table> behindAndHeld(const std::filesystem::path &dbf)
{
    {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::Exclusive);
        EXPECT_TRUE(t.ok()) << dbf;
        if (!t) return nullptr;
        auto specs = (*t)->fieldSpecs();
        specs.pop_back();
        EXPECT_TRUE((*t)->changeStructure(specs).ok());
    }
    auto held = xbase::Table::open(dbf, xbase::OpenMode::Shared);
    EXPECT_TRUE(held.ok()) << dbf;
    return held ? std::move(*held) : nullptr;
}
