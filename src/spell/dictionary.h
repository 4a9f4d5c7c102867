// The spell checker's dictionary: three word tables of the shared files, split
// by word length (words1: 1-8, words2: 9-12, words3: 13-20 letters), held in
// memory while checking so lookups cost no disk reads. Words are stored as
// written: a proper noun keeps its capital.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace spell {

// The table of a word of this length: 0, 1 or 2 (-1 outside 1..20).
int tableFor(int length);
inline constexpr int kWidths[3] = {8, 12, 20};

class Dictionary {
public:
    ~Dictionary();
    // Opens the shared folder's three tables. A missing index is rebuilt first
    // (with the six notices); a SOUND tag whose order disagrees with our Soundex
    // codes is rebuilt when the table can be had alone.
    static xbase::Result<std::unique_ptr<Dictionary>> open(const std::filesystem::path &shared,
                                                           platform::Ui *ui = nullptr);
    // A dictionary in memory only (tests, tools).
    static std::unique_ptr<Dictionary> fromWords(const QStringList &words);

    bool contains(const QString &word) const;  // exactly as written
    // The dictionary's form of a word written in another case ("paris" -> "Paris").
    QString anyCase(const QString &word) const;
    // Words of one table beginning with prefix (case as given), in TEXT order.
    QStringList withPrefix(int table, const QString &prefix, int max) const;
    // Words of one table with this Soundex code, in SOUND order.
    const QStringList &withSound(int table, const QString &code) const;
    // Every word of one table, in TEXT order.
    const QStringList &words(int table) const { return sorted_[table]; }

    enum class Added { Added, AlreadyThere, Locked };
    xbase::Result<Added> add(const QString &word);
    enum class Removed { Removed, NotThere, OtherCase, Locked };
    // Looked up as typed, then in lower case, then in upper case; only the exact
    // word is removed (blanked, so the record is reused by the next added word).
    xbase::Result<Removed> remove(const QString &word, QString *found = nullptr);
    // Imports a text file of one word per line; the number added.
    xbase::Result<int> import(const QString &file);
    // Words added to the tables in one go (each table locked once); those
    // already there are passed over. The number added; notAdded gets those a
    // table another user held kept out.
    xbase::Result<int> learn(const QStringList &words, QStringList *notAdded = nullptr);

private:
    void index(int table, const QString &word, bool keepSorted = false);
    // One table's words (record order), their Soundex codes and their TEXT order.
    void fill(int table, const QStringList &words, const QStringList &codes,
              const std::vector<std::uint32_t> &order);
    void unindex(int table, const QString &word);
    std::unique_ptr<xbase::Table> tables_[3];
    QStringList sorted_[3];
    QSet<QString> exact_;
    // Lower case -> the stored form; made when first asked for.
    void lowerIndex() const;
    mutable QHash<QString, QString> lower_;
    mutable QStringList unlowered_[3];
    // The Soundex index is made when suggestions first need it: a check
    // without suggestions never does.
    void soundIndex(int table) const;
    mutable QHash<QString, QStringList> sound_[3];
    mutable QStringList unsoundedWords_[3], unsoundedCodes_[3];
};

// The program's dictionary of a data tree, opened once and kept while the
// program runs; nullptr (after the message) when it cannot be opened.
Dictionary *sharedDictionary(const std::filesystem::path &root, platform::Ui &ui);
// Closes that dictionary's tables (before a restore or a retrieval replaces or
// checks the shared files); the next sharedDictionary() opens it again.
void closeSharedDictionary();

}  // namespace spell
