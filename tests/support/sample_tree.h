// A freshly installed data tree with its Sample appraisal open: the starting
// point of many tests.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "store/install.h"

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
