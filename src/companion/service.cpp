/*
 * Answers the phone's JSON API from the open appraisal. handle() picks a handler by path and
 * method; the reading ones walk the shared object table directly, while the writing ones go
 * through objects::ObjectEditor with a ScriptedUi, whose recorded messages become the reason in
 * the reply. A write checks what was sent, then whether the desktop is busy, then takes the
 * record, stores, saves, and reports the serial number through the changed hook. Handlers move the
 * table's current record freely, because handle() puts it back when the request ends.
 */
#include "companion/service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <variant>

#include "appraisals/open.h"
#include "images/images.h"
#include "images/pictures.h"
#include "objects/assignments.h"
#include "objects/fields.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/record.h"
#include "xbase/table.h"

namespace companion {

using xbase::Table;

namespace {

// What the phone fills on site, in the order its form shows them; any other
// field the Objects page edits may be given through the API as well.
struct SiteField {
    const char *field;
    const char *label;  // its caption in the appraisal's labels record ("" for none)
    const char *name;   // the caption when the appraisal has none
    const char *kind;   // text (one line), long (memo), number, choice
};
// Both the form description in appraisal() and the values in show() are built from this table, so
// a row added here appears in both. The three choice fields and quantity are also picked out by
// name there, so renaming one means changing those tests too.
constexpr SiteField kSiteFields[] = {
    {"idxentry", "", "Name", "text"},
    {"chapter", "chap", "Chapter", "choice"},
    {"category", "cat", "Category", "choice"},
    {"subcat", "scat", "Subcategory", "choice"},
    {"type", "type", "Type", "long"},
    {"material", "material", "Material", "long"},
    {"maker", "maker", "Maker", "long"},
    {"date", "date", "Date", "long"},
    {"measure", "measure", "Measurements", "long"},
    {"condition", "condition", "Condition", "long"},
    {"quantity", "", "Quantity", "number"},
    {"descriptio", "desc", "Description", "long"},
    {"inscript", "inscript", "Inscription", "long"},
    {"provenance", "provenance", "Provenance", "long"},
};

// Error numbers the phone is told beside the HTTP status.
constexpr int kBadRequest = 11;

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Reply ok(const QJsonObject &o, int status = 200)
{
    return {status, "application/json", json(o)};
}

// For failures of the table or the editor: always status 500, whatever the code. A value the
// object code rejects goes through refused() instead, which derives the status from the code.
Reply engineError(const xbase::Error &e)
{
    return Service::error(500, int(e.code), QString::fromStdString(e.text()));
}

// Back to the object the desktop was on, whatever a request visited.
class KeepCurrent {
public:
    // At end of file there is no record to come back to; 0 stands for that, and the destructor
    // then goes to the top.
    explicit KeepCurrent(Table &t) : t_(t), recno_(t.eof() ? 0 : t.recno()) {}
    ~KeepCurrent()
    {
        if (recno_)
            (void)t_.go(recno_);
        else
            (void)t_.goTop();
    }

private:
    Table &t_;
    std::uint32_t recno_;
};

// A field that cannot be read gives an empty text, so callers cannot tell it from a blank one.
QString text(Table &t, const char *field)
{
    return store::RecordReader(t).text(field).value_or({});
}

// The last message the object code showed: the phone shows it as the reason.
QString lastMessage(const platform::ScriptedUi &ui, const QString &fallback)
{
    // Searched from the newest event back, so when several messages were shown the last one wins;
    // other kinds of event are passed over.
    for (auto it = ui.events().rbegin(); it != ui.events().rend(); ++it)
        if (it->kind == platform::ScriptedUi::Event::Kind::Message) return it->text;
    return fallback;
}

// Slot 3 reads the field image3. Trimming makes a field of blanks count as an empty slot.
QString picturePath(Table &t, int slot)
{
    return text(t, ("image" + std::to_string(slot)).c_str()).trimmed();
}

QString pictureUrl(qint64 serial, int slot)
{
    return QStringLiteral("/api/objects/%1/pictures/%2").arg(serial).arg(slot);
}

// Finds the lowest free slot: with pictures in 1 and 3 it sets slot to 2 and returns false. When
// all six are taken, slot is left as it was.
bool picturesFull(Table &t, int &slot)
{
    for (int s = 1; s <= 6; ++s)
        if (picturePath(t, s).isEmpty()) {
            slot = s;
            return false;
        }
    return true;
}

// The object's number as the appraisal shows it: its own ID, or its number.
QString numberOf(Table &t, bool own)
{
    // An object whose id cannot be read is shown as number 0.
    return own ? text(t, "id_own").trimmed()
               : QString::number(store::RecordReader(t).integer("id").value_or(0));
}

// The object with this serial number made current; false when there is none.
bool goSerial(Table &t, qint64 serial)
{
    // The first match is used, and a record that cannot be reached counts as not found. Callers
    // may read the table's fields only after this returned true.
    const auto found = store::recordsWith(t, "serialno", serial);
    return !found.empty() && t.go(found.front());
}

Reply notFound()
{
    return Service::error(404, int(xbase::Err::EndOfFile), QStringLiteral("Object not found"));
}

int statusOf(const xbase::Error &e)
{
    // 400 tells the phone that the value itself must change, 409 that someone else holds the
    // record or file and the same request may succeed later; everything else is a failure on this
    // side.
    switch (e.code) {
        case xbase::Err::FieldNotFound:
        case xbase::Err::TypeMismatch:
        case xbase::Err::InvalidArgument:
        case xbase::Err::NumericOverflow:
            return 400;
        case xbase::Err::RecordInUse:
        case xbase::Err::FileInUse:
        case xbase::Err::InUseByAnother:
            return 409;
        default:
            return 500;
    }
}

// A value the object code refused, with its number and words.
Reply refused(const xbase::Error &e)
{
    return Service::error(statusOf(e), int(e.code), QString::fromStdString(e.message));
}

// The object editor would not take the object: held by another user (409) or not allowed here (403).
Reply editRefused(const platform::ScriptedUi &ui)
{
    // The message text is what separates the two cases. With no message recorded, the fallback
    // equals kInEdit, so the answer is 409. The error number is RecordInUse either way.
    const QString why = lastMessage(ui, objects::kInEdit);
    return Service::error(why == objects::kInEdit ? 409 : 403, int(xbase::Err::RecordInUse), why);
}

}  // namespace

Service::Service(Context c) : c_(std::move(c)) {}

// Gives the one shape in which errors reach the phone: {"error":{"code":11,"message":"..."}}. The
// server uses it as well for its own refusals, such as a missing token.
Reply Service::error(int status, int code, const QString &message)
{
    return {status, "application/json",
            json(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}})};
}

