/*
 * Keeps whole files as records of an attachment table and reads them back. A record number from
 * attachments() or addAttachment() is the handle that the other two functions take. The functions
 * move the table's current record, so a caller must not count on its position afterwards.
 */
#include "images/attachments.h"

#include <QFile>
#include <QFileInfo>

#include "store/record.h"
#include "xbase/table.h"

namespace images {

xbase::Result<std::vector<Attachment>> attachments(xbase::Table &attach, std::optional<qint64> owner)
{
    std::vector<Attachment> out;
    XB_TRY(attach.goTop());
    while (!attach.eof()) {
        store::RecordReader r(attach);
        // A record whose serialno cannot be read counts as 0, so it matches only an owner of 0.
        if (owner && r.integer("serialno").value_or(0) != *owner) {
            XB_TRY(attach.skip(1));
            continue;
        }
        out.push_back({attach.recno(), r.integer("id").value_or(0), r.text("desc").value_or({}).trimmed(),
                       qint64(r.bytes("file").value_or({}).size())});
        XB_TRY(attach.skip(1));
    }
    return out;
}

xbase::Result<std::optional<std::uint32_t>> addAttachment(xbase::Table &attach, platform::Ui &ui,
                                                          const QString &startFolder,
                                                          std::optional<qint64> owner)
{
    const auto file = ui.openFile(QStringLiteral("Locate File to Attach"), startFolder, kAttachmentFilters);
    if (!file || file->trimmed().isEmpty()) {
        ui.notice(QStringLiteral("Document Add Cancelled...."), 1);
        return std::optional<std::uint32_t>();
    }
    // The file is read before the table is touched, so one that cannot be opened leaves no record
    // behind.
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return xbase::makeError(xbase::Err::FileNotFound,
                                file->toStdString() + ": " + f.errorString().toStdString());
    const QByteArray content = f.readAll();
    // Numbers run over the whole table, whatever the owner: ids 1, 2 and 7 give 8, an empty table
    // gives 1.
    auto all = attachments(attach);
    if (!all) return all.error();
    qint64 next = 1;
    for (const auto &a : *all) next = std::max(next, a.id + 1);
    store::RecordWriter w(attach);
    // An automatic id (attachobj) numbers itself.
    const int idField = attach.fieldIndex("id");
    if (idField >= 0 && !attach.field(idField).spec.autoinc) w.integer("id", next);
    if (owner) w.integer("serialno", *owner);
    XB_TRY(w.text("desc", QFileInfo(*file).fileName().left(80)).bytes("file", content).append());
    return std::optional<std::uint32_t>(attach.recno());
}

xbase::Status describeAttachment(xbase::Table &attach, std::uint32_t recno, const QString &description)
{
    // replace() writes the current record, so go() must come first.
    XB_TRY(attach.go(recno));
    return store::RecordWriter(attach).text("desc", description.left(80)).replace();
}

xbase::Result<QByteArray> attachmentContent(xbase::Table &attach, std::uint32_t recno)
{
    XB_TRY(attach.go(recno));
    return store::RecordReader(attach).bytes("file");
}

}  // namespace images
