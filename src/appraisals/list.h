// What the register and each appraisal folder say about the appraisals.
#pragma once

#include <QDate>
#include <filesystem>
#include <vector>

#include "appraisals/create.h"

namespace appraisals {

struct AppraisalSummary {
    RegisterRow row;
    QString client;  // first and last name, else the company
    QDate start, end;
    qint64 objects = -1;  // live objects; -1 when the folder cannot be read
    bool folderFound = false;
};

// Every registered appraisal with its client and object count, in register order.
xbase::Result<std::vector<AppraisalSummary>> listAppraisals(const std::filesystem::path &root);

}  // namespace appraisals
