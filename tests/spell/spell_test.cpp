#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "platform/scripted_ui.h"
#include "spell/checker.h"
#include "spell/dictionary.h"
#include "spell/session.h"
#include "store/catalogue.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using spell::Decision;
using spell::Kind;

namespace {

// Answers the suspect dialog from a queue (ignore once when it runs dry) and
// records what it was asked.
class ScriptedPrompt : public spell::Prompt {
public:
    // One entry is used up for each suspect, from the front. Entries left over would go to the
    // next check that uses the same prompt, so the tests assign a whole new queue rather than add
    // to it.
    std::deque<Decision> answers;
    // Holds copies of the values, because the references passed to ask() need not outlive the
    // call.
    struct Asked {
        QString word;
        Kind kind;
        QString proposal;
        QStringList suggestions;
    };
    std::vector<Asked> asked;
    Decision ask(const spell::Checker &, const spell::Suspect &s, const QStringList &suggestions) override
    {
        // Recorded before the queue is looked at, so a suspect that no answer was queued for is
        // still counted. That is what lets a test prove a word was asked about only once.
        asked.push_back({s.word, s.kind, s.proposal, suggestions});
        if (answers.empty()) return {};
        Decision d = answers.front();
        answers.pop_front();
        return d;
    }
};

// Runs the scanner alone, with no prompt and no session: next() is called until it yields nothing.
// No word is corrected or ignored on the way.
std::vector<spell::Suspect> suspects(const spell::Dictionary &d, const QString &text)
{
    spell::Checker c(d, text);
    std::vector<spell::Suspect> out;
    while (auto s = c.next()) out.push_back(*s);
    return out;
}

// The installed dictionary: Debian's American English word list.
spell::Dictionary &english()
{
    // Declared before the dictionary because statics are destroyed in reverse order: the folder
    // must outlast the dictionary opened from it.
    static QTemporaryDir tmp;
    // The lambda runs on the first call only, so the install is paid for once. Every later caller
    // gets the same object, and a word added by one test would be seen by the next.
    static std::unique_ptr<spell::Dictionary> d = [] {
        const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
        EXPECT_TRUE(store::install(root).ok());
        auto opened = spell::Dictionary::open(root / "sharedfiles");
        EXPECT_TRUE(opened.ok());
        // ASSERT cannot be used in a function that returns a value, so a failed open is recorded
        // by EXPECT and an empty dictionary keeps the returned reference valid.
        return opened ? std::move(*opened) : spell::Dictionary::fromWords({});
    }();
    return *d;
}

}  // namespace

TEST(SpellScanner, RepeatedWordsCapitalsAndLengths)
{
    auto d = spell::Dictionary::fromWords({"best", "Paris", "lovely", "chair", "chain", "charm"});
    // "the the" inside a sentence is repeated; "that that" is English; a sentence start is not compared.
    auto s = suspects(*d, "It is the the best. The the best, that that best.");
    // "It", "is", "the" and "that" are missing from the list above and still raise no suspect, so
    // the repeated word is the only one.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, Kind::Repeated);
    EXPECT_EQ(spell::kindText(s[0].kind), "Repeated Word");
    // The suspect is the second "the": "It is the " takes up offsets 0 to 9.
    EXPECT_EQ(s[0].start, 10);

    // A capitalized dictionary word passes at a sentence start; odd capitals do not.
    EXPECT_TRUE(suspects(*d, "Paris is lovely.").empty());
    s = suspects(*d, "It is pARis.");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, Kind::UnknownCapitalization);
    // The proposal is the spelling held in the list, not the typed letters with only the first one
    // raised.
    EXPECT_EQ(s[0].proposal, "Paris");
    EXPECT_EQ(spell::kindText(s[0].kind), "Unknown capitalization");

    // Words outside 2..20 letters, numbers and skip characters are passed over.
    EXPECT_TRUE(suspects(*d, "a 123 x-y $45 abcdefghijklmnopqrstu").empty());
    // From a to t is 20 letters, the longest word that is still looked up; being unknown, it is
    // reported.
    s = suspects(*d, "abcdefghijklmnopqrst");
    EXPECT_EQ(s.size(), 1u);  // 20 letters are checked

    // A possessive is checked without its "'s".
    s = suspects(*d, "the chiar's legs");
    // The second suspect is "legs", which this list does not have.
    ASSERT_EQ(s.size(), 2u);
    // Word and possessive are kept apart, so the lookup sees "chiar" and a replacement can be
    // given its ending back.
    EXPECT_EQ(s[0].word, "chiar");
    EXPECT_EQ(s[0].possessive, "'s");
}

