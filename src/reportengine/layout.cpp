/*
 * Turns a JSON layout into the Layout structure a report is printed from, and decides which faces
 * its text prints with. loadLayout reads a file and hands the bytes to parseLayout, which fills in
 * the page, fonts, bands, groups, sub-details and variables; the first refusal ends the parse, so
 * a caller gets a whole Layout or an error. Font families go through printedFace, which shares one
 * table of faces with installFontSubstitutes. rewriteFonts works on the JSON itself rather than on
 * a Layout, so keys the parser does not read survive a rewrite.
 */
#include "reportengine/layout.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace reports {

using xbase::Err;
using xbase::Error;
using xbase::Result;

const QStringList &allowedCommands()
{
    // Keep the entries in lower case: bandOf lowers a layout's command before looking it up here,
    // so a mixed-case entry would never match.
    static const QStringList c = {"indexupdate", "cover_toc", "addendum_toc", "groupheaderonexit",
                                  "groupfooteronexit"};
    return c;
}

namespace {

Error refused(const QString &name, const QString &why)
{
    return Error{Err::InvalidArgument,
                 QStringLiteral("The report layout %1 cannot be used: %2").arg(name, why).toStdString()};
}

// Starts from the base and changes just the settings the JSON names, so a font that gives only a
// size keeps the base's face and weight. The layout's own font starts from the default report
// face, an element's from a plain QFont.
QFont fontOf(const QJsonObject &o, const QFont &base)
{
    QFont f = base;
    if (o.contains("family")) {
        const QString face = o.value("family").toString();
        const QString printed = printedFace(face);
        // With both names in the list Qt takes the first one installed, so Arial gives Arial, then
        // Liberation Sans, and the font still names the face the layout asked for. The style hint
        // steers Qt's choice when neither is there.
        f.setFamilies(printed == face ? QStringList{face} : QStringList{face, printed});
        f.setStyleHint(printed == QLatin1String("Liberation Serif")  ? QFont::Serif
                       : printed == QLatin1String("Liberation Mono") ? QFont::Monospace
                                                                     : QFont::SansSerif);
    }
    if (o.contains("size")) f.setPointSizeF(o.value("size").toDouble(10));
    if (o.contains("bold")) f.setBold(o.value("bold").toBool());
    if (o.contains("italic")) f.setItalic(o.value("italic").toBool());
    if (o.contains("underline")) f.setUnderline(o.value("underline").toBool());
    return f;
}

// A missing band, or one that is not an object, comes back with present false and is no error; an
// empty object gives a present band of height 0. Missing numbers read as 0 and missing strings as
// empty, apart from the defaults given below.
Result<Band> bandOf(const QJsonValue &v, const QString &name)
{
    Band b;
    if (!v.isObject()) return b;
    const QJsonObject o = v.toObject();
    b.present = true;
    b.height = o.value("height").toDouble(0);
    b.printWhen = o.value("printWhen").toString();
    for (const QJsonValue &ev : o.value("elements").toArray()) {
        const QJsonObject e = ev.toObject();
        Element el;
        const QString type = e.value("type").toString();
        if (type == QLatin1String("text"))
            el.type = Element::Type::Text;
        else if (type == QLatin1String("field"))
            el.type = Element::Type::Field;
        else if (type == QLatin1String("line"))
            el.type = Element::Type::Line;
        else if (type == QLatin1String("box"))
            el.type = Element::Type::Box;
        else if (type == QLatin1String("picture"))
            el.type = Element::Type::Picture;
        else if (type == QLatin1String("richtext"))
            el.type = Element::Type::RichText;
        else if (type == QLatin1String("call"))
            el.type = Element::Type::Call;
        else
            return refused(name, QStringLiteral("the element type \"%1\" is unknown").arg(type));
        el.rect = QRectF(e.value("x").toDouble(), e.value("y").toDouble(), e.value("width").toDouble(),
                         e.value("height").toDouble());
        el.text = e.value("text").toString();
        el.expression = e.value("expression").toString();
        el.templ = e.value("template").toString();
        el.stretch = e.value("stretch").toBool(false);
        el.printWhen = e.value("printWhen").toString();
        el.lineWidth = e.value("lineWidth").toDouble(0.5);
        const QString align = e.value("align").toString();
        el.align = align == QLatin1String("right")    ? Qt::AlignRight
                   : align == QLatin1String("center") ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
        if (e.contains("font")) el.font = fontOf(e.value("font").toObject(), QFont());
        // The command is compared trimmed and lowered, so " Cover_TOC " is accepted as cover_toc;
        // the refusal quotes it as the layout wrote it.
        if (el.type == Element::Type::Call) {
            el.command = e.value("command").toString().trimmed().toLower();
            // Nothing but the five commands: a layout file cannot make the program do anything else.
            if (!allowedCommands().contains(el.command))
                return refused(name, QStringLiteral("it calls the command \"%1\", which layouts may not call")
                                         .arg(e.value("command").toString()));
        }
        b.elements.push_back(el);
    }
    return b;
}

}  // namespace

