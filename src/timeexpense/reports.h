// The time and expense reports and the prospect report: each one's rows copied
// into a scratch table and printed with its layout from the report layouts folder.
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <vector>

#include "reportengine/document.h"
#include "timeexpense/timeexpense.h"

namespace timeexpense {

// The company's name and work phone at the head of the expense reports.
struct Letterhead {
    QString orgname, workphone;
};
Letterhead letterhead(const std::filesystem::path &sharedFolder);

// "Time Report": the rows of selectTime, grouped by appraisal, with the
// extended amounts worked out exactly.
xbase::Result<reports::Document> timeReport(const std::filesystem::path &reportsFolder,
                                            const std::vector<TimeEntry> &rows,
                                            const TimeSelection &selection, const QDate &printed);
// "Expense for a Date Range Grouped by Category": the rows of selectExpenses.
xbase::Result<reports::Document> expenseReport(const std::filesystem::path &reportsFolder,
                                               const std::vector<Expense> &rows, const QDate &from,
                                               const QDate &to, const Letterhead &head, const QDate &printed);
// "Expense Report for a Single Expense Entry": that expense only.
xbase::Result<reports::Document> singleExpenseReport(const std::filesystem::path &reportsFolder,
                                                     const Expense &expense, const Letterhead &head,
                                                     const QDate &printed);

// The "Prospect Report" of the prospect table's current record.
xbase::Result<reports::Document> prospectReport(const std::filesystem::path &reportsFolder,
                                                xbase::Table &prospect, const QDate &printed);

}  // namespace timeexpense
