// Copies of objects: clones inside the appraisal, a copy into another appraisal,
// and an object's data as a mail message.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace objects {

// Clones the current object `copies` times, asking whether to copy its set lines
// and comparables when it has any. Each copy takes the next free numbers. Returns
// the number of copies made (0 when refused).
xbase::Result<int> cloneObject(appraisals::OpenAppraisal &open, int copies, platform::Ui &ui);

// Copies the current object (and its set lines) into another registered appraisal
// with that appraisal's next numbers and a new GUID. False when the target is the
// current appraisal (the message was shown).
xbase::Result<bool> copyObjectTo(appraisals::OpenAppraisal &open, const QString &target, platform::Ui &ui);

// The mail of an object: its subject and body text, and the pictures to attach.
struct ObjectMail {
    QString subject;
    QString body;
    QStringList attachments;
};
ObjectMail objectMail(appraisals::OpenAppraisal &open);

}  // namespace objects