// The name is used for messages and kept in the Layout. Apart from the refusals, wrong or missing
// values fall back to defaults instead of failing: an unknown page size becomes Letter, a group
// without a newPage key gets false.
Result<Layout> parseLayout(const QByteArray &json, const QString &name)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (doc.isNull() || !doc.isObject())
        return refused(
            name,
            QStringLiteral("it is not a layout file (%1 at %2)").arg(err.errorString()).arg(err.offset));
    const QJsonObject o = doc.object();
    Layout l;
    l.name = name;
    const QJsonObject page = o.value("page").toObject();
    const QString size = page.value("size").toString(QStringLiteral("Letter"));
    // Letter is 8.5 by 11 inches, so 612 by 792 points. The size name is matched in any case, but
    // the orientation below must be exactly landscape in lower case, which swaps the sides to 792
    // by 612.
    l.pageSize = size.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0      ? QSizeF(595.28, 841.89)
                 : size.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0 ? QSizeF(612, 1008)
                                                                                  : QSizeF(612, 792);
    if (page.value("orientation").toString() == QLatin1String("landscape")) l.pageSize.transpose();
    const QJsonArray m = page.value("margins").toArray();
    // A short list leaves the remaining margins at the struct's 54 and extra entries are ignored:
    // [36, 36] gives 36, 36, 54, 54.
    for (int i = 0; i < 4 && i < m.size(); ++i) l.margins[i] = m[i].toDouble(54);
    QFont base(printedFace(kDefaultReportFace), 10);
    base.setStyleHint(QFont::Serif);
    l.font = fontOf(o.value("font").toObject(), base);
    auto band = [&](const char *key, Band &into) -> xbase::Status {
        auto b = bandOf(o.value(QLatin1String(key)), name);
        if (!b) return b.error();
        into = *b;
        return {};
    };
    XB_TRY(band("title", l.title));
    XB_TRY(band("pageHeader", l.pageHeader));
    XB_TRY(band("pageFooter", l.pageFooter));
    XB_TRY(band("detail", l.detail));
    XB_TRY(band("summary", l.summary));
    for (const QJsonValue &gv : o.value("groups").toArray()) {
        const QJsonObject g = gv.toObject();
        Group group;
        group.expression = g.value("expression").toString();
        group.newPage = g.value("newPage").toBool(false);
        auto h = bandOf(g.value("header"), name);
        if (!h) return h.error();
        auto f = bandOf(g.value("footer"), name);
        if (!f) return f.error();
        group.header = *h;
        group.footer = *f;
        l.groups.push_back(group);
    }
    for (const QJsonValue &sv : o.value("subDetails").toArray()) {
        const QJsonObject so = sv.toObject();
        SubDetail sub;
        sub.alias = so.value("alias").toString().trimmed().toLower();
        sub.key = so.value("key").toString();
        sub.childKey = so.value("childKey").toString(sub.key);
        sub.filter = so.value("filter").toString();
        sub.order = so.value("order").toString();
        // Checked before the bands are parsed, and on the trimmed key, so a key of blanks is
        // refused although the key itself is stored as written.
        if (sub.alias.isEmpty() || sub.key.trimmed().isEmpty())
            return refused(name, QStringLiteral("a sub-detail needs an alias and a key"));
        auto h = bandOf(so.value("header"), name);
        if (!h) return h.error();
        auto d = bandOf(so.value("detail"), name);
        if (!d) return d.error();
        auto f = bandOf(so.value("footer"), name);
        if (!f) return f.error();
        sub.header = *h;
        sub.detail = *d;
        sub.footer = *f;
        l.subDetails.push_back(sub);
    }
    l.titleFirst = o.value("titleFirst").toBool(false);
    // Zero, negative and non-numeric counts become 1.
    l.columns = std::max(1, o.value("columns").toInt(1));
    l.columnWidth = o.value("columnWidth").toDouble(0);
    // Needs the final page size and margins, so it stays after both are read. Portrait Letter with
    // margins of 54 and two columns gives (612 - 54 - 54) / 2 = 252 points, with no gap between
    // the columns.
    if (l.columns > 1 && l.columnWidth <= 0)
        l.columnWidth = (l.pageSize.width() - l.margins[0] - l.margins[2]) / l.columns;
    for (const QJsonValue &vv : o.value("variables").toArray()) {
        const QJsonObject v = vv.toObject();
        l.variables.push_back({v.value("name").toString(), v.value("expression").toString(),
                               v.value("kind").toString() == QLatin1String("count") ? Variable::Kind::Count
                                                                                    : Variable::Kind::Sum,
                               v.value("resetOn").toString()});
    }
    return l;
}