Reply Service::handle(const Request &r)
{
    // Checked once here for all handlers: they dereference the object table without a test of
    // their own, so they must be reached through handle().
    Table *object = c_.open.table("object");
    if (!object) return error(503, int(xbase::Err::FileNotFound), QStringLiteral("No appraisal is open"));
    // Lives until handle() returns, so the handler's reply is complete before the table moves back
    // to the desktop's record.
    KeepCurrent keep(*object);
    static const QRegularExpression objectPath(QStringLiteral("^/api/objects/(\\d+)$"));
    static const QRegularExpression picturesPath(QStringLiteral("^/api/objects/(\\d+)/pictures$"));
    // Inside handle() this name hides the helper function picturePath(). The pattern admits slots
    // 1 to 6 only, so thumbnail() never gets another; a path ending in /7 falls through to the 404
    // at the end.
    static const QRegularExpression picturePath(QStringLiteral("^/api/objects/(\\d+)/pictures/([1-6])$"));
    const bool get = r.method == "GET", post = r.method == "POST", patch = r.method == "PATCH";
    if (r.path == QLatin1String("/api/appraisal") && get) return appraisal();
    if (r.path == QLatin1String("/api/objects")) {
        if (get) return list(r.query);
        if (post) return add(r.body);
        return error(405, kBadRequest, QStringLiteral("GET or POST"));
    }
    if (auto m = objectPath.match(r.path); m.hasMatch()) {
        if (get) return show(m.captured(1).toLongLong());
        if (patch) return change(m.captured(1).toLongLong(), r.body);
        return error(405, kBadRequest, QStringLiteral("GET or PATCH"));
    }
    if (auto m = picturesPath.match(r.path); m.hasMatch()) {
        if (post) return addPicture(m.captured(1).toLongLong(), r);
        return error(405, kBadRequest, QStringLiteral("POST"));
    }
    if (auto m = picturePath.match(r.path); m.hasMatch() && get)
        return thumbnail(m.captured(1).toLongLong(), m.captured(2).toInt());
    return error(404, kBadRequest, QStringLiteral("No such page: ") + r.path);
}

