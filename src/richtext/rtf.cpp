/*
 * Turns RTF bytes into a QTextDocument and a QTextDocument back into RTF. Reading is one pass over
 * the bytes: braces save and restore a state, control words change that state or choose where the
 * following bytes go, and text bytes gather until a flush decodes them and inserts them at the
 * cursor. Font and colour tables met on the way are kept, so that later words can refer to them by
 * number. Writing builds the body first, which collects the fonts and colours in use, and then
 * puts the header and the finished tables in front of it. Lengths are points in the document and
 * twips in RTF.
 */
#include "richtext/rtf.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "store/codepage.h"

namespace richtext {

namespace {

// Lengths read from RTF are divided by this and lengths written are multiplied by it: \li720 gives
// a left margin of 36 points, and 36 points are written as 720 again.
constexpr double kTwipsPerPoint = 20.0;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Decodes the bytes of one code page; 1252 (and anything unknown) by our own table.
class CodePage {
public:
    explicit CodePage(int number = 1252) { set(number); }
    void set(int number)
    {
        // The number is kept even when no decoder can be made for it. decoder_ then stays null and
        // decode() falls back to our own table, so an unknown page still gives text.
        number_ = number;
        decoder_.reset();
        if (number == 1252 || number <= 0) return;
        const QByteArray name =
            number == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(number);
        auto d = std::make_unique<QStringDecoder>(name.constData());
        if (d->isValid()) decoder_ = std::move(d);
    }
    int number() const { return number_; }
    QString decode(const QByteArray &bytes) const
    {
        // A null decoder is the normal case for 1252, not an error.
        if (!decoder_)
            return store::decodeText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return (*decoder_)(bytes);
    }

private:
    int number_ = 1252;
    std::unique_ptr<QStringDecoder> decoder_;
};

// The code page of a font's character set (\fcharset).
int codePageOfCharset(int charset)
{
    // 0 is a valid answer here and not a page number: flush() takes it to mean the page set by
    // \ansicpg. Charset 204 gives 1251, while charset 0, which the writer puts on its fonts, gives
    // 0.
    switch (charset) {
        case 238:
            return 1250;
        case 204:
            return 1251;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 163:
            return 1258;
        case 222:
            return 874;
        default:
            return 0;  // the document's code page
    }
}

// Where the bytes between control words go: into the document, nowhere, or into the table or
// picture being collected. textByte() and word_() both branch on it, so a new value needs a case
// in both.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture };

// What a brace group saves and restores, copied whole on '{' and put back on '}'. The paragraph
// format is not in it: it belongs to the Reader and outlives the group that set it.
struct State {
    Dest dest = Dest::Text;
    QTextCharFormat chars;
    int uc = 1;
    int codePage = 0;  // from the font's character set; 0: the document's
    bool hidden = false;
};

// One font of the table, looked up by its \f number. A codePage of 0 stands for the document's
// page.
struct FontEntry {
    QString name;
    int codePage = 0;
};

// The picture being collected. Its data come as hex digits or, after \bin, as raw bytes. The goal
// sizes are in twips with 0 for not given, and the scales are percentages, so 100 leaves the size
// alone.
struct PictureData {
    QByteArray hex, binary;
    bool supported = false;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// Reads one document. It keeps references to the bytes and the document, so both must outlive it,
// and its tables and state are not reset by run(), so a second text needs a new Reader. The cursor
// starts at the beginning of the document, which readRtf() has cleared before.
class Reader {
public:
    Reader(const QByteArray &rtf, QTextDocument &doc) : in_(rtf), doc_(doc), cursor_(&doc) {}

