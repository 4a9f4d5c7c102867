// Freshly installed data trees: the starting points of many tests.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "xbase/table.h"

// The Sample appraisal open.
struct SampleTree {
    QTemporaryDir tmp;
    std::filesystem::path root;
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;

    explicit SampleTree(bool multiUser = false)
    {
        root = std::filesystem::path(tmp.path().toStdString()) / "appraiser";
        EXPECT_TRUE(store::install(root).ok());
        EXPECT_TRUE(appraisals::openAppraisal(root, "Sample", multiUser, ui, open).ok());
    }
};

// A freshly installed data tree with a new, empty appraisal open (as a new
// user's first appraisal starts).
struct NewAppraisalTree {
    QTemporaryDir tmp;
    std::filesystem::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    appraisals::OpenAppraisal open;

    explicit NewAppraisalTree(const QString &name)
    {
        root = std::filesystem::path(tmp.path().toStdString()) / "appraiser";
        EXPECT_TRUE(store::install(root).ok());
        EXPECT_TRUE(appraisals::createAppraisal(root, name, {}, clock).ok());
        EXPECT_TRUE(appraisals::openAppraisal(root, name, false, ui, open).ok());
    }
};

// Every row of a table marked deleted (a library a test fills itself).
inline void emptyTable(xbase::Table &t)
{
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (t.go(r).ok() && !t.deleted()) {
            ASSERT_TRUE(t.markDeleted().ok());
        }
    }
}
