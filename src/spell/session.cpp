/*
 * Takes a text through the checker suspect by suspect, acts on the answers of a Prompt, and stores
 * the result in a file or a table field. checkText() is the loop; checkFile() and checkField()
 * fetch its text and write back when the outcome is completed, accepted and changed. The functions
 * for whole objects pick records and fields and pass one CheckRun along, so ignored words and
 * corrections carry over between fields. A false from checkField() makes them stop, but fields
 * written before that stay written. The prompt runs while tables are open, so record positions are
 * set again around it.
 */
#include "spell/session.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>

#include "appraisals/open.h"
#include "spell/dictionary.h"
#include "store/codepage.h"
#include "store/record.h"
#include "xbase/table.h"

namespace spell {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using xbase::Table;

// Corrections are made through the checker, and text keeps the original for an outcome that drops
// them. run may be null; callers pass one to share a check's state between texts. With stopAtEnd
// the end is announced and changes have to be confirmed; without it they go back to the caller
// unasked.
Outcome checkText(Dictionary &d, const QString &text, Prompt &prompt, platform::Ui &ui, bool stopAtEnd,
                  bool forFile, CheckRun *run)
{
    Checker checker(d, text, forFile, run);
    Outcome out;
    bool quit = false;
    while (auto s = checker.next()) {
        // Suggestions are looked up just for unknown words that come without a proposal. This is
        // done outside the inner loop, so asking again about the same suspect doesn't repeat the
        // search.
        const bool look = s->kind == Kind::NotInDictionary && s->proposal.isEmpty();
        const QStringList suggestions = look ? suggest(d, s->word, s->sentenceInitial) : QStringList();
        bool again = true;
        // Goes round again when the user takes back a Cancel: the checker hasn't moved on, so the
        // same suspect is shown once more.
        while (again) {
            again = false;
            const Decision dec = prompt.ask(checker, *s, suggestions);
            // Applied before the action, so the tick counts with whichever button was pressed. An
            // unset value leaves the run as it was.
            if (dec.detectRepeated) checker.run().detectRepeated = *dec.detectRepeated;
            switch (dec.action) {
                case Decision::Action::Replace:
                    if (s->kind == Kind::Repeated)
                        checker.removeRepeated(*s);
                    else
                        checker.replace(*s, dec.replacement, dec.fromSuggestion);
                    break;
                case Decision::Action::IgnoreOnce:
                    break;
                case Decision::Action::IgnoreAll:
                    // A full list is reported, and the check still goes on to the next suspect.
                    if (!checker.ignoreAll(s->word))
                        ui.message({QStringLiteral("Cannot store any more ignored words. You will be asked "
                                                   "about each suspect word."),
                                    QStringLiteral("Curavel Spell Checker"), Icon::Information, Buttons::Ok,
                                    0, 0});
                    break;
                case Decision::Action::Add: {
                    // The text isn't altered, and the check moves on whether or not the word could
                    // be stored; the user is told when it wasn't.
                    auto added = d.add(s->word);
                    if (!added)
                        ui.failure(added.error(), QStringLiteral("Curavel Spell Checker"));
                    else if (*added == Dictionary::Added::AlreadyThere)
                        ui.message({QStringLiteral("Word is already in the dictionary!"),
                                    QStringLiteral("Curavel Spell Checker"), Icon::Information, Buttons::Ok,
                                    0, 0});
                    else if (*added == Dictionary::Added::Locked)
                        ui.message(
                            {QStringLiteral("Unable to lock the dictionary file needed to add this word!"),
                             QStringLiteral("Curavel Spell Checker"), Icon::Exclamation, Buttons::Ok, 0, 0});
                    break;
                }
                case Decision::Action::Cancel:
                    // Without changes there is nothing to lose, so Cancel then ends the check with
                    // no question.
                    if (checker.changed() &&
                        !ui.ask(
                            QStringLiteral(
                                "Are you sure you want to exit without saving any of the changes you made?"),
                            QStringLiteral("Are You Sure?"), 1)) {
                        again = true;
                        // Leaves the switch, not the loop; the flag set above then brings the
                        // prompt back.
                        break;
                    }
                    out.completed = false;
                    out.accepted = false;
                    // Hands back the original, dropping the corrections made so far.
                    out.text = text;
                    // A break in here ends just the switch, so the flag carries the wish to stop
                    // out to the loop over the suspects.
                    quit = true;
                    break;
                // Returns past the closing question below, as the button itself already says that
                // the changes are to be saved.
                case Decision::Action::ExitSave:
                    out.changed = checker.changed();
                    out.suspects = checker.suspectCount();
                    out.text = checker.text();
                    return out;
            }
        }
        if (quit) break;
    }
    out.suspects = checker.suspectCount();
    if (quit) {
        if (stopAtEnd) ui.notice(checker.endText(true), 1.5);
        return out;
    }
    out.changed = checker.changed();
    out.text = checker.text();
    // Saying no clears accepted and restores the original text but leaves completed alone: the
    // check was done, and callers don't treat it as a quit. changed stays set, which is why
    // callers test accepted as well.
    if (stopAtEnd) {
        if (out.changed) {
            if (ui.message({checker.endText(false) +
                                QStringLiteral("\n\nDo you want to save the spelling changes you made?"),
                            QStringLiteral("Save Changes?"), Icon::Question, Buttons::YesNo, 0, 0}) !=
                Answer::Yes) {
                out.accepted = false;
                out.text = text;
            }
        } else {
            ui.notice(checker.endText(false), 1.5);
        }
    }
    return out;
}

namespace {

// UTF-8 when the bytes read as UTF-8 (and are not plain ASCII), else Windows-1252.
bool looksUtf8(const QByteArray &bytes)
{
    // Looks for a byte with its top bit set. Plain ASCII answers false, so such a file is also
    // written back through the store's code page, even if a correction brought in an accent.
    bool high = false;
    for (char c : bytes) high = high || (static_cast<unsigned char>(c) & 0x80);
    if (!high) return false;
    // An accented letter in Windows-1252 is one high byte, which followed by an ordinary letter is
    // no valid UTF-8: E9 before a space fails, while the pair C3 A9 decodes.
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);  // decoded here: the result converts lazily
    return !decode.hasError();
}

}  // namespace