Reply Service::appraisal()
{
    Table *labels = c_.open.table("labels");
    Table *prefs = c_.open.table("preferences");
    QJsonArray fields;
    for (const SiteField &f : kSiteFields) {
        // Each grouping level has a switch in the preferences, and a level that is off is left out
        // of the form. Other fields get a null pointer here and are always included.
        const char *use = std::string_view(f.field) == "chapter"    ? "use_chap"
                          : std::string_view(f.field) == "category" ? "use_cat"
                          : std::string_view(f.field) == "subcat"   ? "use_sub"
                                                                    : nullptr;
        if (use && !store::firstRecordFlag(prefs, use)) continue;
        // The appraisal's own caption comes first; a blank one, or a field with no label entry,
        // falls back to the built-in name.
        QString caption = *f.label ? store::firstRecordText(labels, f.label).trimmed() : QString();
        if (caption.isEmpty()) caption = QString::fromLatin1(f.name);
        QJsonObject field{{"field", f.field}, {"caption", caption}, {"kind", f.kind}};
        if (std::string_view(f.kind) == "choice") {
            // Anything that is neither chapter nor category is taken for the subcategory, which
            // holds while these three are the only choice fields in kSiteFields. A fourth would
            // need its own branch.
            const objects::Level level = std::string_view(f.field) == "chapter" ? objects::Level::Chapter
                                         : std::string_view(f.field) == "category"
                                             ? objects::Level::Category
                                             : objects::Level::Subcategory;
            field.insert("choices", QJsonArray::fromStringList(objects::groupingChoices(c_.open, level)));
        }
        fields.append(field);
    }
    return ok({{"appraisal", c_.open.global}, {"fields", fields}});
}

Reply Service::list(const QUrlQuery &query)
{
    Table &t = *c_.open.table("object");
    // Without a q parameter this is empty, and every visible object is listed.
    const QString wanted = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    auto records = store::visibleRecords(t);
    if (!records) return engineError(records.error());
    const bool own = store::firstRecordFlag(c_.open.table("preferences"), "use_number");
    struct Row {
        qint64 id;
        QJsonObject json;
    };
    std::vector<Row> rows;
    for (std::uint32_t rec : *records) {
        if (!t.go(rec)) continue;
        store::RecordReader r(t);
        const QString name = text(t, "idxentry").trimmed();
        const QString number = numberOf(t, own);
        const QString category = text(t, "category").trimmed();
        // Type is a long text, so its line breaks are folded into spaces and it is cut to 80
        // characters. The search below sees just this shortened form.
        const QString type = text(t, "type").simplified().left(80);
        // The four texts are joined with spaces before the search, so a phrase may run across
        // them: a name "Vase" with number "12" is found by "vase 12".
        if (!wanted.isEmpty() &&
            !(name + ' ' + number + ' ' + category + ' ' + type).contains(wanted, Qt::CaseInsensitive))
            continue;
        const qint64 serial = store::serialOf(t);
        int pictures = 0;
        for (int s = 1; s <= 6; ++s) pictures += !picturePath(t, s).isEmpty();
        // The "id" sent to the phone is the serial number, by which the other paths find the
        // object. It is not the table's id field, which serves for the order below and may be
        // shown as the number.
        QJsonObject o{{"id", serial}, {"number", number},     {"name", name},
                      {"type", type}, {"category", category}, {"pictures", pictures}};
        if (!picturePath(t, 1).isEmpty()) o.insert("thumbnail", pictureUrl(serial, 1));
        rows.push_back({r.integer("id").value_or(0), o});
    }
    // Ordered by the id field; objects with equal ids, or with none and so 0, keep the order in
    // which they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    QJsonArray out;
    for (const Row &row : rows) out.append(row.json);
    return ok({{"objects", out}});
}

// Also builds the reply of add() and change(), so the phone gets back what the table holds after
// the save rather than what it sent.
Reply Service::show(qint64 serial)
{
    Table &t = *c_.open.table("object");
    if (!goSerial(t, serial)) return notFound();
    store::RecordReader r(t);
    QJsonObject fields;
    for (const SiteField &f : kSiteFields) {
        // The one field sent as a JSON number; the others go out as text, untrimmed.
        if (std::string_view(f.field) == "quantity")
            fields.insert(f.field, double(r.integer("quantity").value_or(0)));
        else
            fields.insert(f.field, text(t, f.field));
    }
    QJsonArray pictures;
    for (int s = 1; s <= 6; ++s)
        if (!picturePath(t, s).isEmpty())
            pictures.append(QJsonObject{{"slot", s}, {"url", pictureUrl(serial, s)}});
    const bool own = store::firstRecordFlag(c_.open.table("preferences"), "use_number");
    return ok({{"id", serial}, {"number", numberOf(t, own)}, {"fields", fields}, {"pictures", pictures}});
}

