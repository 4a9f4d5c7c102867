#include "appraisals/list.h"

#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace appraisals {


xbase::Result<std::vector<AppraisalSummary>> listAppraisals(const fs::path &root)
{
    auto reg = readRegister(root);
    if (!reg) return reg.error();
    std::vector<AppraisalSummary> out;
    for (auto &row : *reg) {
        AppraisalSummary s;
        s.row = row;
        const fs::path folder = store::appraisalFolder(root, row.name);
        std::error_code ec;
        s.folderFound = fs::is_directory(folder, ec);
        if (s.folderFound) {
            if (auto c = xbase::Table::open(folder / "customer.dbf", xbase::OpenMode::ReadOnly); c) {
                if (store::goFirstRecord(**c) && !(*c)->eof()) {
                    store::RecordReader r(**c);
                    s.client = (r.text("firstname").value_or({}).trimmed() + QLatin1Char(' ') +
                                r.text("lastname").value_or({}).trimmed())
                                   .trimmed();
                    if (s.client.isEmpty()) s.client = r.text("company").value_or({}).trimmed();
                    s.start = r.date("datestart").value_or({});
                    s.end = r.date("dateend").value_or({});
                }
            }
            if (auto o = xbase::Table::open(folder / "object.dbf", xbase::OpenMode::ReadOnly); o) {
                (*o)->setDeletedHidden(true);
                if (auto n = (*o)->count(); n) s.objects = qint64(*n);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace appraisals