TEST(SpellSession, ReplaceIgnoreAllAndEndTexts)
{
    auto d = spell::Dictionary::fromWords({"chair", "legs", "oak", "with", "Table"});
    platform::ScriptedUi ui;
    ScriptedPrompt prompt;
    // A suggestion takes the word's case and gets its possessive back; the
    // correction is proposed again for the next occurrence.
    prompt.answers = {{Decision::Action::Replace, "chair", true},
                      {Decision::Action::Replace, "chair", false}};
    ui.answer(platform::Answer::Yes);  // save the changes
    auto o = spell::checkText(*d, "Chiar's legs, oak chiar", prompt, ui);
    EXPECT_TRUE(o.completed && o.accepted && o.changed);
    EXPECT_EQ(o.text, "Chair's legs, oak chair");
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].proposal, "chair");
    EXPECT_TRUE(ui.shown(
        "No more suspect words have been found.\n\nDo you want to save the spelling changes you made?"));

    // "Ignore all": later occurrences pass.
    prompt.asked.clear();
    prompt.answers = {{Decision::Action::IgnoreAll, {}, false}};
    o = spell::checkText(*d, "zorb chair zorb oak zorb", prompt, ui);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_FALSE(o.changed);

    // Nothing wrong; nothing to check; declined changes are dropped.
    ui.clear();
    spell::checkText(*d, "Oak chair with legs.", prompt, ui);
    EXPECT_EQ(ui.texts(), QStringList{"No suspect words were found."});
    ui.clear();
    spell::checkText(*d, "1 2 3", prompt, ui);
    EXPECT_EQ(ui.texts(), QStringList{"No words were found that could be checked."});
    prompt.answers = {{Decision::Action::Replace, "oak", false}};
    ui.answer(platform::Answer::No);
    o = spell::checkText(*d, "oka chair", prompt, ui);
    EXPECT_FALSE(o.accepted);
    EXPECT_EQ(o.text, "oka chair");
    // Quitting keeps nothing.
    prompt.answers = {{Decision::Action::Cancel, {}, false}};
    o = spell::checkText(*d, "oka chair", prompt, ui);
    EXPECT_FALSE(o.completed);
}

TEST(SpellSuggestions, EnglishDictionary)
{
    spell::Dictionary &d = english();
    ASSERT_TRUE(d.contains("chair"));
    ASSERT_TRUE(d.contains("Paris"));
    EXPECT_FALSE(d.contains("chair's"));  // possessives are not stored
    const QStringList chiar = spell::suggest(d, "chiar", false);
    // Must stop the test here, because first() may not be called on an empty list.
    ASSERT_FALSE(chiar.isEmpty());
    EXPECT_EQ(chiar.first(), "chair");
    EXPECT_LE(chiar.size(), spell::kMaxShown);
    // One letter is missing here, where "chiar" has two swapped; in both cases the intended word
    // has to rank first, not merely appear.
    EXPECT_EQ(spell::suggest(d, "mahogny", false).first(), "mahogany");
    // Only presence is required for this short word, not first place.
    EXPECT_TRUE(spell::suggest(d, "teh", false).contains("the"));
    // The letters come from the first argument and the pattern of capitals from the second: all
    // capitals give all capitals, a leading capital gives a leading capital.
    EXPECT_EQ(spell::matchCase("chair", "CHIAR"), "CHAIR");
    EXPECT_EQ(spell::matchCase("chair", "Chiar"), "Chair");

    // "chiar's" becomes "chair's" through the first suggestion.
    platform::ScriptedUi ui;
    ScriptedPrompt prompt;
    // Uses the suggestion as the list returned it, so suggesting and replacing are tested as one
    // chain.
    prompt.answers = {{Decision::Action::Replace, chiar.first(), true}};
    ui.answer(platform::Answer::Yes);
    EXPECT_EQ(spell::checkText(d, "A mahogany chiar's leg.", prompt, ui).text, "A mahogany chair's leg.");
}

