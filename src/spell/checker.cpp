/*
 * Walks a text word by word, stopping at suspects, and ranks replacements for a word.
 * Checker::next() moves pos_ through text_ and returns a Suspect whose offsets fit the text as it
 * stands then, so replace() or removeRepeated() must get it before another edit shifts the text.
 * Ignored words and corrections live in the CheckRun, which several Checkers can share, so a
 * decision in one text holds in the next. suggest() works apart from the scanner: it gathers
 * candidates from the dictionary's tables, scores them and returns the best.
 */
#include "spell/checker.h"

#include <cmath>
#include <cstring>

#include <QHash>
#include <QSet>
#include <algorithm>

#include "spell/dictionary.h"
#include "store/codepage.h"
#include "xbase/expr.h"

namespace spell {

namespace {

// Built once, on the first call. The entries are all lower case and matched exactly, so next()
// passes a lower-cased key for a word that begins a sentence.
const QSet<QString> &commonWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        const char *lists[] = {
            "ad an as at be by do ex go he if in is it me my no of on or so to up us we",
            "ago all and any are ask bad but can did etc for get got had has her him his how its let lot may "
            "non nor not one "
            "our put say see she the too top try two use via was way who why win yes yet you",
            "able also away been best both come does each else ever from gets good have here hers into i've "
            "just lets lots "
            "make many most must need none once ones only past said same says seem self some such sure take "
            "than that them "
            "then they this took upon vary very want went were what when will with your",
            "about again among asked based bases basis being can't comes could doing don't every going hence "
            "isn't later "
            "makes maybe might never other quite seems shall since taken their there these thing those three "
            "types using "
            "until wants where which while whose won't would yours",
            "always anyhow anyone anyway aren't asking aspect awhile become better called cannot device "
            "didn't during either "
            "enable happen indeed having itself making myself nearly others person placed rather really "
            "seemed should "
            "surely theirs things though versus wasn't within you're you've",
            "against another anymore because besides devices doesn't enabled enables existed getting happens "
            "herself "
            "himself however instead neither nominal overall perhaps several somehow someone whether whoever "
            "without",
            "actually although anything anywhere couldn't everyone existing happened likewise moreover "
            "probable probably "
            "question somebody somewhat suddenly together upcoming whatever whenever wherever wouldn't "
            "yourself",
            "elsewhere everybody extremely generally happening otherwise ourselves something sometimes "
            "somewhere therefore "
            "shouldn't withstand",
            "especially everything everywhere heretofore themselves thereafter"};
        for (const char *l : lists)
            for (const QString &w : QString::fromLatin1(l).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                s.insert(w);
        return s;
    }();
    return words;
}

// The apostrophe is not listed, so "don't" stays one word, while a hyphen or digit splits: "3rd"
// is scanned as "rd".
bool isSkip(QChar c)
{
    static const QString kSkip = QStringLiteral(" ~@#$%^&*-_+=(){}[]<>/\\|:;,\"\t\f\n");
    return c.isDigit() || kSkip.contains(c);
}

// isSkip() also holds the line feed, so it parts words in either mode; forFile only decides
// whether it starts a new sentence too.
bool isSentenceEnd(QChar c, bool forFile)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('.') || c == QLatin1Char('!') ||
           c == QLatin1Char('?') || (forFile && c == QLatin1Char('\n'));
}

// True for "word", "WORD" and "Word", false for "wOrd". An empty string returns on the first test,
// before at(0) is reached.
bool regularCase(const QString &w)
{
    if (w == w.toLower() || w == w.toUpper()) return true;
    return w.at(0).isUpper() && w.mid(1) == w.mid(1).toLower();
}

// Must stay the same calculation as code() in the dictionary, since the result is used as the key
// for withSound().
QString soundCode(const QString &w)
{
    return QString::fromStdString(xbase::soundex(store::encodeText(w)));
}