namespace {

// The body's fields as the object code takes them; a value that is not text,
// a number or a yes/no is refused.
xbase::Result<std::vector<objects::FieldValue>> fieldValues(const QByteArray &body)
{
    // An empty body is a parse error too, and is refused like any other that is not an object.
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject())
        return xbase::Error{xbase::Err::InvalidArgument,
                            "The body is not a JSON object of fields and values"};
    std::vector<objects::FieldValue> out;
    const QJsonObject o = doc.object();
    // The phone may send JSON types, but the object code takes text. Fifteen significant digits
    // keep decimals as they were typed: 0.1 stays "0.1", where 17 digits would give
    // 0.10000000000000001. A null passes as an empty value, so the field is still handed on rather
    // than skipped.
    for (auto it = o.begin(); it != o.end(); ++it) {
        QString value;
        if (it->isString())
            value = it->toString();
        else if (it->isDouble())
            value = QString::number(it->toDouble(), 'g', 15);
        else if (it->isBool())
            value = it->toBool() ? QStringLiteral("yes") : QStringLiteral("no");
        else if (!it->isNull())
            return xbase::Error{xbase::Err::TypeMismatch,
                                it.key().toStdString() + ": a text, a number or yes/no"};
        // Keys are lowered to match the table's field names as written in kSiteFields, so
        // "Material" and "material" name the same field.
        out.push_back({it.key().toLower().toStdString(), value});
    }
    return out;
}

}  // namespace

// The classification in the appraisal's own lists, as the page offers them;
// the phone picks from those lists, so one not in them is refused.
xbase::Status Service::groupings(std::vector<objects::FieldValue> &values, platform::Ui &ui)
{
    auto st = objects::acceptGroupings(c_.open, values, false, ui);
    if (st) return st;
    xbase::Error e = st.error();
    // The message is cut where " (add it" begins, so the phone gets the reason without that
    // closing remark. This relies on the wording used by the object code: if it changes there, the
    // whole message goes through.
    if (const auto cut = e.message.find(" (add it"); cut != std::string::npos) e.message.resize(cut);
    return e;
}

std::optional<Reply> Service::deskWaits() const
{
    // No reply means go ahead. A hook that was not set counts as a desktop that is not busy.
    if (!c_.deskBusy || !c_.deskBusy()) return std::nullopt;
    return error(
        409, int(xbase::Err::RecordInUse),
        QStringLiteral("An object is being edited on the office computer; try again when it is saved."));
}

// No reply means that values is filled; on a refusal it is untouched. The size is tested before
// parsing, so an oversized body is never parsed, and the desktop is asked last, so a faulty body
// gets its own error even while someone is editing. All of this happens before a record is added
// or taken.
std::optional<Reply> Service::takeValues(const QByteArray &body, std::vector<objects::FieldValue> &values)
{
    if (body.size() > kMaxTextBody) return error(413, kBadRequest, QStringLiteral("The texts are too long"));
    auto parsed = fieldValues(body);
    if (!parsed) return error(400, int(parsed.error().code), QString::fromStdString(parsed.error().message));
    if (auto st = objects::checkFieldValues(*c_.open.table("object"), *parsed); !st)
        return refused(st.error());
    if (auto wait = deskWaits()) return wait;
    values = std::move(*parsed);
    return std::nullopt;
}

Reply Service::add(const QByteArray &body)
{
    std::vector<objects::FieldValue> values;
    if (auto no = takeValues(body, values)) return *no;
    Table &t = *c_.open.table("object");
    platform::ScriptedUi ui;
    objects::ObjectEditor editor({c_.open, ui, c_.clock, c_.multi, c_.appraiser});
    // Two kinds of refusal are kept apart: an error is a failure of the engine (500), while false
    // means the editor declined, with its reason among the messages in ui (403).
    auto taken = editor.add();
    if (!taken) return engineError(taken.error());
    if (!*taken)
        return error(403, kBadRequest, lastMessage(ui, QStringLiteral("The object cannot be added")));
    // The groupings are checked before anything from the body is written; the second step runs
    // only if the first one succeeded.
    xbase::Status st = groupings(values, ui);
    if (st) st = objects::writeFieldValues(t, values);
    if (!st) {
        // Nothing of a refused add stays.
        (void)objects::deleteObject(c_.open, t.recno());
        return refused(st.error());
    }
    if (auto saved = editor.save(); !saved) return engineError(saved.error());
    const qint64 serial = store::serialOf(t);
    if (c_.changed) c_.changed(serial);
    // show() looks the object up again by its serial number, so it does not matter where the
    // changed hook left the table. It answers 200, which becomes 201 because an object was
    // created.
    Reply shown = show(serial);
    shown.status = 201;
    return shown;
}

