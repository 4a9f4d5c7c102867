/*
 * Finds a term in text where it stands as whole words, ignoring case. TextIndex::add stores each
 * non-blank text in upper case and notes where its words start; contains goes to the places of the
 * term's first word and compares the rest there. containsTerm makes the same test by scanning one
 * text, and contains falls back on it for terms that begin with a symbol.
 */
#include "library/terms.h"

namespace library {

namespace {

bool wordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// The term ends at the end of a word at `end` in `text` (or needs no boundary
// because it ends with something that is not part of a word).
bool endsAtBoundary(QStringView text, qsizetype end, QStringView term)
{
    if (term.isEmpty() || !wordChar(term.back())) return true;
    return end >= text.size() || !wordChar(text[end]);
}

bool startsAtBoundary(QStringView text, qsizetype at, QStringView term)
{
    if (term.isEmpty() || !wordChar(term.front())) return true;
    return at == 0 || !wordChar(text[at - 1]);
}

}  // namespace

bool containsTerm(const QString &text, const QString &term)
{
    const QString t = term.trimmed();
    if (t.isEmpty()) return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(t, from, Qt::CaseInsensitive);
        if (at < 0) return false;
        // A hit inside a word is passed over and the search resumes one character on: "Art" in
        // "party art" fails at 1 and is found at 6.
        if (startsAtBoundary(text, at, t) && endsAtBoundary(text, at + t.size(), t)) return true;
        from = at + 1;
    }
}

void TextIndex::add(const QString &text)
{
    if (text.trimmed().isEmpty()) return;
    const int n = int(texts_.size());
    texts_.push_back(text.toUpper());
    const QString &t = texts_.back();
    qsizetype i = 0;
    while (i < t.size()) {
        if (!wordChar(t[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < t.size() && wordChar(t[j])) ++j;
        words_[t.mid(i, j - i)].emplace_back(n, int(i));
        i = j;
    }
}

bool TextIndex::contains(const QString &term) const
{
    const QString t = term.trimmed().toUpper();
    if (t.isEmpty()) return false;
    if (!wordChar(t.front())) {
        // A term that does not begin with a word (rare): every text is searched.
        for (const QString &text : texts_)
            if (containsTerm(text, t)) return true;
        return false;
    }
    qsizetype j = 0;
    while (j < t.size() && wordChar(t[j])) ++j;
    // t.left(j) is the term's first word, so "ART DECO" is looked up under ART. The places stored
    // there are word starts already, which leaves the length, the remaining characters and the end
    // to check.
    const auto it = words_.constFind(t.left(j));
    if (it == words_.cend()) return false;
    for (const auto &[n, at] : *it) {
        const QString &text = texts_[std::size_t(n)];
        if (at + t.size() > text.size()) continue;
        if (QStringView(text).mid(at, t.size()) == t && endsAtBoundary(text, at + t.size(), t)) return true;
    }
    return false;
}

const std::vector<const char *> &objectTextFields()
{
    static const std::vector<const char *> f = {"descriptio", "type",       "material", "measure", "inscript",
                                                "features",   "title",      "subject",  "date",    "maker",
                                                "condition",  "provenance", "origin",   "flex1",   "flex2",
                                                "flex3",      "flex4"};
    return f;
}

}  // namespace library