// Returns the decoded text, or an error whose message is ready to be shown. It refuses files that
// can't be opened, that hold fewer than two bytes, or that have a line over 255 characters.
xbase::Result<QString> readCheckableFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Looked up after the open has failed, to tell a missing file from one that can't be read.
        const bool missing = !QFileInfo::exists(path);
        const QString why = missing ? QStringLiteral(" it was not found!")
                            : f.error() == QFileDevice::PermissionsError
                                ? QStringLiteral(" access to this file was denied.")
                                : QStringLiteral(" of an undiagnosed error.");
        return xbase::Error{
            missing ? xbase::Err::FileNotFound : xbase::Err::AccessDenied,
            (QStringLiteral("Cannot open the file named ") + path + QStringLiteral(" because") + why)
                .toStdString()};
    }
    const QByteArray bytes = f.readAll();
    // Counts bytes before decoding, so an empty file stops here too.
    if (bytes.size() < 2)
        return xbase::Error{xbase::Err::InvalidArgument, (QStringLiteral("The file named ") + path +
                                                          QStringLiteral(" only contains one character!"))
                                                             .toStdString()};
    const QString text =
        looksUtf8(bytes) ? QString::fromUtf8(bytes)
                         : store::decodeText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Measures decoded characters and leaves out the carriage return of a CR LF ending: 255
    // letters plus CR count as 255 and pass, 256 letters are refused.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.size() - (line.endsWith(QLatin1Char('\r')) ? 1 : 0) > 255)
            return xbase::Error{xbase::Err::InvalidArgument,
                                "Text file can't be checked since it has lines longer than 255 characters!"};
    return text;
}

