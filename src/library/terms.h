// Finding library terms (glossary terms, artist and maker names) in an
// appraisal's texts. A term is found where it stands as whole words: it starts
// at the start of a word and ends at the end of one, without regard to case,
// so "Art" is found in "Art Deco" and "art" but not in "party" or "Artist".
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace library {

// The texts to search, indexed by the words they hold: looking a term up reads
// only the places where its first word occurs.
class TextIndex {
public:
    void add(const QString &text);
    bool contains(const QString &term) const;
    bool empty() const { return texts_.empty(); }

private:
    std::vector<QString> texts_;                              // upper case
    QHash<QString, std::vector<std::pair<int, int>>> words_;  // word -> (text, offset)
};

// The same test on one text, without an index.
bool containsTerm(const QString &text, const QString &term);

// The object fields searched for terms and names.
const std::vector<const char *> &objectTextFields();

}  // namespace library