TEST(SpellDictionary, TheTradesOwnWordsAreNotFlagged)
{
    spell::Dictionary &d = english();
    const QString text = QStringLiteral(
        "A Gorham sterling teapot with repoussé flowers, an ormolu-mounted commode, "
        "a Lalique vase, cloisonné cups and a painting with fine craquelure.");
    const auto found = suspects(d, text);
    QStringList words;
    for (const auto &s : found) words << text.mid(s.start, s.length);
    EXPECT_TRUE(found.empty()) << words.join(", ").toStdString();
    EXPECT_GE(store::tradeWords().size(), 1000);
}

TEST(SpellDictionary, AddRemoveAndReuse)
{
    QTemporaryDir tmp;
    const fs::path shared(tmp.path().toStdString());
    for (const char *n : {"words1", "words2", "words3"})
        ASSERT_TRUE(store::createTable(*store::findTable(n), shared).ok());
    auto opened = spell::Dictionary::open(shared);
    ASSERT_TRUE(opened.ok());
    spell::Dictionary &d = **opened;
    // A dictionary is given the trade's words once; the tables then hold them.
    EXPECT_TRUE(d.contains("ozt") && d.contains("inpainting"));
    const std::uint32_t given =
        (*xbase::Table::open(shared / "words1.dbf", xbase::OpenMode::ReadOnly))->recordCount();
    EXPECT_GT(given, 1000u);
    EXPECT_EQ(*d.add("Curavel"), spell::Dictionary::Added::Added);
    EXPECT_EQ(*d.add("Curavel"), spell::Dictionary::Added::AlreadyThere);
    EXPECT_EQ(*d.add("appraisership"), spell::Dictionary::Added::Added);  // 13 letters: the third table
    EXPECT_TRUE(d.contains("Curavel"));
    EXPECT_EQ(d.anyCase("CURAVEL"), "Curavel");
    QString found;
    EXPECT_EQ(*d.remove("curavel", &found), spell::Dictionary::Removed::OtherCase);
    EXPECT_EQ(found, "Curavel");
    EXPECT_EQ(*d.remove("nowhere"), spell::Dictionary::Removed::NotThere);
    EXPECT_EQ(*d.remove("Curavel"), spell::Dictionary::Removed::Removed);
    EXPECT_FALSE(d.contains("Curavel"));
    // The blanked record takes the next word; the words come back on opening again.
    EXPECT_EQ(*d.add("Zebulon"), spell::Dictionary::Added::Added);
    // A trade word the office removes is not given back at the next opening.
    EXPECT_EQ(*d.remove("ozt"), spell::Dictionary::Removed::Removed);
    opened->reset();
    auto again = spell::Dictionary::open(shared);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE((*again)->contains("Zebulon"));
    EXPECT_TRUE((*again)->contains("appraisership"));
    EXPECT_FALSE((*again)->contains("Curavel"));
    EXPECT_FALSE((*again)->contains("ozt"));
    auto t = xbase::Table::open(shared / "words1.dbf", xbase::OpenMode::ReadOnly);
    EXPECT_EQ((*t)->recordCount(), given + 1);
}