// True when the check was completed, even if nothing changed or the user declined to save; false
// when it was cancelled or the file couldn't be read or written.
bool checkFile(Dictionary &d, const QString &path, Prompt &prompt, platform::Ui &ui)
{
    auto text = readCheckableFile(path);
    if (!text) {
        ui.message(
            {QString::fromStdString(text.error().message), kCannotOpenFile, Icon::Stop, Buttons::Ok, 0, 0});
        return false;
    }
    QFile f(path);
    // readCheckableFile() returns text without saying how it was encoded, so the bytes are
    // examined again before the check. The answer decides the encoding the corrected text is
    // written in.
    const bool utf8 = f.open(QIODevice::ReadOnly) && looksUtf8(f.readAll());
    f.close();
    const Outcome o = checkText(d, *text, prompt, ui, true, true);
    if (o.completed && o.accepted && o.changed) {
        // Written whole to a temporary file, then put in place.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return false;
        if (utf8) {
            out.write(o.text.toUtf8());
        } else {
            const std::string enc = store::encodeText(o.text);
            out.write(enc.data(), qint64(enc.size()));
        }
        // The file at path keeps its old content until this succeeds. Errors from the writes above
        // surface here too, so they aren't tested one by one.
        if (!out.commit()) {
            ui.message({QStringLiteral("The corrected file could not be written: ") + path, kCannotOpenFile,
                        Icon::Stop, Buttons::Ok, 0, 0});
            return false;
        }
    }
    return o.completed;
}

// One pass turns each pair of blanks into one, so longer runs need several: five blanks become
// three, then two, then one. checkField() applies it to the whole text it saves, so runs the user
// never touched shrink as well.
QString collapseBlanks(QString text)
{
    while (text.contains(QLatin1String("  "))) text.replace(QLatin1String("  "), QLatin1String(" "));
    return text;
}

// Checks one field of the current record and saves it if changed. A field that can't be checked
// (no record, no such field, wrong type, too short) returns true so that loops over fields go on;
// false means the user cancelled. quietRefusals suppresses the messages about refused fields.
bool checkField(Table &table, const char *field, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                bool stopAtEnd, bool quietRefusals, CheckRun *run)
{
    if (table.eof()) return true;
    const int index = table.fieldIndex(field);
    if (index < 0) return true;
    const char type = char(table.field(index).spec.type);
    // C, M and V are the character, memo and varchar types of xBase tables.
    if (type != 'C' && type != 'M' && type != 'V') {
        if (!quietRefusals)
            ui.message({QStringLiteral("Can only check memo and character fields"),
                        QStringLiteral("Cannot Spell Check"), Icon::Stop, Buttons::Ok, 0, 0});
        return true;
    }
    // A failed read counts as empty. Trimming takes off the padding of fixed-width fields, and the
    // outer blanks are not put back on saving.
    const QString text = store::RecordReader(table).text(field).value_or({}).trimmed();
    if (text.isEmpty()) {
        if (!quietRefusals)
            ui.message({QStringLiteral("Field is empty!\nYou cannot check this field because it is empty."),
                        QStringLiteral("Cannot Spell Check"), Icon::Information, Buttons::Ok, 0, 0});
        return true;
    }
    if (text.size() < 2) {
        if (!quietRefusals)
            ui.message({QStringLiteral("Field must contain more than one character"),
                        QStringLiteral("Cannot Spell Check"), Icon::Information, Buttons::Ok, 0, 0});
        return true;
    }
    // Remembered because the prompt runs an event loop in which the table may be moved; the write
    // below must hit the record the text came from.
    const std::uint32_t recno = table.recno();
    const Outcome o = checkText(d, text, prompt, ui, stopAtEnd, false, run);
    if (o.completed && o.accepted && o.changed) {
        (void)table.go(recno);
        // A lock that was already held belongs to the caller: it is used for the write and left in
        // place afterwards. Otherwise the record is locked just for this write.
        const bool mine = table.isRecordLocked(recno);
        table.setLockRetries(30);
        if (!mine && !table.lockRecord(recno)) {
            ui.message(
                {QStringLiteral(
                     "The spelling corrections could not be saved: another user is editing this record."),
                 QStringLiteral("Cannot Spell Check"), Icon::Exclamation, Buttons::Ok, 0, 0});
            // Nothing is written, but a refused lock isn't a quit, so the caller carries on with
            // its next field.
            return o.completed;
        }
        // Set into the field directly; the clipboard is never used.
        const xbase::Status st = store::RecordWriter(table).text(field, collapseBlanks(o.text)).replace();
        // Released before the result is looked at, so a failed write doesn't leave the record
        // locked.
        if (!mine) (void)table.unlockRecord(recno);
        if (!st) ui.failure(st.error(), QStringLiteral("Cannot Spell Check"));
    }
    return o.completed;
}