Reply Service::change(qint64 serial, const QByteArray &body)
{
    std::vector<objects::FieldValue> values;
    if (auto no = takeValues(body, values)) return *no;
    Table &t = *c_.open.table("object");
    platform::ScriptedUi ui;
    objects::ObjectEditor editor({c_.open, ui, c_.clock, c_.multi, c_.appraiser});
    // The object is found before it is taken for editing, so an unknown serial number gives 404
    // and locks nothing.
    auto found = editor.goSerial(serial);
    if (!found) return engineError(found.error());
    if (!*found) return notFound();
    auto taken = editor.edit();
    if (!taken) return engineError(taken.error());
    if (!*taken) return editRefused(ui);
    xbase::Status st = groupings(values, ui);
    if (st) st = objects::writeFieldValues(t, values);
    // edit() has taken the record by now. Without the unlock it would stay held after the refusal,
    // and the next attempt to edit it would meet the lock.
    if (!st) {
        (void)t.unlockRecord(t.recno());
        return refused(st.error());
    }
    if (auto saved = editor.save(); !saved) return engineError(saved.error());
    if (c_.changed) c_.changed(serial);
    return show(serial);
}

// Keeps a sliding minute for each client address. With uploads at 0 s and 30 s, one at 61 s drops
// the first and still counts the second. Reaching the limit exactly is allowed, and a refused
// upload is not entered, so repeated tries do not lengthen the wait.
bool Service::overBudget(const QString &client, qint64 bytes)
{
    auto &window = uploads_[client];
    const QDateTime now = c_.clock.now();
    while (!window.empty() && window.front().first.secsTo(now) >= 60) window.pop_front();
    // The new picture is counted before it is accepted, so one that would carry the sum over the
    // limit is refused as a whole.
    qint64 sum = bytes;
    for (const auto &[when, n] : window) sum += n;
    if (sum > kMaxBytesPerMinute) return true;
    window.emplace_back(now, bytes);
    return false;
}

// What a phone sends as a picture: its kind by its content, its size, the
// phone's share of the minute. The format read from the bytes, or the refusal.
std::variant<QByteArray, Reply> Service::pictureFormat(const Request &r)
{
    // The cheap tests on header and size come before the content is looked at.
    if (!r.contentType.toLower().startsWith("image/"))
        return error(415, kBadRequest,
                     QStringLiteral("Send the picture's bytes with its Content-Type (image/jpeg ...)"));
    if (r.body.size() > kMaxPictureBytes)
        return error(
            413, kBadRequest,
            QStringLiteral("The picture is larger than %1 MB").arg(kMaxPictureBytes / (1024 * 1024)));
    if (r.body.isEmpty()) return error(400, kBadRequest, QStringLiteral("The picture is empty"));
    // What the bytes are, whatever they are called.
    QBuffer buffer;
    buffer.setData(r.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read from the leading bytes, so a PNG sent as image/jpeg is stored as a PNG. Asking for the
    // size as well makes sure the header gives dimensions, without decoding the pixels.
    const QByteArray format = reader.format();
    static const QList<QByteArray> kTaken = {"jpeg", "png", "webp", "gif", "tiff", "bmp"};
    if (!kTaken.contains(format) || !reader.size().isValid())
        return error(415, kBadRequest,
                     QStringLiteral("This is not a picture (JPEG, PNG, WebP, GIF, TIFF or BMP)"));
    // Comes last because it enters the bytes in the client's minute: a file refused above uses up
    // none of its share.
    if (overBudget(r.client, r.body.size()))
        return error(429, kBadRequest,
                     QStringLiteral("Too many pictures at once: wait a minute and send again"));
    return format;
}

// The picture into the appraisal's picture folder, named after the object and
// the time, then through the picture size rule as one chosen on the desktop
// (an oversized one kept as a reduced copy, its original in the originals
// folder). The path to store, or the refusal; nothing is left of a refused one.
std::variant<QString, Reply> Service::storePicture(qint64 serial, int slot, const QByteArray &format,
                                                   const QByteArray &bytes, platform::ScriptedUi &ui)
{
    const images::PictureHome home = images::pictureHome(c_.open);
    if (home.folder.trimmed().isEmpty() || !QDir().mkpath(home.folder))
        return error(500, int(xbase::Err::WriteFailed),
                     QStringLiteral("The appraisal has no picture folder"));
    // The format name serves as the extension except for JPEG, which gets the usual jpg.
    const QString ext = format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
    const QString stamp = c_.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString file;
    // The empty name forces the first round, which has no suffix; later rounds count up while the
    // name is taken. For object 12, slot 2: field-12-2-STAMP.jpg, then field-12-2-STAMP-1.jpg. Two
    // pictures within one second therefore get different names.
    for (int n = 0; file.isEmpty() || QFileInfo::exists(file); ++n)
        file = QDir(home.folder)
                   .filePath(QStringLiteral("field-%1-%2-%3%4.%5")
                                 .arg(serial)
                                 .arg(slot)
                                 .arg(stamp, n ? QStringLiteral("-%1").arg(n) : QString(), ext));
    QFile out(file);
    // flush() belongs to the test because QFile buffers: write() can report the full size before
    // the disk has taken the bytes.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() ||
        !out.flush()) {
        out.remove();
        return error(500, int(xbase::Err::WriteFailed), QStringLiteral("The picture cannot be stored"));
    }
    out.close();
    // Given in advance, since nobody sits at a dialog to answer when the size rule asks.
    ui.answer(platform::Answer::Yes);
    const auto stored = images::pictureForAppraisal(c_.open, file, images::objectLimit(c_.open), ui);
    if (!stored) {
        QFile::remove(file);
        return error(415, kBadRequest, lastMessage(ui, QStringLiteral("The picture was not taken")));
    }
    // A reduced copy stands for it; the original went into the originals folder.
    if (*stored != file) QFile::remove(file);
    return *stored;
}

