// The appraisal's attachments: files embedded in the attach table.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace images {

struct Attachment {
    std::uint32_t recno = 0;
    qint64 id = 0;
    QString description;
    qint64 bytes = 0;
};

inline const QStringList kAttachmentFilters = {
    QStringLiteral("Documents and pictures (*.pdf *.doc *.docx *.xls *.xlsx *.jpg *.bmp *.png)")};

// owner: only the attachments of that object (attachobj.serialno); none: all.
xbase::Result<std::vector<Attachment>> attachments(xbase::Table &attach,
                                                   std::optional<qint64> owner = std::nullopt);
// "Add New": asks for the file; an empty choice says "Document Add Cancelled...."
// and adds nothing. The file's content goes into the record; its name is the
// first description. Nothing when cancelled.
xbase::Result<std::optional<std::uint32_t>> addAttachment(xbase::Table &attach, platform::Ui &ui,
                                                          const QString &startFolder,
                                                          std::optional<qint64> owner = std::nullopt);
xbase::Status describeAttachment(xbase::Table &attach, std::uint32_t recno, const QString &description);
xbase::Result<QByteArray> attachmentContent(xbase::Table &attach, std::uint32_t recno);

}  // namespace images