// Two letters whose keys touch on a QWERTY keyboard.
bool keyboardNeighbours(QChar a, QChar b)
{
    static const char *const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const double kShift[] = {0, 0.25, 0.75};  // each row sits a little to the right of the one above
    auto where = [](QChar ch, int &row, double &col) {
        const char c = char(ch.toLower().unicode());
        // strchr also finds the terminating zero, so testing c keeps a null character from
        // counting as a key.
        for (int r = 0; r < 3; ++r)
            if (const char *p = std::strchr(kRows[r], c); p && c) {
                row = r;
                col = double(p - kRows[r]) + kShift[r];
                return true;
            }
        return false;
    };
    int ra = 0, rb = 0;
    double ca = 0, cb = 0;
    if (!where(a, ra, ca) || !where(b, rb, cb)) return false;
    // Here a is at 0.25 and w at 1, 0.75 apart and one row away, so they touch; a and e, at 2, are
    // 1.75 apart and do not.
    return std::abs(ra - rb) <= 1 && std::abs(ca - cb) <= 1.0 + 1e-9;
}

}  // namespace

QString kindText(Kind k)
{
    switch (k) {
        case Kind::NotInDictionary:
            return QStringLiteral("Not in Dictionary");
        case Kind::UnknownCapitalization:
            return QStringLiteral("Unknown capitalization");
        case Kind::Repeated:
            return QStringLiteral("Repeated Word");
    }
    return {};
}

bool isCommonWord(const QString &word)
{
    return commonWords().contains(word);
}

// Without a run, run_ points at this object's own own_, so a copied Checker would point into the
// one it came from; that is why copying is deleted. The dictionary and a given run are only
// referred to and must outlive the Checker.
Checker::Checker(const Dictionary &dictionary, QString text, bool forFile, CheckRun *run)
    : d_(dictionary), text_(std::move(text)), forFile_(forFile), run_(run ? run : &own_)
{
}

std::optional<Suspect> Checker::next()
{
    const int n = int(text_.size());
    while (pos_ < n) {
        // Separators; a sentence end makes the next word sentence-initial.
        while (pos_ < n && (isSkip(text_[pos_]) || isSentenceEnd(text_[pos_], forFile_))) {
            if (isSentenceEnd(text_[pos_], forFile_)) initial_ = true;
            ++pos_;
        }
        if (pos_ >= n) break;
        const int start = pos_;
        while (pos_ < n && !isSkip(text_[pos_]) && !isSentenceEnd(text_[pos_], forFile_)) ++pos_;
        QString word = text_.mid(start, pos_ - start);
        // The flag is used up before the length test, so a one-letter word counts as the
        // sentence's first: in "A Dog", "Dog" is not sentence-initial.
        const bool initial = initial_;
        initial_ = false;
        // Words outside 2 to 20 letters are neither checked nor counted, but they still become
        // previous_, so "cat a cat" is no repetition.
        if (word.size() < 2 || word.size() > 20) {
            previous_ = word;
            continue;
        }
        ++checked_;
        Suspect s;
        s.start = start;
        // Measured before the possessive is cut, so a replacement covers the whole word: "Smith's"
        // gives the word "Smith" with length 7.
        s.length = pos_ - start;
        s.sentenceInitial = initial;
        if (word.size() > 3 && word.endsWith(QLatin1String("'s"), Qt::CaseInsensitive)) {
            s.possessive = word.right(2);
            word.chop(2);
        }
        s.word = word;
        // At a sentence start the capital proves nothing, so "The" is looked up as "the".
        const QString key = initial ? word.toLower() : word;
        const QString before = previous_;
        // Kept without the possessive, and separators do not reset it, so "very, very" counts as
        // repeated.
        previous_ = word;
        // Repeated words, inside a sentence ("that that" is English).
        if (run_->detectRepeated && !initial && word == before &&
            word.compare(QLatin1String("that"), Qt::CaseInsensitive) != 0) {
            s.kind = Kind::Repeated;
            ++suspects_;
            ++run_->suspects;
            return s;
        }
        if (isCommonWord(key)) continue;
        auto &remembered = run_->remembered;
        auto r = remembered.find(key);
        // ignoreAll() stores the word as given, while replace() stores it lower-cased at a
        // sentence start, so both forms are tried.
        if (r == remembered.end()) r = remembered.find(word);
        if (r != remembered.end()) {
            if (r->isNull()) continue;  // ignored for the rest of the check
            s.kind = Kind::NotInDictionary;
            // With "teh" remembered as "the", a sentence-initial "Teh" is proposed "The".
            s.proposal = matchCase(*r, word);
            ++suspects_;
            ++run_->suspects;
            return s;
        }
        // The written form is tried first, so a name held only with its capital passes at a
        // sentence start too.
        if (d_.contains(word) || (initial && d_.contains(key))) continue;
        const QString form = d_.anyCase(word);
        if (!form.isEmpty()) {
            // With "house" in the dictionary, "House" and "HOUSE" pass here, while "hOuse" goes on
            // to be reported with "house" as its proposal.
            if (regularCase(word)) continue;
            s.kind = Kind::UnknownCapitalization;
            // The suspect's length includes the possessive, so the proposal has to carry it as
            // well; the last letter of the word decides between 's and 'S.
            s.proposal = form + (s.possessive.isEmpty()
                                     ? QString()
                                     : (word.back().isUpper() ? QStringLiteral("'S") : QStringLiteral("'s")));
            ++suspects_;
            ++run_->suspects;
            return s;
        }
        s.kind = Kind::NotInDictionary;
        ++suspects_;
        ++run_->suspects;
        return s;
    }
    return std::nullopt;
}