namespace {

std::vector<std::uint32_t> allRows(Table &t)
{
    // The record numbers are collected before the loops start, so moving the table during the
    // check doesn't upset them. A failure gives an empty list, the same as a table without
    // records.
    return store::visibleRecords(t).value_or({});
}

}  // namespace

// Checks the current object: its text fields in a fixed order, the image captions, its set lines
// and its comparables, then records the time in last_spell. A quit returns before that stamp,
// though corrections already saved remain. The object table must be open, as its pointer is
// dereferenced at once.
bool checkObject(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                 const platform::Clock &clock, const QString &appraiser)
{
    Table &object = *open.table("object");
    if (object.eof()) return true;
    const std::uint32_t recno = object.recno();
    Table *labels = open.table("labels");
    const bool haveLabels = store::onFirstRecord(labels);
    // Each row holds the object's field, the labels field with the user's name for it, and a
    // fallback name. The fallback carries its own trailing blank; a label gets one added, so both
    // read like Now Checking Date Field.
    static const char *const kOrder[][3] = {{"condition", "condition", "Condition "},
                                            {"date", "date", "Date "},
                                            {"descriptio", "desc", "Description "},
                                            {"features", "features", "Features "},
                                            {"inscript", "inscript", "Inscription "},
                                            {"maker", "maker", "Maker "},
                                            {"material", "material", "Material "},
                                            {"measure", "measure", "Measurement "},
                                            {"origin", "origin", "Origin "},
                                            {"provenance", "provenance", "Provenance "},
                                            {"subject", "subject", "Subject "},
                                            {"title", "title", "Title "},
                                            {"type", "type", "Type "},
                                            {"flex1", "flex1", "Flex 1 "},
                                            {"flex2", "flex2", "Flex 2 "},
                                            {"flex3", "flex3", "Flex 3 "},
                                            {"flex4", "flex4", "Flex 4 "},
                                            {"flex5", "flex5", "Flex 5 "},
                                            {"flex6", "flex6", "Flex 6 "},
                                            {"flex7", "flex7", "Flex 7 "},
                                            {"flex8", "flex8", "Flex 8 "}};
    auto nonEmpty = [&](const char *f) {
        (void)object.go(recno);
        // Reads after returning to the object's record, so the checkField() that follows starts
        // from there too. Empty fields are passed over silently this way, while a field of one
        // character still gets its message.
        return !store::RecordReader(object).text(f).value_or({}).trimmed().isEmpty();
    };
    // Where the check has got to is shown without holding it up; each field's
    // own end is not announced, the whole object's is. What is ignored or
    // corrected holds for the whole object.
    CheckRun run;
    for (const auto &f : kOrder) {
        const QString label =
            haveLabels ? store::RecordReader(*labels).text(f[1]).value_or({}).trimmed() : QString();
        ui.status(QStringLiteral("Now Checking ") +
                  (label.isEmpty() ? QString::fromLatin1(f[2]) : label + QLatin1Char(' ')) +
                  QStringLiteral("Field"));
        if (nonEmpty(f[0]) && !checkField(object, f[0], d, prompt, ui, false, false, &run)) return false;
    }
    for (int i = 1; i <= 6; ++i) {
        ui.status(QStringLiteral("Now Checking Caption Image %1 Field").arg(i));
        // Gives image1c to image6c, the caption fields.
        const std::string f = "image" + std::to_string(i) + "c";
        if (nonEmpty(f.c_str()) && !checkField(object, f.c_str(), d, prompt, ui, false, false, &run))
            return false;
    }
    (void)object.go(recno);
    // Set lines and comparables carry this number in serialno, which ties them to the object.
    const qint64 serial = store::serialOf(object);
    ui.status(appraiser + QStringLiteral(", Next we will be checking the set details"));
    if (!checkSetLines(open, d, prompt, ui, &run)) return false;
    ui.status(appraiser + QStringLiteral(", Next we will be checking the comparables"));
    if (Table *comps = open.table("comparable"))
        for (std::uint32_t r : store::recordsWith(*comps, "serialno", serial))
            for (const char *f : {"name", "desc", "valuetype"}) {
                (void)comps->go(r);
                if (!checkField(*comps, f, d, prompt, ui, false, true, &run)) return false;
            }
    // The run has counted the suspects of the fields, the set lines and the comparables together,
    // which is why it is passed to each check.
    if (run.suspects == 0) ui.status(QStringLiteral("No suspect words were found."));
    (void)object.go(recno);
    (void)store::RecordWriter(object).dateTime("last_spell", clock.now()).replace();
    ui.message({QStringLiteral("Spell Check Finished"), QStringLiteral("Spell Check Complete"),
                Icon::Information, Buttons::Ok, 0, 0});
    return true;
}

