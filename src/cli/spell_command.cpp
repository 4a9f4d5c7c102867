// curavel-cli [--data DIR] spell "TEXT" | --file FILE [--list]: the suspect
// words of a text (or of a text file, refused as the program refuses it) as
// JSON lines, each with its reason and best suggestions; --list leaves the
// suggestions out.
#include <QFile>
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "spell/checker.h"
#include "spell/dictionary.h"
#include "spell/session.h"

namespace cli {

namespace {

// Checks a text for suspect words and prints one JSON object per line on standard output, with
// errors and the closing remark on standard error. The text comes from the argument or a file,
// then the data root is resolved and the dictionary opened, and a Checker walks the text until
// next() yields nothing. Offsets refer to that same text, so it must stay unchanged during the
// walk. Finding suspect words is still success: kOk is returned either way.
class SpellCmd : public Command {
public:
    explicit SpellCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "spell"; }
    const char *synopsis() const override { return "\"TEXT\" | --file FILE [--list]"; }
    int run(const QStringList &argsIn) override
    {
        QStringList args = argsIn;
        // Taken out before the arguments are counted, so --list may stand anywhere among them.
        const bool list = args.removeAll(QStringLiteral("--list")) > 0;
        QString text;
        const bool file = args.size() == 2 && args[0] == QLatin1String("--file");
        if (file) {
            // The engine's refusals: a file not there, one character, a line over 255 characters.
            auto read = spell::readCheckableFile(args[1]);
            if (!read) {
                printError(read.error());
                return kFailed;
            }
            text = *read;
        } else if (args.size() == 1 && !args[0].startsWith(QLatin1String("--"))) {
            text = args[0];
        } else {
            printError(11, QStringLiteral("usage: spell \"TEXT\" | --file FILE [--list]"));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        // Declared before the dictionary that is given its address, so it is destroyed after it.
        platform::ScriptedUi quiet;
        auto d = spell::Dictionary::open(root / "sharedfiles", &quiet);
        if (!d) {
            printError(d.error());
            return kFailed;
        }
        spell::Checker checker(**d, text, file);
        while (auto s = checker.next()) {
            if (list) {
                JsonObjectWriter w;
                w.string("word", text.mid(s->start, s->length));
                w.integer("offset", s->start);
                w.string("reason", spell::kindText(s->kind));
                std::printf("%s\n", w.finish().c_str());
                continue;
            }
            QStringList suggestions;
            // A capitalization finding carries its single proposal. An unknown word gets at most
            // ten suggestions, each recased after the word and given back its possessive ending.
            // Other kinds print an empty array.
            if (s->kind == spell::Kind::UnknownCapitalization)
                suggestions << s->proposal;
            else if (s->kind == spell::Kind::NotInDictionary)
                for (const QString &w : spell::suggest(**d, s->word, s->sentenceInitial).mid(0, 10))
                    suggestions << spell::matchCase(w, s->word) + s->possessive;
            // This string hides the --list flag of the same name for the rest of the loop body.
            std::string list = "[";
            for (int i = 0; i < suggestions.size(); ++i) list += (i ? "," : "") + jsonString(suggestions[i]);
            list += "]";
            JsonObjectWriter w;
            w.string("word", text.mid(s->start, s->length));
            w.integer("offset", s->start);
            w.string("reason", spell::kindText(s->kind));
            w.raw("suggestions", list);
            std::printf("%s\n", w.finish().c_str());
        }
        // Goes to standard error so that standard output holds nothing but JSON lines.
        std::fprintf(stderr, "%s\n", checker.endText(false).toUtf8().constData());
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> spellCommand(const QString &dataFolder)
{
    return std::make_unique<SpellCmd>(dataFolder);
}

}  // namespace cli
