// Checking one text: the scanner that finds suspect words one after another,
// the suggestions for a suspect, and the corrections made along the way.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace spell {

class Dictionary;

enum class Kind { NotInDictionary, UnknownCapitalization, Repeated };
QString kindText(Kind k);  // "Not in Dictionary", "Unknown capitalization", "Repeated Word"

struct Suspect {
    int start = 0;  // in the text, the whole word with any possessive
    int length = 0;
    QString word;        // as written, without a possessive "'s"
    QString possessive;  // "'s", "'S" or empty
    bool sentenceInitial = false;
    Kind kind = Kind::NotInDictionary;
    QString proposal;  // the dictionary's form, or the replacement made earlier
};

inline constexpr int kMaxRemembered = 150;
inline constexpr int kMaxGathered = 110;
inline constexpr int kMaxShown = 40;

// What one whole check keeps from text to text (an object's fields, all the
// objects): the words ignored for the rest of it and the corrections made
// (proposed again where the word comes back), whether repeated words are
// looked for, and how many suspects were put to the user.
struct CheckRun {
    QMap<QString, QString> remembered;  // word -> replacement, or a null string for "ignore all"
    bool detectRepeated = true;
    int suspects = 0;
};

class Checker {
public:
    // forFile: line feeds end sentences, as in a text file. run: the whole
    // check this text belongs to (none: this text alone).
    Checker(const Dictionary &dictionary, QString text, bool forFile = false, CheckRun *run = nullptr);
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;
    CheckRun &run() const { return *run_; }

    // The next suspect after the last one (or after the last replacement).
    std::optional<Suspect> next();
    const QString &text() const { return text_; }
    bool changed() const { return changed_; }

    // Replaces the suspect (a chosen suggestion takes the word's case pattern
    // and its possessive when `fromSuggestion`); later occurrences are proposed
    // the same correction.
    void replace(const Suspect &s, const QString &with, bool fromSuggestion);
    // Removes a repeated word with the blank before it.
    void removeRepeated(const Suspect &s);
    // Accepts the word for the rest of this text; false when the list is full.
    bool ignoreAll(const QString &word);

    // The end of the text: "No suspect words were found." and the like.
    QString endText(bool quit) const;
    int suspectCount() const { return suspects_; }

private:
    const Dictionary &d_;
    QString text_;
    bool forFile_;
    int pos_ = 0;
    bool initial_ = true;
    QString previous_;
    int checked_ = 0;
    int suspects_ = 0;
    bool changed_ = false;
    CheckRun own_;
    CheckRun *run_;
};

// The suggestions for a word, best first (at most 40, none scoring 0).
QStringList suggest(const Dictionary &d, const QString &word, bool sentenceInitial);
// A suggestion in the case pattern of the word it replaces.
QString matchCase(const QString &suggestion, const QString &original);
// The common words accepted without a lookup.
bool isCommonWord(const QString &word);

}  // namespace spell