// An installation made before a word joined the trade's list gets it once.
TEST(SpellDictionary, AnOlderInstallationLearnsTheTradesNewWords)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    const fs::path shared = root / "sharedfiles";
    {
        auto d = spell::Dictionary::open(shared);
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(*(*d)->remove("pontil"), spell::Dictionary::Removed::Removed);
    }
    // As an earlier version left it: no record of the words given.
    QStringList given = store::givenTradeWords(shared);
    ASSERT_TRUE(given.contains("pontil"));
    given.removeAll("pontil");
    ASSERT_TRUE(store::recordGivenTradeWords(shared, given).ok());
    auto d = spell::Dictionary::open(shared);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE((*d)->contains("pontil"));
    EXPECT_TRUE(store::givenTradeWords(shared).contains("pontil"));
}

// A start reads the words from the cache the one before left beside the
// tables, with the same lists and suggestions in the same order; a change to a
// table, or a damaged cache, sends it back to the tables.
TEST(SpellDictionary, TheWordCacheStandsInForTheTablesUntilOneChanges)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    const fs::path shared = root / "sharedfiles";
    auto fresh = spell::Dictionary::open(shared);
    ASSERT_TRUE(fresh.ok());
    // Without this the second open could be reading the tables again, and the comparisons below
    // would prove nothing about the cache.
    ASSERT_TRUE(fs::exists(shared / "words.cache"));
    auto cached = spell::Dictionary::open(shared);
    ASSERT_TRUE(cached.ok());
    for (int t = 0; t < 3; ++t) EXPECT_EQ((*cached)->words(t), (*fresh)->words(t));
    // Whole lists are compared, so a suggestion that only changed its rank fails as well.
    for (const char *typo : {"chiar", "mahogny", "silvr", "porcelian"})
        EXPECT_EQ(spell::suggest(**cached, typo, false), spell::suggest(**fresh, typo, false)) << typo;
    EXPECT_EQ((*cached)->anyCase("paris"), "Paris");

    // Changes a table after the cache was written; the next open must notice that the cache is out
    // of date.
    EXPECT_EQ(*(*fresh)->add("Curavelware"), spell::Dictionary::Added::Added);
    // Both dictionaries are released, so the open that follows stands for a new start of the
    // program.
    fresh->reset();
    cached->reset();
    auto after = spell::Dictionary::open(shared);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE((*after)->contains("Curavelware"));
    after->reset();

    QFile damaged(QString::fromStdString((shared / "words.cache").string()));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Cutting the file in half leaves a beginning that is still in order, so the damage has to be
    // noticed from the missing rest.
    ASSERT_TRUE(damaged.resize(damaged.size() / 2));
    damaged.close();
    auto again = spell::Dictionary::open(shared);
    ASSERT_TRUE(again.ok());
    // The added word and an installed one are both looked for: the tables must be read in full,
    // not just their latest change.
    EXPECT_TRUE((*again)->contains("Curavelware"));
    EXPECT_TRUE((*again)->contains("chair"));
}

TEST(SpellFields, OneObjectIsCheckedWithoutWaitingAndEndsOnce)
{
    NewAppraisalTree tree("Walker");
    auto [ui, clock, open] = std::tie(tree.ui, tree.clock, tree.open);
    auto d = spell::Dictionary::fromWords(
        {"walnut", "chest", "with", "four", "drawers", "good", "condition", "english"});
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Robin Hale")});
    ASSERT_TRUE(*e.add());
    ASSERT_TRUE(store::RecordWriter(e.table())
                    .text("descriptio", "Walnut chest with four drawers.")
                    .text("condition", "Good condition.")
                    .text("origin", "English")
                    .replace()
                    .ok());
    ASSERT_TRUE(e.save().ok());
    ScriptedPrompt prompt;  // no suspect: no answers needed
    ui.clear();
    EXPECT_TRUE(spell::checkObject(open, *d, prompt, ui, clock, "Robin"));
    int waits = 0, ends = 0;
    for (const auto &ev : ui.events()) {
        waits += ev.kind == platform::ScriptedUi::Event::Kind::Notice;  // a notice holds the check up
        ends += ev.text == "No suspect words were found.";
    }
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(ends, 1) << ui.texts().join(" | ").toStdString();
    EXPECT_TRUE(ui.shown("Now Checking Description Field"));  // where it has got to, on the status line
    EXPECT_TRUE(ui.shown("Spell Check Finished"));
}