    void run()
    {
        // Text before the first \fs or \plain is 12 points, the same size that \plain goes back
        // to.
        QTextCharFormat base;
        base.setFontPointSize(12);
        state_.chars = base;
        blockFormat_ = QTextBlockFormat();
        cursor_.setBlockFormat(blockFormat_);
        std::size_t i = 0;
        const std::size_t n = std::size_t(in_.size());
        while (i < n) {
            const char c = in_[qsizetype(i)];
            if (c == '{') {
                // Text gathered so far must go out under the present state before the group
                // starts, and likewise before it ends below; otherwise it would take the format of
                // the wrong group.
                flush();
                stack_.push_back(state_);
                ++i;
            } else if (c == '}') {
                flush();
                endGroup();
                ++i;
            } else if (c == '\\') {
                i = control(i + 1);
            } else if (c == '\r' || c == '\n') {
                // Bare line ends are only layout of the RTF source. This is what lets the writer
                // break its hex lines and put a newline after \par without adding text.
                ++i;
            } else {
                textByte(c);
                ++i;
            }
        }
        flush();
    }

private:
    void endGroup()
    {
        // A font entry whose name was not closed by a semicolon is finished by the end of its
        // group. After a semicolon fontBuilding_ is already false, so the entry is not stored
        // twice.
        if (state_.dest == Dest::FontTable && fontBuilding_) finishFont();
        // The picture is complete when the group that began it closes. A group nested inside it
        // has Picture as its outer destination too and must not insert the picture early.
        if (state_.dest == Dest::Picture && (stack_.empty() || stack_.back().dest != Dest::Picture))
            insertPicture();
        if (stack_.empty()) return;  // an unbalanced brace is ignored
        // Compared before state_ is overwritten, since the old format is gone afterwards.
        const bool charsChanged = stack_.back().chars != state_.chars;
        state_ = stack_.back();
        stack_.pop_back();
        if (charsChanged) cursor_.setCharFormat(state_.chars);
    }

    // Parses a control word or symbol starting after its backslash; returns the
    // position after it.
    std::size_t control(std::size_t i)
    {
        const std::size_t n = std::size_t(in_.size());
        if (i >= n) return i;
        const char c = in_[qsizetype(i)];
        // A backslash before anything but a letter is a control symbol of that one character,
        // which takes no number and no delimiting blank.
        if (!std::isalpha(static_cast<unsigned char>(c))) return symbol(c, i + 1);
        std::size_t j = i;
        while (j < n && std::isalpha(static_cast<unsigned char>(in_[qsizetype(j)]))) ++j;
        const QByteArray word = in_.mid(qsizetype(i), qsizetype(j - i));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (j < n && in_[qsizetype(j)] == '-') {
            negative = true;
            ++j;
        }
        while (j < n && std::isdigit(static_cast<unsigned char>(in_[qsizetype(j)]))) {
            hasParam = true;
            param = param * 10 + (in_[qsizetype(j)] - '0');
            // Clamping at each digit keeps a long run of digits from overflowing, and the result
            // still fits the int that word_() takes.
            if (param > 1000000000LL) param = 1000000000LL;
            ++j;
        }
        if (negative) param = -param;
        if (j < n && in_[qsizetype(j)] == ' ') ++j;  // the delimiting blank belongs to the word
        if (word == "bin") {
            // Raw bytes follow.
            const std::size_t count = hasParam && param > 0 ? std::size_t(param) : 0;
            // The counted bytes may contain braces and backslashes, so they are taken whole here
            // and stepped over, not handed back to run(). A count past the end of the input is cut
            // to what is there, and outside a picture the bytes are dropped.
            if (state_.dest == Dest::Picture) picture_.binary += in_.mid(qsizetype(j), qsizetype(count));
            return std::min(n, j + count);
        }
        word_(word, hasParam, int(param));
        return j;
    }

    std::size_t symbol(char c, std::size_t next)
    {
        switch (c) {
            case '\'': {
                // With fewer than two characters left there is no complete hex pair, and reading
                // ends.
                if (next + 2 > std::size_t(in_.size())) return std::size_t(in_.size());
                bool ok = false;
                // \'e9 becomes the byte 0xE9 and joins pending_ like a plain byte, so neighbouring
                // bytes are decoded together in the font's code page. If the two characters are
                // not a hex number they are passed over without text.
                const int v = in_.mid(qsizetype(next), 2).toInt(&ok, 16);
                if (ok) textByte(char(v));
                return next + 2;
            }
            case '*':
                // Only noted here; the next control word takes the mark and decides whether the
                // group is skipped.
                starred_ = true;
                return next;
            case '~':
                addChar(QChar(0x00A0));
                return next;
            case '_':
                addChar(QChar(0x2011));
                return next;
            case '-':
                return next;  // an optional hyphen
            case '\r':
            case '\n':
                // A backslash at a line end means \par. With a CR LF pair the CR makes the
                // paragraph and run() drops the LF, so there is one paragraph, not two.
                paragraph();
                return next;
            case '\t':
                addChar(QLatin1Char('\t'));
                return next;
            default:
                textByte(c);  // \\ \{ \} and any other symbol stand for themselves
                return next;
        }
    }

