// The life of an object record: adding, editing, saving and deleting, the two
// numbers every object carries, the carried-forward classification, and the
// change log. Objects keep their serial number for life; every dependent row
// (pictures, set lines, value lines, comparables, attachments) links by it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui.h"
#include "store/record.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace appraisals {
class OpenAppraisal;
}

namespace objects {

// The store's walks over a table, as the objects' code names them.
using store::recordsWith;
using store::serialOf;
using store::visibleRecords;

struct Numbers {
    qint64 id = 1;
    qint64 serialno = 1;
};
// The next free numbers: id after the highest id of the live objects; serialno
// after the highest serial number of every record, deleted ones included, so a
// new object never takes over a deleted one's pictures, value lines or research
// key. Filters are ignored. Call it while holding the table's appends
// (`holdAppends`) when others may be adding.
xbase::Result<Numbers> nextNumbers(xbase::Table &object);
// The same, also past the appraisal's recorded next serial number (which
// survives packing, when deleted records are gone), and records the numbers
// taken: `count` consecutive objects are being added.
xbase::Result<Numbers> takeNumbers(xbase::Table &object, xbase::Table *preferences, int count = 1);

// Holds a table's appends while numbers are taken and records appended; released when it goes.
class AppendHold {
public:
    explicit AppendHold(xbase::Table &t) : t_(t) {}
    xbase::Status take()
    {
        XB_TRY(t_.holdAppends());
        held_ = true;
        return {};
    }
    ~AppendHold()
    {
        if (held_) t_.releaseAppends();
    }
    AppendHold(const AppendHold &) = delete;
    AppendHold &operator=(const AppendHold &) = delete;

private:
    xbase::Table &t_;
    bool held_ = false;
};

// A new GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString newGuid();

// The research key of an object: the appraisal id trimmed, then the serial number.
QString researchKey(const QString &appId, qint64 serialno);

// Marks deleted every row of a dependent table (set lines, value lines,
// comparables) that belongs to the object with this serial number.
xbase::Status deleteRowsOf(xbase::Table &rows, qint64 serialno);

enum class Level { Chapter, Category, Subcategory };
const char *levelField(Level l);  // chapter, category, subcat

// "Find object by ID": the first live object whose own id equals the entry
// exactly (own numbering), or whose id is the entry's number; 0 when none.
std::uint32_t findObjectById(xbase::Table &object, bool ownNumbering, const QString &entry);

inline const QString kAddRefused =
    QStringLiteral("This appraisal is set to not allow adding of objects.  Check with your administrator.");
inline const QString kEditRefused =
    QStringLiteral("This appraisal is set to not allow editing of objects.  Check with your administrator.");
inline const QString kDeleteRefused =
    QStringLiteral("This appraisal is set to not allow deleting of objects.  Check with your administrator.");
inline const QString kInEdit = QStringLiteral("Object is being edited by another user try later....");

// One appraiser's work on the objects of the open appraisal. The object table's
// current record is the current object.
class ObjectEditor {
public:
    enum class State { Browse, Adding, Editing };
    struct Context {
        appraisals::OpenAppraisal &open;
        platform::Ui &ui;
        const platform::Clock &clock;
        bool multi = false;
        QString appraiser;  // the signed-in appraiser, recorded on new objects
    };
    explicit ObjectEditor(Context c);

    State state() const { return state_; }
    xbase::Table &table() const;
    appraisals::OpenAppraisal &open() const { return c_.open; }
    platform::Ui &ui() const { return c_.ui; }
    bool multi() const { return c_.multi; }
    // Own numbering: objects are known by their own ID, else by their number.
    bool ownNumbering() const;
    // How the current object is named in messages: its own ID or its number.
    QString currentName();
    bool empty();
    qint64 currentSerial();

    // Each returns false when refused (the message was shown) and nothing changed.
    // A bare add (the fast-entry grid) starts the object with quantity 0 and
    // nothing carried forward or calculated.
    xbase::Result<bool> add(bool bare = false);
    xbase::Result<bool> edit();
    xbase::Status save();
    // Asks the confirmation; false when declined or refused.
    xbase::Result<bool> remove();

    // Navigation (browse state); at either end the notice of the Part.
    xbase::Status first();
    xbase::Status previous();
    xbase::Status next();
    xbase::Status last();
    xbase::Result<bool> goSerial(qint64 serialno);

    // The Lock boxes: the current object's value is kept and given to every new
    // object. Moving, editing, deleting and filtering release them.
    void setLock(Level l, bool on);
    bool locked(Level l) const { return locks_[int(l)].has_value(); }
    void releaseLocks();

    // Own identifier left with a new value: comparables and set lines follow.
    xbase::Status ownIdChanged(const QString &before, const QString &after);
    // Sort key left: the comparables take it.
    xbase::Status sortKeyChanged(const QString &sortKey);

    // The change log, when the company asks for it.
    xbase::Status audit(const QString &action);

private:
    bool mayChange() const;
    QString appId() const;
    Context c_;
    State state_ = State::Browse;
    std::optional<QString> locks_[3];
};

// Deletes an object with what hangs on it: its pictures lose their link (the
// picture records and files stay), its set lines and comparables go, the object
// is marked deleted, and the record pointer moves to a neighbour.
xbase::Status deleteObject(appraisals::OpenAppraisal &open, std::uint32_t recno);

// Index copies: the first 200 characters of each long text, for the ordering
// tags; only the copies that differ are written. fields: the long texts whose
// copies to bring up to date (all when empty).
xbase::Status refreshIndexCopies(xbase::Table &object, const std::vector<std::string> &fields = {});

}  // namespace objects