// Checks the desc of the set lines that belong to the current object, on its own or as a step of
// checkObject(). Without an object or a set table there is nothing to do, and that counts as
// success.
bool checkSetLines(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                   CheckRun *run)
{
    Table *object = open.table("object");
    Table *sets = open.table("objectset");
    if (!object || object->eof() || !sets) return true;
    const std::uint32_t recno = object->recno();
    CheckRun own;
    // Called without a run, the lines still share one among themselves, so a word ignored in one
    // line carries over to the next.
    if (!run) run = &own;
    for (std::uint32_t r : store::recordsWith(*sets, "serialno", store::serialOf(*object))) {
        (void)sets->go(r);
        if (!checkField(*sets, "desc", d, prompt, ui, false, true, run)) return false;
    }
    (void)object->go(recno);
    return true;
}

// Goes through whole tables, objects first, then set lines, then comparables, as far as parts asks
// for them. Returns false when the user quits, by way of quitAsked or by cancelling a prompt; a
// part without records gives a message and the next one follows.
bool checkAllObjects(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                     const platform::Clock &clock, AllParts parts, const std::function<bool()> &quitAsked)
{
    Table &object = *open.table("object");
    // Decides which number names an object in the notices: the user's own or the id.
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    auto wantsQuit = [&] {
        // An empty function means there is no way to interrupt between fields. A request has to be
        // confirmed, and a no lets the check continue.
        if (!quitAsked || !quitAsked()) return false;
        return ui.ask(QStringLiteral("Do you want to quit spell checking now?"), QStringLiteral("Quit Now?"));
    };
    auto quit = [&] {
        ui.notice(QStringLiteral("Quit spell checking!"), 1.5);
        return false;
    };
    // Keys, links, paths and the index copies of the long texts are never checked.
    static const QStringList kSkip = {"image1",    "image2",     "image3",  "image4",   "image5",
                                      "image6",    "image7",     "image8",  "coimage1", "coimage2",
                                      "coimage3",  "guid",       "coded",   "sort_key", "id_own",
                                      "video",     "appraiser",  "wmeas",   "app_id",   "cosource1",
                                      "cosource2", "cappserial", "chapter", "category", "subcat"};
    auto skipped = [](const QString &name) {
        static const QStringList kCopies = {"itype", "imat",   "idate",    "iorigin", "imaker",
                                            "iinsc", "ititle", "isubject", "idesc",   "ifeature",
                                            "iprov", "icond",  "imeas"};
        return kSkip.contains(name) || kCopies.contains(name) || (name.startsWith(QLatin1String("iflex")));
    };
    CheckRun run;  // one check: what is ignored or corrected holds for every object
    if (parts.objects) {
        const auto records = allRows(object);
        if (records.empty()) {
            ui.message({QStringLiteral("No Objects to Spell Check...."),
                        QStringLiteral("No Objects to Spell Check"), Icon::Information, Buttons::Ok, 0, 1});
        } else {
            ui.notice(QStringLiteral("Starting Object Spell Check"), 1);
            for (std::uint32_t r : records) {
                (void)object.go(r);
                store::RecordReader rd(object);
                const QString id = own ? rd.text("id_own").value_or({}).trimmed()
                                       : QString::number(rd.integer("id").value_or(0));
                ui.notice(QStringLiteral("Starting spell check of object ") + id, 0.75);
                // Walks the columns the table really has, unlike the fixed list in checkObject(),
                // so further text fields are included unless they are skipped by name.
                for (int i = 0; i < object.fieldCount(); ++i) {
                    const auto &spec = object.field(i).spec;
                    const QString name = QString::fromStdString(spec.name).toLower();
                    const char type = char(spec.type);
                    // Tested before the quit poll, so columns that won't be checked cost no event
                    // processing.
                    if ((type != 'C' && type != 'M' && type != 'V') || skipped(name)) continue;
                    if (wantsQuit()) return quit();
                    (void)object.go(r);
                    if (!checkField(object, spec.name.c_str(), d, prompt, ui, false, true, &run))
                        return quit();
                }
                // Only an object that was checked records it.
                (void)object.go(r);
                (void)store::RecordWriter(object).dateTime("last_spell", clock.now()).replace();
                ui.notice(QStringLiteral("Finished spell check of object ") + id, 0.75);
            }
            ui.notice(QStringLiteral("Object Spell Check Complete"), 1);
        }
    }
    // Shared by set lines and comparables: goes through the records of t and checks the given
    // fields. It returns false just for a quit; a missing or empty table is reported and returns
    // true, so the next part still runs.
    auto loop = [&](Table *t, const std::vector<const char *> &fields, const QString &what, const char *label,
                    const QString &none, const QString &noneTitle, const QString &startText,
                    const QString &doneText) {
        const auto rows = t ? allRows(*t) : std::vector<std::uint32_t>{};
        if (rows.empty()) {
            ui.message({none, noneTitle, Icon::Information, Buttons::Ok, 0, 1});
            return true;
        }
        ui.notice(startText, 1);
        for (std::uint32_t r : rows) {
            (void)t->go(r);
            store::RecordReader rd(*t);
            // The column with the user's own number may be called own_id or id_own, so the table
            // is asked which one it has.
            const QString id =
                own ? rd.text(t->fieldIndex("own_id") >= 0 ? "own_id" : "id_own").value_or({}).trimmed()
                    : QString::number(rd.integer("id").value_or(0));
            const QString desc = rd.text(label).value_or({}).trimmed();
            // Fills the three places in one step, so a percent sign with a digit inside a
            // description isn't taken for a placeholder, as it could be with chained calls.
            ui.notice(QStringLiteral("Starting spell check of %1 %2 for object %3").arg(what, desc, id),
                      0.75);
            for (const char *f : fields) {
                if (wantsQuit()) return quit();
                (void)t->go(r);
                if (!checkField(*t, f, d, prompt, ui, false, true, &run)) return quit();
            }
            ui.notice(QStringLiteral("Finished spell check of %1 %2 for object %3").arg(what, desc, id),
                      0.75);
        }
        ui.notice(doneText, 1);
        return true;
    };
    // An unticked part is skipped by the short circuit, and a quit in this one keeps the
    // comparables from starting.
    if (parts.sets &&
        !loop(open.table("objectset"), {"desc"}, QStringLiteral("set detail"), "desc",
              QStringLiteral("No Set Details to Spell Check...."), QStringLiteral("No Set Details"),
              QStringLiteral("Starting Set Details Spell Check"),
              QStringLiteral("Set Details Check Complete")))
        return false;
    if (parts.comparables &&
        !loop(open.table("comparable"), {"name", "desc"}, QStringLiteral("comparable"), "name",
              QStringLiteral("No Comparables Spell Check...."), QStringLiteral("No Comparables"),
              QStringLiteral("Starting Comparables Spell Check"),
              QStringLiteral("Comparables Spell Check Complete")))
        return false;
    return true;
}

}  // namespace spell