void Checker::replace(const Suspect &s, const QString &with, bool fromSuggestion)
{
    QString text = with;
    if (fromSuggestion) {
        text = matchCase(with, s.word);
        // A suggestion that already ends in a possessive does not get a second one.
        if (!s.possessive.isEmpty() && !text.endsWith(QLatin1String("'s"), Qt::CaseInsensitive))
            text += s.possessive;
    }
    text_.replace(s.start, s.length, text);
    // Scanning goes on behind the new text, so the replacement itself is not checked, though an
    // equal word right after it is reported as repeated.
    pos_ = s.start + int(text.size());
    previous_ = text;
    changed_ = true;
    // The same key that next() builds for its lookup. Once 150 words are held nothing more is
    // stored, not even a new correction for a word already there, but the text is still changed.
    const QString key = s.sentenceInitial ? s.word.toLower() : s.word;
    // Remembered as given; the next occurrence gets it in its own case.
    if (run_->remembered.size() < kMaxRemembered) run_->remembered.insert(key, with);
}

void Checker::removeRepeated(const Suspect &s)
{
    // In "the the cat" the second word starts at 4, from goes back to 3 and "the cat" is left.
    // Only blanks are taken, not tabs or line feeds. previous_ stays as it was, so a third "the"
    // would be reported next.
    int from = s.start;
    while (from > 0 && text_[from - 1] == QLatin1Char(' ')) --from;
    text_.remove(from, s.start + s.length - from);
    pos_ = from;
    changed_ = true;
}

bool Checker::ignoreAll(const QString &word)
{
    auto &remembered = run_->remembered;
    // A word already in the full list may still be turned from a correction into an ignored one,
    // as that adds no entry.
    if (remembered.size() >= kMaxRemembered && !remembered.contains(word)) return false;
    remembered.insert(word, QString());
    return true;
}

QString Checker::endText(bool quit) const
{
    if (quit) return QStringLiteral("Quit spell checking!");
    // Tested before the suspect count, because a text without checkable words has no suspects
    // either. Both counts cover this Checker's text only, not the whole run.
    if (checked_ == 0) return QStringLiteral("No words were found that could be checked.");
    if (suspects_ == 0) return QStringLiteral("No suspect words were found.");
    return QStringLiteral("No more suspect words have been found.");
}