TEST(SpellFields, DriversWriteBackAndSkipKeys)
{
    SampleTree tree;
    auto [ui, open] = std::tie(tree.ui, tree.open);
    auto d = spell::Dictionary::fromWords({"mahogany", "chest", "with", "drawers", "brass"});
    xbase::Table &object = *open.table("object");
    ASSERT_TRUE(object.goTop().ok());
    ASSERT_TRUE(store::RecordWriter(object)
                    .text("descriptio", "  mahogny  chest  with drawers ")
                    .text("type", "x")
                    .text("category", "Qqqq")
                    .replace()
                    .ok());
    ScriptedPrompt prompt;
    prompt.answers = {{Decision::Action::Replace, "mahogany", true}};
    ui.answer(platform::Answer::Yes);
    EXPECT_TRUE(spell::checkField(object, "descriptio", *d, prompt, ui));
    EXPECT_EQ(store::RecordReader(object).text("descriptio").value(),
              "mahogany chest with drawers");  // blanks collapsed
    ui.clear();
    EXPECT_TRUE(spell::checkField(object, "type", *d, prompt, ui));  // one character: refused, left as it is
    EXPECT_EQ(ui.texts(), QStringList{"Field must contain more than one character"});

    // All objects: keys and copies are never put to the user; quitting stops there.
    prompt.asked.clear();
    prompt.answers = {{Decision::Action::Cancel, {}, false}};
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    EXPECT_FALSE(spell::checkAllObjects(open, *d, prompt, ui, clock, {true, false, false}));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_NE(prompt.asked[0].word, "Qqqq");
    EXPECT_TRUE(ui.shown("Quit spell checking!"));
    ASSERT_TRUE(object.goTop().ok());
    EXPECT_FALSE(
        store::RecordReader(object).dateTime("last_spell").value().isValid());  // not checked to the end
}

TEST(SpellFiles, ACheckedFileIsRewrittenWhole)
{
    QTemporaryDir tmp;
    auto d = spell::Dictionary::fromWords({"oak", "chair", "legs"});
    const QString path = tmp.filePath("notes.txt");
    {
        // The file is closed when this block ends, which writes the bytes out before checkFile
        // reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("oka chair\nthree legs\n");
    }
    platform::ScriptedUi ui;
    ScriptedPrompt prompt;
    // There are two suspects: "oka" is replaced, and "three", which the list lacks, is let through
    // once.
    prompt.answers = {{Decision::Action::Replace, "oak", false}, {Decision::Action::IgnoreOnce, {}, false}};
    ui.answer(platform::Answer::Yes);
    EXPECT_TRUE(spell::checkFile(*d, path, prompt, ui));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The second line and both line ends must survive, although only the first line was corrected.
    EXPECT_EQ(f.readAll(), QByteArray("oak chair\nthree legs\n"));
    // A missing file says why.
    ui.clear();
    EXPECT_FALSE(spell::checkFile(*d, tmp.filePath("gone.txt"), prompt, ui));
    EXPECT_TRUE(ui.texts().first().endsWith(" because it was not found!"));
}

