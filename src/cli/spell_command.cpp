// curavel-cli [--data DIR] spell "TEXT": the suspect words of a text as JSON
// lines, each with its reason and best suggestions.
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "platform/scripted_ui.h"
#include "spell/checker.h"
#include "spell/dictionary.h"

namespace cli {

namespace {

class SpellCmd : public Command {
public:
    explicit SpellCmd(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}
    const char *name() const override { return "spell"; }
    const char *synopsis() const override { return "\"TEXT\""; }
    int run(const QStringList &args) override
    {
        if (args.size() != 1) {
            printError(11, QStringLiteral("usage: spell \"TEXT\""));
            return kUsage;
        }
        std::filesystem::path root;
        if (int rc = resolveRoot(dataFolder_, root); rc != kOk) return rc;
        platform::ScriptedUi quiet;
        auto d = spell::Dictionary::open(root / "sharedfiles", &quiet);
        if (!d) {
            printError(d.error().number(), QString::fromStdString(d.error().text()));
            return kFailed;
        }
        spell::Checker checker(**d, args[0]);
        while (auto s = checker.next()) {
            QStringList suggestions;
            if (s->kind == spell::Kind::UnknownCapitalization) suggestions << s->proposal;
            else if (s->kind == spell::Kind::NotInDictionary)
                for (const QString &w : spell::suggest(**d, s->word, s->sentenceInitial).mid(0, 10))
                    suggestions << spell::matchCase(w, s->word) + s->possessive;
            std::string list = "[";
            for (int i = 0; i < suggestions.size(); ++i) list += (i ? "," : "") + jsonString(suggestions[i]);
            list += "]";
            JsonObjectWriter w;
            w.string("word", args[0].mid(s->start, s->length));
            w.integer("offset", s->start);
            w.string("reason", spell::kindText(s->kind));
            w.raw("suggestions", list);
            std::printf("%s\n", w.finish().c_str());
        }
        std::fprintf(stderr, "%s\n", checker.endText(false).toUtf8().constData());
        return kOk;
    }

private:
    QString dataFolder_;
};

}  // namespace

std::unique_ptr<Command> spellCommand(const QString &dataFolder) { return std::make_unique<SpellCmd>(dataFolder); }

}  // namespace cli