QString matchCase(const QString &suggestion, const QString &original)
{
    // "TEH" turns "the" into "THE". A single capital letter does not count as all capitals, and
    // the comparison with the lower-case form rules out words without letters that have case.
    if (original.size() > 1 && original == original.toUpper() && original != original.toLower())
        return suggestion.toUpper();
    if (!original.isEmpty() && original.at(0).isUpper() && !suggestion.isEmpty())
        return suggestion.at(0).toUpper() + suggestion.mid(1);
    return suggestion;
}

// Gathers from prefixes, endings, edits and sound, in that order, then scores. The order matters
// twice: it settles ties, and the sound step only fills the room the others leave.
QStringList suggest(const Dictionary &d, const QString &word, bool sentenceInitial)
{
    const QString key = sentenceInitial ? word.toLower() : word;
    const int len = int(key.size());
    if (len < 2 || len > 20) return {};
    // Follows the length split in tableFor(), 8 and 12 letters, and adds neighbouring tables
    // because the right word may be longer or shorter than the one typed.
    std::vector<int> tables;
    if (len < 4)
        tables = {0};
    else if (len <= 8)
        tables = {0, 1};
    else if (len <= 12)
        tables = {0, 1, 2};
    else if (len <= 16)
        tables = {1, 2};
    else
        tables = {2};

    struct Candidate {
        QString word;
        int bonus;  // 50 for a swapped two-letter word, 15 for an edit
    };
    std::vector<Candidate> found;
    QHash<QString, std::size_t> seen;  // word -> its place in found
    // Returns true only for a new word, which the endings step relies on to count. seen holds an
    // index and not a pointer, since found moves its elements as it grows.
    auto gather = [&](const QString &w, int bonus) {
        if (w.isEmpty() || w == key) return false;
        if (auto it = seen.constFind(w); it != seen.constEnd()) {
            // Found again as an edit of the word: it keeps the better standing.
            found[*it].bonus = std::max(found[*it].bonus, bonus);
            return false;
        }
        seen.insert(w, found.size());
        found.push_back({w, bonus});
        return true;
    };
    // 1. Beginnings: the longest prefix that finds anything, up to 6 words.
    for (int t : tables)
        for (int p = len; p >= std::max(1, len - 3); --p) {
            // For "recieve" this tries "recieve", "reciev", "recie" and "reci", separately in each
            // table, and stops at the first that finds words.
            const QStringList ws = d.withPrefix(t, key.left(p), 6);
            if (ws.isEmpty()) continue;
            for (const QString &w : ws) gather(w, 0);
            break;
        }
    // 2. Endings: words beginning with the word's last letters (a wrong first letter).
    for (int t : tables)
        for (int e : {len - 1, len - 2}) {
            if (e < 1) continue;
            // Ten are asked for and at most five new ones taken, since some may have been gathered
            // already.
            const QStringList ws = d.withPrefix(t, key.right(e), 10);
            int taken = 0;
            for (const QString &w : ws)
                if (taken < 5 && gather(w, 0)) ++taken;
            if (!ws.isEmpty()) break;
        }
    // 3. Edits: adjacent letters swapped, one letter left out.
    if (len == 2) {
        const QString swapped = QString(key[1]) + key[0];
        // The swapped word scores at least 50 + 8 + 14 = 72, other words for a two-letter key at
        // most 26, so "it" leads for "ti".
        if (d.contains(swapped)) gather(swapped, 50);
    } else {
        // Two letters typed the wrong way round: the commonest slip of all.
        for (int i = 0; i + 1 < len; ++i) {
            QString s = key;
            std::swap(s[i], s[i + 1]);
            if (d.contains(s)) gather(s, 22);
        }
        for (int i = 0; i < len; ++i) {
            QString s = key;
            s.remove(i, 1);
            if (d.contains(s)) gather(s, 15);
        }
        // A finger on the key beside the right one, a letter typed for another
        // or one left out: the neighbours on the keyboard come first.
        for (int i = 0; i < len; ++i)
            for (QChar c = QLatin1Char('a'); c <= QLatin1Char('z'); c = QChar(c.unicode() + 1)) {
                if (c == key[i].toLower()) continue;
                QString s = key;
                // contains() minds case, so the new letter takes the case of the one it replaces.
                s[i] = key[i].isUpper() ? c.toUpper() : c;
                if (d.contains(s)) gather(s, keyboardNeighbours(key[i], c) ? 22 : 12);
            }
        for (int i = 0; i <= len; ++i)
            for (QChar c = QLatin1Char('a'); c <= QLatin1Char('z'); c = QChar(c.unicode() + 1)) {
                QString s = key;
                // The loop runs to len inclusive, so a letter can be added at the end: "hous"
                // becomes "house".
                s.insert(i, c);
                if (d.contains(s)) gather(s, 15);
            }
    }
    // 4. Sound-alikes, each table to its share of the limit.
    const QString code = soundCode(key);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t left = tables.size() - i;
        // With 20 words found and two tables, the first may fill up to 20 + 90 / 2 = 65 and the
        // last up to 110. The min keeps the unsigned subtraction from wrapping when more than 110
        // are found.
        const std::size_t limit =
            left == 1
                ? kMaxGathered
                : found.size() + (kMaxGathered - std::min<std::size_t>(found.size(), kMaxGathered)) / left;
        for (const QString &w : d.withSound(tables[i], code)) {
            if (found.size() >= limit) break;
            gather(w, 0);
        }
    }
    // 5. Scores.
    const QString lw = key.toLower();
    // For "recieve", "receive" has 22 for the swap, 8 for equal length, 5 for the start "rec" and
    // 3 for the end "ve": 38, and 4 more if the sound codes agree.
    auto score = [&](const Candidate &c) {
        const QString lc = c.word.toLower();
        int s = c.bonus;
        const int diff = std::abs(int(lc.size()) - len);
        static const int kLength[] = {8, 6, 4, 2, 1};
        if (diff <= 4) s += kLength[diff];
        if (diff <= (len > 10 ? 5 : 4)) {
            // Too short to compare four letters at either end, so each candidate gets the full 9 +
            // 5.
            if (len < 4) {
                s += 9 + 5;
            } else {
                static const int kStart[] = {0, 1, 3, 5, 9}, kEnd[] = {0, 2, 3, 4, 5};
                for (int n = 4; n >= 1; --n)
                    if (lc.startsWith(lw.left(n))) {
                        s += kStart[n];
                        break;
                    }
                for (int n = 4; n >= 1; --n)
                    if (lc.endsWith(lw.right(n))) {
                        s += kEnd[n];
                        break;
                    }
            }
            // Looks for letters 4 to 7, 5 to 8 or 6 to 9 of the word behind the candidate's second
            // letter; one hit is enough and counts once.
            if (len > 9)
                for (int p : {4, 5, 6})
                    if (lc.mid(2).contains(lw.mid(p - 1, 4))) {
                        s += 4;
                        break;
                    }
        }
        // Raises the score by a third, 12 becoming 16. A candidate more than five letters longer
        // or shorter stands at 0 here, and the s > 0 tests keep an equal sound from lifting it.
        if (diff > 3 && s > 0) s = int(s / 0.75);
        // A word that sounds the same is nearer than one that only looks alike.
        if (s > 0 && soundCode(c.word) == code) s += 4;
        return s;
    };
    std::vector<std::pair<int, QString>> scored;
    for (const Candidate &c : found) scored.emplace_back(score(c), c.word);
    // Stable, so equal scores keep the order in which the words were gathered.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (const auto &[s, w] : scored) {
        if (s <= 0 || out.size() >= kMaxShown) break;
        out << w;
    }
    return out;
}

}  // namespace spell