Reply Service::addPicture(qint64 serial, const Request &r)
{
    // The order keeps refusals cheap: the bytes are judged first, then the desktop, the object and
    // a free slot, and only then is the record taken. The file is written after that, so a record
    // held by someone else leaves no picture behind in the folder.
    const auto format = pictureFormat(r);
    if (const Reply *no = std::get_if<Reply>(&format)) return *no;
    if (auto wait = deskWaits()) return *wait;
    platform::ScriptedUi ui;
    objects::ObjectEditor editor({c_.open, ui, c_.clock, c_.multi, c_.appraiser});
    auto found = editor.goSerial(serial);
    if (!found) return engineError(found.error());
    if (!*found) return notFound();
    Table &t = editor.table();
    int slot = 0;
    if (picturesFull(t, slot))
        return error(409, kBadRequest, QStringLiteral("The object's six pictures are all taken"));
    auto taken = editor.edit();
    if (!taken) return engineError(taken.error());
    if (!*taken) return editRefused(ui);
    const auto stored = storePicture(serial, slot, std::get<QByteArray>(format), r.body, ui);
    // As in change(), a refusal after edit() has to give the record back.
    if (const Reply *no = std::get_if<Reply>(&stored)) {
        (void)t.unlockRecord(t.recno());
        return *no;
    }
    if (auto set = images::setObjectImage(t, slot, std::get<QString>(stored)); !set) {
        (void)t.unlockRecord(t.recno());
        return engineError(set.error());
    }
    if (auto saved = editor.save(); !saved) return engineError(saved.error());
    if (c_.changed) c_.changed(serial);
    return ok({{"slot", slot}, {"url", pictureUrl(serial, slot)}}, 201);
}

// Expects a slot from 1 to 6, as the path pattern in handle() ensures. Both picture errors are
// 404, but their numbers differ: EndOfFile for an empty slot, FileNotFound when the slot names a
// file that gives no image.
Reply Service::thumbnail(qint64 serial, int slot)
{
    Table &t = *c_.open.table("object");
    if (!goSerial(t, serial)) return notFound();
    const QString path = picturePath(t, slot);
    if (path.isEmpty()) return error(404, int(xbase::Err::EndOfFile), QStringLiteral("No picture there"));
    const QImage img = images::thumbnails().get(path, QSize(480, 480));  // kept while the file is unchanged
    if (img.isNull())
        return error(404, int(xbase::Err::FileNotFound), QStringLiteral("The picture's file is missing"));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // Encoded as JPEG whatever the stored format is, so the content type below is fixed.
    img.save(&b, "JPEG", 82);
    return {200, "image/jpeg", bytes};
}

}  // namespace companion