Result<Layout> loadLayout(const std::filesystem::path &folder, const QString &name)
{
    QFile f(QString::fromStdString((folder / (name.toStdString() + ".json")).string()));
    if (!f.open(QIODevice::ReadOnly))
        return Error{Err::FileNotFound, QStringLiteral("The report layout %1 was not found in %2")
                                            .arg(name, QString::fromStdString(folder.string()))
                                            .toStdString()};
    return parseLayout(f.readAll(), name);
}

namespace {

// Returns a copy of the value in which each object under a font key, at any depth, names the face,
// also where it had no family before. Objects without a font key do not gain one.
QJsonValue withFace(const QJsonValue &v, const QString &face)
{
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue &x : v.toArray()) a.append(withFace(x, face));
        return a;
    }
    if (!v.isObject()) return v;
    QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("font") && it.value().isObject()) {
            QJsonObject f = it.value().toObject();
            f.insert(QStringLiteral("family"), face);
            it.value() = f;
        } else {
            it.value() = withFace(it.value(), face);
        }
    }
    return o;
}

}  // namespace

namespace {

// Used both for lookups in printedFace and for Qt's own substitutions. The right-hand names must
// be among those fontOf compares with, or the face gets the sans-serif hint.
const struct {
    const char *face, *printed;
} kFaces[] = {{"Arial", "Liberation Sans"},
              {"Helvetica", "Liberation Sans"},
              {"Calibri", "Liberation Sans"},
              {"Gil Sans MT", "Liberation Sans"},
              {"Gill Sans MT", "Liberation Sans"},
              {"Lucinda Sans", "Liberation Sans"},
              {"Lucida Sans", "Liberation Sans"},
              {"Tw Cen MT", "Liberation Sans"},
              {"Times New Roman", "Liberation Serif"},
              {"Times", "Liberation Serif"},
              {"Century Regular", "Liberation Serif"},
              {"Century", "Liberation Serif"},
              {"Rockwell", "Liberation Serif"},
              {"Old English Text MT Regular", "Liberation Serif"},
              {"Courier New", "Liberation Mono"},
              {"Courier", "Liberation Mono"}};

}  // namespace

void installFontSubstitutes()
{
    static const bool done = [] {
        for (const auto &k : kFaces)
            QFont::insertSubstitution(QLatin1String(k.face), QLatin1String(k.printed));
        return true;
    }();
    (void)done;
}

// An installed face wins over the table, and a face in neither comes back trimmed but otherwise
// unchanged. So arial gives Liberation Sans where Arial is not installed, and arial itself where
// it is.
QString printedFace(const QString &face)
{
    installFontSubstitutes();
    const QString f = face.trimmed();
    // Read once, so a font installed while the program runs is not noticed. QFontDatabase needs
    // the QGuiApplication to exist before this first call.
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(f, Qt::CaseInsensitive)) return f;
    for (const auto &k : kFaces)
        if (f.compare(QLatin1String(k.face), Qt::CaseInsensitive) == 0) return QString::fromLatin1(k.printed);
    return f;
}

QString describeReportFont(const QString &face)
{
    const QString f = face.trimmed().isEmpty() ? kDefaultReportFace : face.trimmed();
    const QString printed = printedFace(f);
    QString text = printed.compare(f, Qt::CaseInsensitive) == 0
                       ? f
                       : QStringLiteral("%1 (printed with %2)").arg(f, printed);
    if (face.trimmed().isEmpty()) text += QStringLiteral(", the default");
    return text;
}

QStringList rewriteFonts(const std::filesystem::path &folder, const QString &face)
{
    QStringList skipped;
    if (face.trimmed().isEmpty()) return skipped;
    const QDir dir(QString::fromStdString(folder.string()));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile in(dir.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) {
            skipped << name;
            continue;
        }
        const QByteArray bytes = in.readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        // Closed before the save below replaces the same path; Windows refuses to replace a file
        // that is open.
        in.close();
        if (!doc.isObject()) {
            skipped << name;  // left untouched
            continue;
        }
        const QJsonValue changed = withFace(doc.object(), face.trimmed());
        // A layout that already names the face is not written again: a report run
        // rewrites nothing (each save is a synced write) until the face changes.
        if (changed.toObject() == doc.object()) continue;
        QSaveFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly)) {
            skipped << name;
            continue;
        }
        // The result of write needs no test: QSaveFile remembers a failed write, commit then
        // returns false and the old file stays in place. A rewritten file takes on Qt's
        // indentation and sorted keys.
        out.write(QJsonDocument(changed.toObject()).toJson());
        if (!out.commit()) skipped << name;
    }
    return skipped;
}

}  // namespace reports