// "Ignore All" lasts for the whole check of an object, and "Detect repeated
// words" switched off in the dialog stays off for the rest of it.
TEST(SpellFields, IgnoreAllAndTheRepeatedWordsSwitchHoldForTheWholeCheck)
{
    NewAppraisalTree tree("Ignore");
    auto [ui, clock, open] = std::tie(tree.ui, tree.clock, tree.open);
    auto d =
        spell::Dictionary::fromWords({"sterling", "bowl", "very", "good", "condition", "by", "a", "plain"});
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Robin Hale")});
    ASSERT_TRUE(*e.add());
    ASSERT_TRUE(store::RecordWriter(e.table())
                    .text("condition", "Good condition, very very good, by Zorbo.")
                    .text("descriptio", "Sterling bowl by Zorbo, plain plain.")
                    .text("maker", "Zorbo")
                    .replace()
                    .ok());
    ASSERT_TRUE(e.save().ok());
    ScriptedPrompt prompt;
    Decision offRepeated{Decision::Action::IgnoreOnce, {}, false};
    offRepeated.detectRepeated = false;
    // The condition comes first: its repeated word (the switch goes off), then Zorbo (ignored for all).
    prompt.answers = {offRepeated, {Decision::Action::IgnoreAll, {}, false}};
    EXPECT_TRUE(spell::checkObject(open, *d, prompt, ui, clock, "Robin"));
    ASSERT_EQ(prompt.asked.size(), 2u) << "asked about: " << [&] {
        std::string s;
        for (const auto &a : prompt.asked) s += a.word.toStdString() + " ";
        return s;
    }();
    EXPECT_EQ(prompt.asked[0].kind, Kind::Repeated);
    EXPECT_EQ(prompt.asked[1].word, "Zorbo");
}

// Suggestions: the word a slip of the finger meant comes first.
TEST(SpellSuggestions, KeyboardNeighboursAndSwappedLettersComeFirst)
{
    const struct {
        const char *typed, *meant;
    } cases[] = {
        {"chect", "chest"},                              // t beside the s
        {"bowk", "bowl"},                                // k beside the l
        {"tabel", "table"},                              // two letters the wrong way round
        {"hallnark", "hallmark"},                        // n beside the m, in the case typed
        {"silvet", "silver"},     {"pontel", "pontil"},  // a trade word
    };
    for (const auto &c : cases) {
        const QStringList s = spell::suggest(english(), QString::fromLatin1(c.typed), false);
        ASSERT_FALSE(s.isEmpty()) << c.typed;
        EXPECT_EQ(s.front(), QString::fromLatin1(c.meant))
            << c.typed << ": " << s.mid(0, 5).join(", ").toStdString();
    }
}

// Set Details: the object's set lines as one check; what is ignored on one
// line is not asked again on the next.
TEST(SpellFields, TheSetLinesAreOneCheck)
{
    NewAppraisalTree tree("Sets");
    auto [ui, clock, open] = std::tie(tree.ui, tree.clock, tree.open);
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Robin Hale")});
    ASSERT_TRUE(*e.add());
    ASSERT_TRUE(e.save().ok());
    xbase::Table &sets = *open.table("objectset");
    const qint64 serial = store::serialOf(e.table());
    for (const char *desc : {"Dinner frok, Zorbo pattern", "Salad frok, Zorbo pattern"})
        ASSERT_TRUE(store::RecordWriter(sets).integer("serialno", serial).text("desc", desc).append().ok());
    auto d = spell::Dictionary::fromWords({"dinner", "fork", "salad", "pattern"});
    ScriptedPrompt prompt;
    prompt.answers = {{Decision::Action::Replace, "fork", true},
                      {Decision::Action::IgnoreAll, {}, false},
                      {Decision::Action::Replace, "fork", false}};
    ui.answer(platform::Answer::Yes);
    spell::CheckRun run;
    EXPECT_TRUE(spell::checkSetLines(open, *d, prompt, ui, &run));
    ASSERT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[2].proposal, "fork")
        << "the correction made on the first line is proposed on the next";
    std::vector<QString> stored;
    for (std::uint32_t r : store::recordsWith(sets, "serialno", serial)) {
        ASSERT_TRUE(sets.go(r).ok());
        stored.push_back(store::RecordReader(sets).text("desc").value().trimmed());
    }
    EXPECT_EQ(stored, (std::vector<QString>{"Dinner fork, Zorbo pattern", "Salad fork, Zorbo pattern"}));
}
