// A listing built in code, for the logs and lists that have no layout of their own.
#pragma once

#include <QStringList>
#include <vector>

#include "reportengine/document.h"
#include "xbase/error.h"

namespace reports {

// A listing of rows under headings (the update and transfer-set logs' printouts):
// the title and today's date on top, "Page n" at the foot, landscape when wide.
xbase::Result<Document> listingReport(const QString &title, const QStringList &headings,
                                      const std::vector<QStringList> &rows);

}  // namespace reports