    // Skips one character of a \u fallback when one is pending; true when skipped.
    bool skipFallback()
    {
        if (skip_ <= 0) return false;
        --skip_;
        return true;
    }

    void textByte(char c)
    {
        // Comes before the destination is looked at. A \'xx also arrives here as one byte, so it
        // counts as one fallback character and not as four.
        if (skipFallback()) return;
        if (state_.dest == Dest::Picture) {
            // Blanks and other characters between the digits are dropped, which leaves clean input
            // for fromHex().
            if (std::isxdigit(static_cast<unsigned char>(c))) picture_.hex += c;
            return;
        }
        if (state_.dest == Dest::FontTable) {
            if (c == ';')
                finishFont();
            else
                fontName_ += c;
            return;
        }
        if (state_.dest == Dest::ColorTable) {
            // A semicolon closes an entry even when no component was given. In "\colortbl
            // ;\red255\green0\blue0;" the first entry is therefore an invalid colour, meaning the
            // default, and red gets index 1, which is what \cf1 asks for.
            if (c == ';') {
                colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        }
        if (state_.dest != Dest::Text || state_.hidden) return;
        pending_ += c;
    }

    void addChar(QChar ch)
    {
        // Gathered bytes come before this character in the text, so they are inserted first.
        flush();
        if (state_.dest != Dest::Text || state_.hidden) return;
        cursor_.insertText(QString(ch), state_.chars);
    }

    void flush()
    {
        if (pending_.isEmpty()) return;
        // The font's own page wins over the document's. Text in a font of charset 238 is decoded
        // as 1250 even in a document with \ansicpg1252.
        const int cp = state_.codePage ? state_.codePage : codePage_.number();
        QString text;
        if (cp == codePage_.number()) {
            text = codePage_.decode(pending_);
        } else {
            CodePage other(cp);
            text = other.decode(pending_);
        }
        pending_.clear();
        // Text that names no font is in the document's default font (\deff).
        QTextCharFormat chars = state_.chars;
        if (!chars.hasProperty(QTextFormat::FontFamilies)) {
            const auto it = fonts_.find(defaultFont_);
            if (it != fonts_.end() && !it->second.name.isEmpty()) chars.setFontFamilies({it->second.name});
        }
        cursor_.insertText(text, chars);
    }

    void finishFont()
    {
        QString name = codePage_.decode(fontName_).trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        // Creates the entry or overwrites an earlier one of the same number. The name and code
        // page are then cleared, so that the next font does not inherit them.
        fonts_[fontId_].name = name;
        fonts_[fontId_].codePage = fontCodePage_;
        fontName_.clear();
        fontCodePage_ = 0;
        fontBuilding_ = false;
    }

    void setChars(const std::function<void(QTextCharFormat &)> &change)
    {
        // The flush comes first, so that text already gathered keeps the old format and the change
        // applies from here on.
        flush();
        change(state_.chars);
        cursor_.setCharFormat(state_.chars);
    }

    void setBlock(const std::function<void(QTextBlockFormat &)> &change)
    {
        flush();
        change(blockFormat_);
        QTextBlockFormat f = blockFormat_;
        // The page break goes onto a copy, not into blockFormat_. It thus survives a \pard or \qc
        // that follows \page in the same paragraph, but is not handed on to the paragraphs after
        // it.
        if (pageBreakNext_) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor_.setBlockFormat(f);
    }

    void paragraph()
    {
        flush();
        if (state_.dest != Dest::Text) return;
        // The new paragraph starts with the present paragraph format, as RTF keeps it until \pard
        // or another word changes it.
        QTextBlockFormat next = blockFormat_;
        pageBreakNext_ = false;
        cursor_.insertBlock(next, state_.chars);
    }

    void applyFont(int id)
    {
        const auto it = fonts_.find(id);
        state_.codePage = it == fonts_.end() ? 0 : it->second.codePage;
        // A number missing from the table, or an entry without a name, leaves the family as it
        // was; the code page has gone back to the document's by then if the entry is missing.
        if (it == fonts_.end() || it->second.name.isEmpty()) return;
        const QString family = it->second.name;
        setChars([&](QTextCharFormat &f) { f.setFontFamilies({family}); });
    }

    void word_(const QByteArray &w, bool has, int p)
    {
        // The mark of \* holds for one control word, so it is taken and cleared before any of the
        // returns below.
        const bool starred = starred_;
        starred_ = false;
        // Destinations.
        if (w == "fonttbl") {
            state_.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            state_.dest = Dest::ColorTable;
            return;
        }
        if (w == "pict") {
            state_.dest = Dest::Picture;
            picture_ = PictureData();
            return;
        }
        // Must stand before the test for starred words: the group is usually written as \*\shppict
        // and would otherwise be skipped together with its picture.
        if (w == "shppict") return;  // holds the picture proper: read it
        static const char *const skipped[] = {"stylesheet", "info",         "header",
                                              "headerl",    "headerr",      "headerf",
                                              "footer",     "footerl",      "footerr",
                                              "footerf",    "listtable",    "listoverridetable",
                                              "revtbl",     "rsidtbl",      "xmlnstbl",
                                              "generator",  "fldinst",      "nonshppict",
                                              "object",     "themedata",    "colorschememapping",
                                              "datastore",  "latentstyles", "mmathPr",
                                              "pgdsctbl",   "shp",          "footnote",
                                              "annotation", "pn",           "filetbl",
                                              "template",   "userprops",    "xe",
                                              "tc",         "bkmkstart",    "bkmkend"};
        // These groups hold text that is not part of the body and would otherwise appear in it. Of
        // a field only the instruction (fldinst) is listed, so its result is read as ordinary
        // text.
        for (const char *s : skipped)
            if (w == s) {
                flush();
                state_.dest = Dest::Skip;
                return;
            }
        if (starred) {
            // An ignorable destination we do not know.
            flush();
            state_.dest = Dest::Skip;
            return;
        }
        // Formatting and text words from here on have no effect in a skipped group. The closing
        // brace brings the outer destination back.
        if (state_.dest == Dest::Skip) return;
        if (state_.dest == Dest::FontTable) {
            if (w == "f") {
                // Serves tables that list their fonts without a semicolon or group between them:
                // the next \f closes the font before it.
                if (fontBuilding_ && !fontName_.trimmed().isEmpty()) finishFont();
                fontId_ = p;
                fontBuilding_ = true;
            } else if (w == "fcharset") {
                fontCodePage_ = codePageOfCharset(p);
            } else if (w == "u" && has) {
                fontName_ += QString(QChar(char16_t(p < 0 ? p + 65536 : p))).toUtf8();
            }
            return;
        }
        if (state_.dest == Dest::ColorTable) {
            // The components are clamped to the range QColor accepts. colorSet_ tells a black
            // entry, given as three zeros, from an empty one.
            if (w == "red")
                red_ = std::clamp(p, 0, 255), colorSet_ = true;
            else if (w == "green")
                green_ = std::clamp(p, 0, 255), colorSet_ = true;
            else if (w == "blue")
                blue_ = std::clamp(p, 0, 255), colorSet_ = true;
            return;
        }
        if (state_.dest == Dest::Picture) {
            if (w == "pngblip" || w == "jpegblip")
                picture_.supported = true;
            else if (w == "picw")
                picture_.picw = p;
            else if (w == "pich")
                picture_.pich = p;
            else if (w == "picwgoal")
                picture_.goalw = p;
            else if (w == "pichgoal")
                picture_.goalh = p;
            else if (w == "picscalex")
                picture_.scalex = p;
            else if (w == "picscaley")
                picture_.scaley = p;
            return;
        }
        // The document.
        if (w == "ansicpg") {
            if (has) codePage_.set(p);
        } else if (w == "deff") {
            defaultFont_ = p;
        } else if (w == "uc") {
            state_.uc = std::max(0, p);
        } else if (w == "u") {
            flush();
            if (!state_.hidden)
                cursor_.insertText(QString(QChar(char16_t(p < 0 ? p + 65536 : p))), state_.chars);
            skip_ = state_.uc;
            return;
        } else if (w == "par" || w == "sect") {
            paragraph();
        } else if (w == "line") {
            addChar(QChar::LineSeparator);
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            // Tables are not rebuilt: cells end in tabs and rows in paragraphs, so a row of two
            // cells reads as two texts, each followed by a tab.
            addChar(QLatin1Char('\t'));
        } else if (w == "row" || w == "nestrow") {
            paragraph();
        } else if (w == "page") {
            // The order matters: paragraph() clears pageBreakNext_, so the flag is set after it.
            // The empty change then makes setBlock() put the break on the paragraph just begun.
            paragraph();
            pageBreakNext_ = true;
            setBlock([](QTextBlockFormat &) {});
        } else if (w == "pagebb") {
            setBlock([](QTextBlockFormat &) {});
            QTextBlockFormat f = cursor_.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor_.setBlockFormat(f);
        } else if (w == "emdash") {
            addChar(QChar(0x2014));
        } else if (w == "endash") {
            addChar(QChar(0x2013));
        } else if (w == "bullet") {
            addChar(QChar(0x2022));
        } else if (w == "lquote") {
            addChar(QChar(0x2018));
        } else if (w == "rquote") {
            addChar(QChar(0x2019));
        } else if (w == "ldblquote") {
            addChar(QChar(0x201C));
        } else if (w == "rdblquote") {
            addChar(QChar(0x201D));
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            addChar(QLatin1Char(' '));
        } else if (w == "pard") {
            setBlock([](QTextBlockFormat &f) { f = QTextBlockFormat(); });
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            const Qt::Alignment a = w == "qc"   ? Qt::AlignHCenter
                                    : w == "qr" ? Qt::AlignRight
                                    : w == "qj" ? Qt::AlignJustify
                                                : Qt::AlignLeft;
            setBlock([a](QTextBlockFormat &f) { f.setAlignment(a); });
        } else if (w == "li") {
            setBlock([p](QTextBlockFormat &f) { f.setLeftMargin(p / kTwipsPerPoint); });
        } else if (w == "ri") {
            setBlock([p](QTextBlockFormat &f) { f.setRightMargin(p / kTwipsPerPoint); });
        } else if (w == "fi") {
            setBlock([p](QTextBlockFormat &f) { f.setTextIndent(p / kTwipsPerPoint); });
        } else if (w == "sb") {
            setBlock([p](QTextBlockFormat &f) { f.setTopMargin(p / kTwipsPerPoint); });
        } else if (w == "sa") {
            setBlock([p](QTextBlockFormat &f) { f.setBottomMargin(p / kTwipsPerPoint); });
        } else if (w == "sl") {
            lineSpacing_ = p;
            applyLineSpacing();
        } else if (w == "slmult") {
            lineMultiple_ = has ? p != 0 : true;
            applyLineSpacing();
        } else if (w == "plain") {
            // The default font is applied after the reset, because the reset wipes the family.
            // Hidden text also ends here.
            setChars([](QTextCharFormat &f) {
                f = QTextCharFormat();
                f.setFontPointSize(12);
            });
            state_.hidden = false;
            applyFont(defaultFont_);
        } else if (w == "b") {
            setChars(
                [&](QTextCharFormat &f) { f.setFontWeight(has && p == 0 ? QFont::Normal : QFont::Bold); });
        } else if (w == "i") {
            setChars([&](QTextCharFormat &f) { f.setFontItalic(!(has && p == 0)); });
        } else if (w == "ulnone" || (w == "ul" && has && p == 0)) {
            setChars([](QTextCharFormat &f) { f.setFontUnderline(false); });
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash" ||
                   w == "ulwave") {
            setChars([](QTextCharFormat &f) { f.setFontUnderline(true); });
        } else if (w == "strike") {
            setChars([&](QTextCharFormat &f) { f.setFontStrikeOut(!(has && p == 0)); });
        } else if (w == "caps") {
            setChars([&](QTextCharFormat &f) {
                f.setFontCapitalization(has && p == 0 ? QFont::MixedCase : QFont::AllUppercase);
            });
        } else if (w == "scaps") {
            setChars([&](QTextCharFormat &f) {
                f.setFontCapitalization(has && p == 0 ? QFont::MixedCase : QFont::SmallCaps);
            });
        } else if (w == "fs") {
            // \fs counts half points, so \fs24 is 12 points and \fs21 is 10.5. Zero and negative
            // sizes are ignored.
            if (p > 0) setChars([p](QTextCharFormat &f) { f.setFontPointSize(p / 2.0); });
        } else if (w == "f") {
            applyFont(p);
        } else if (w == "cf") {
            // An index without a usable colour, such as \cf0, clears the foreground, which gives
            // the default colour back.
            const QColor c = color(p);
            setChars([&](QTextCharFormat &f) {
                if (c.isValid())
                    f.setForeground(c);
                else
                    f.clearForeground();
            });
        } else if (w == "highlight" || w == "cb" || w == "chcbpat") {
            const QColor c = color(p);
            setChars([&](QTextCharFormat &f) {
                if (c.isValid() && p != 0)
                    f.setBackground(c);
                else
                    f.clearBackground();
            });
        } else if (w == "super") {
            setChars([](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
        } else if (w == "sub") {
            setChars([](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
        } else if (w == "nosupersub") {
            setChars([](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignNormal); });
        } else if (w == "v") {
            flush();
            state_.hidden = !(has && p == 0);
        }
        // Anything else changes nothing we show.
    }

    void applyLineSpacing()
    {
        // \sl and \slmult come as separate words, so both values are kept and the spacing is
        // worked out again after either. With \slmult1, \sl360 is 360 * 100 / 240 = 150 percent;
        // with \slmult0 it is at least 18 points; \sl-240 is exactly 12 points.
        const int sl = lineSpacing_;
        const bool multiple = lineMultiple_;
        setBlock([sl, multiple](QTextBlockFormat &f) {
            if (sl == 0 || sl == 1000)
                f.setLineHeight(100, QTextBlockFormat::SingleHeight);
            else if (multiple && sl > 0)
                f.setLineHeight(sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (sl > 0)
                f.setLineHeight(sl / kTwipsPerPoint, QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(-sl / kTwipsPerPoint, QTextBlockFormat::FixedHeight);
        });
    }

    QColor color(int index) const
    {
        // Index 0 is the default colour, and an index beyond the table is treated the same way;
        // callers test isValid().
        if (index <= 0 || index >= int(colors_.size())) return QColor();
        return colors_[std::size_t(index)];
    }

    void insertPicture()
    {
        if (!picture_.supported) return;  // metafiles and device bitmaps are not shown
        const QByteArray bytes =
            picture_.binary.isEmpty() ? QByteArray::fromHex(picture_.hex) : picture_.binary;
        QImage image;
        // Data that cannot be decoded as an image leave no trace in the text, and no picture
        // number is used up.
        if (!image.loadFromData(bytes)) return;
        // The name ties the image in the text to the resource stored in the document, and
        // writeRtf() finds the image again by it. The counter keeps two pictures of one document
        // from sharing a name.
        const QString name = QStringLiteral("rtf-picture-%1").arg(++pictures_);
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        // The size it is shown at, in points: the goal size in twips, else the
        // picture's own size at 96 dots per inch, scaled by the percentages.
        const double w = picture_.goalw > 0 ? picture_.goalw / kTwipsPerPoint : image.width() * 0.75;
        const double h = picture_.goalh > 0 ? picture_.goalh / kTwipsPerPoint : image.height() * 0.75;
        // The percentages apply to either size. A goal of 2880 twips is 144 points, and at a scale
        // of 50 it is shown 72 points wide; a picture of 200 pixels without a goal is 150 points
        // wide.
        f.setWidth(w * std::max(1, picture_.scalex) / 100.0);
        f.setHeight(h * std::max(1, picture_.scaley) / 100.0);
        Dest saved = state_.dest;
        state_.dest = Dest::Text;
        cursor_.insertImage(f);
        state_.dest = saved;
    }

    const QByteArray &in_;
    QTextDocument &doc_;
    QTextCursor cursor_;
    State state_;
    std::vector<State> stack_;
    // Bytes of the body not yet decoded. They are kept as bytes until flush(), because a character
    // may take more than one byte in some code pages.
    QByteArray pending_;
    CodePage codePage_;
    int skip_ = 0;
    bool starred_ = false;
    std::map<int, FontEntry> fonts_;
    int fontId_ = 0, fontCodePage_ = 0, defaultFont_ = 0;
    bool fontBuilding_ = false;
    QByteArray fontName_;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    QTextBlockFormat blockFormat_;
    bool pageBreakNext_ = false;
    int lineSpacing_ = 0;
    bool lineMultiple_ = false;
    PictureData picture_;
    int pictures_ = 0;
};

// ---- writing

QString hexOf(const QByteArray &bytes)
{
    QString out;
    const QByteArray hex = bytes.toHex();
    // 128 digits are 64 bytes a line. Any even length would do, and the reader ignores the line
    // ends.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out += QLatin1String(hex.mid(i, 128));
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace

xbase::Status readRtf(const QByteArray &rtf, QTextDocument &doc)
{
    if (!isRtf(rtf))
        return xbase::Error{xbase::Err::InvalidArgument, "The text is not a rich text (RTF) document"};
    // Cleared only after the test above, so a text that is not RTF leaves the document as it was.
    doc.clear();
    Reader(rtf, doc).run();
    return {};
}

QByteArray writeRtf(const QTextDocument &doc)
{
    // Tables of the fonts and colours in use.
    QStringList fonts;
    // Both tables are filled while the body is written and go into the output ahead of it, which
    // is why the body is built in a string of its own.
    std::vector<QColor> colors;
    auto fontIndex = [&](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts << family;
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colorIndex = [&](const QColor &c) {
        // The index is one higher than the place in the vector, because entry 0 of the written
        // table is the empty default colour. The first colour used becomes \cf1. Text and
        // highlight colours share the table.
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == c) return int(i) + 1;
        colors.push_back(c);
        return int(colors.size());
    };
    const QString defaultFamily = doc.defaultFont().family();
    // Entered first so that it gets number 0, which the header names in \deff0.
    fontIndex(defaultFamily);

    QString body;
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // \par stands between blocks and not after each, as the reader begins with one block
        // already there. Three blocks give two \par and read back as three.
        if (!first) body += QStringLiteral("\\par\n");
        first = false;
        const QTextBlockFormat bf = b.blockFormat();
        // Each block starts from the defaults, since RTF would otherwise carry over the previous
        // block's settings. Values equal to the default can then be left out below.
        body += QStringLiteral("\\pard");
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) body += QStringLiteral("\\pagebb");
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            body += QStringLiteral("\\qc");
        else if (a & Qt::AlignRight)
            body += QStringLiteral("\\qr");
        else if (a & Qt::AlignJustify)
            body += QStringLiteral("\\qj");
        auto twips = [](double points) { return qRound(points * kTwipsPerPoint); };
        if (bf.leftMargin() != 0) body += QStringLiteral("\\li%1").arg(twips(bf.leftMargin()));
        if (bf.rightMargin() != 0) body += QStringLiteral("\\ri%1").arg(twips(bf.rightMargin()));
        if (bf.textIndent() != 0) body += QStringLiteral("\\fi%1").arg(twips(bf.textIndent()));
        if (bf.topMargin() != 0) body += QStringLiteral("\\sb%1").arg(twips(bf.topMargin()));
        if (bf.bottomMargin() != 0) body += QStringLiteral("\\sa%1").arg(twips(bf.bottomMargin()));
        switch (bf.lineHeightType()) {
            case QTextBlockFormat::ProportionalHeight:
                // The inverse of applyLineSpacing(): 150 percent is written as \sl360\slmult1. 100
                // percent is what \pard gives anyway.
                if (bf.lineHeight() != 100)
                    body += QStringLiteral("\\sl%1\\slmult1").arg(qRound(bf.lineHeight() * 240 / 100));
                break;
            case QTextBlockFormat::MinimumHeight:
                body += QStringLiteral("\\sl%1\\slmult0").arg(twips(bf.lineHeight()));
                break;
            case QTextBlockFormat::FixedHeight:
                // The minus sign is what marks an exact height. 12 points become \sl-240, while
                // \sl240 would be read as a minimum.
                body += QStringLiteral("\\sl-%1\\slmult0").arg(twips(bf.lineHeight()));
                break;
            default:
                break;
        }
        // Ends the last control word of the paragraph settings; the reader takes this blank as
        // part of that word and not as text.
        body += QLatin1Char(' ');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat cf = frag.charFormat();
            if (cf.isImageFormat()) {
                const QTextImageFormat img = cf.toImageFormat();
                const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(img.name()));
                QImage image = res.value<QImage>();
                if (image.isNull()) image = QImage(img.name());  // a picture by path
                // A picture found neither among the resources nor by path is left out, and the
                // rest of the block is still written.
                if (image.isNull()) continue;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                image.save(&buf, "PNG");
                // The same rule as in insertPicture(): without a width of its own, a picture of
                // 200 pixels counts as 150 points and is written as 3000 twips, which reads back
                // as 150 points.
                const double w = img.width() > 0 ? img.width() : image.width() * 0.75;
                const double h = img.height() > 0 ? img.height() : image.height() * 0.75;
                // picw and pich are in pixels, the goals in twips. The newline at the end is
                // needed: the hex digits that follow would otherwise be read as part of the
                // \pichgoal number.
                body += QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(twips(w))
                            .arg(twips(h));
                body += hexOf(png);
                body += QStringLiteral("}");
                continue;
            }
            // Each fragment is a group of its own, so its formats end at the closing brace and no
            // words for switching them off are needed. Of several families only the first is
            // written, and the default stands in when there is none.
            QString fmt = QStringLiteral("{\\f%1").arg(
                fontIndex(cf.fontFamilies().toStringList().value(0, defaultFamily)));
            // A default font given in pixels has a point size of -1; \fs is then left out. Sizes
            // are rounded to half points, so 10.5 becomes \fs21.
            const double size = cf.fontPointSize() > 0 ? cf.fontPointSize() : doc.defaultFont().pointSizeF();
            if (size > 0) fmt += QStringLiteral("\\fs%1").arg(qRound(size * 2));
            // RTF has just the one bold here, so DemiBold and heavier weights read back as Bold.
            if (cf.fontWeight() >= QFont::DemiBold) fmt += QStringLiteral("\\b");
            if (cf.fontItalic()) fmt += QStringLiteral("\\i");
            if (cf.fontUnderline()) fmt += QStringLiteral("\\ul");
            if (cf.fontStrikeOut()) fmt += QStringLiteral("\\strike");
            if (cf.fontCapitalization() == QFont::AllUppercase)
                fmt += QStringLiteral("\\caps");
            else if (cf.fontCapitalization() == QFont::SmallCaps)
                fmt += QStringLiteral("\\scaps");
            if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                fmt += QStringLiteral("\\super");
            else if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript)
                fmt += QStringLiteral("\\sub");
            if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
                fmt += QStringLiteral("\\cf%1").arg(colorIndex(cf.foreground().color()));
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                fmt += QStringLiteral("\\highlight%1").arg(colorIndex(cf.background().color()));
            body += fmt + QLatin1Char(' ') + escapeText(frag.text(), false) + QLatin1Char('}');
        }
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    // The order of the list gives the numbers, which must match the \f numbers already in the
    // body; the list must not be sorted or thinned out before this.
    for (int i = 0; i < int(fonts.size()); ++i)
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(escapeText(fonts[i], false));
    out += QStringLiteral("}\n{\\colortbl ;");
    for (const QColor &c : colors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QStringLiteral("}\n");
    out += body;
    out += QStringLiteral("\n}\n");
    // The string must hold nothing beyond Latin-1 by now, as toLatin1() cannot represent other
    // characters. Text added to the output in future must therefore be escaped first.
    return out.toLatin1();
}

}  // namespace richtext
