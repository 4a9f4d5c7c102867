/*
 * Turns a command's synopsis text into a list of options and checks arguments against it before
 * the command runs. optionsOf does the parsing; unknownOption and missingOption compare its result
 * with the words given, and runChecked joins the unknown-option check to the run. A change to a
 * synopsis therefore changes what is accepted. Apart from this, becomeProgram replaces the running
 * process with a neighbouring program.
 */
#include "cli/options.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QRegularExpression>
#include <cstdio>

#include "cli/command.h"

namespace cli {

std::vector<OptionSpec> optionsOf(const QString &synopsis)
{
    std::vector<OptionSpec> out;
    // Brackets, parentheses and bars are tokens of their own; other text splits at spaces. "[--pdf
    // FILE]" gives "[", "--pdf", "FILE", "]".
    static const QRegularExpression word(QStringLiteral(R"(\[|\]|\(|\)|\||[^\s\[\]()|]+)"));
    QStringList tokens;
    for (auto it = word.globalMatch(synopsis); it.hasNext();) tokens << it.next().captured();
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens[i];
        if (t == QLatin1String("[")) {
            ++depth;
            continue;
        }
        if (t == QLatin1String("]")) {
            depth = std::max(0, depth - 1);
            continue;
        }
        QString name = t;
        while (name.endsWith(QLatin1Char(',')) || name.endsWith(QLatin1Char(';'))) name.chop(1);
        if (!name.startsWith(QLatin1String("--")) || name.size() < 3) continue;
        // "--values|--no-values" arrives as two options either side of the bar.
        OptionSpec o;
        o.name = name;
        o.required = depth == 0;
        const QString next = i + 1 < tokens.size() ? tokens[i + 1] : QString();
        // A value is a next token that starts with a letter or a quote. In "--kinds | [--kind" the
        // next token is a bar, so --kinds takes none.
        o.value = !next.isEmpty() && (next[0].isLetter() || next[0] == QLatin1Char('"')) &&
                  !next.startsWith(QLatin1String("--"));
        if (o.value) o.valueName = next;
        bool known = false;
        // Repeated mentions merge: a value in one is enough, but required needs all of them
        // outside brackets.
        for (auto &e : out)
            if (e.name == o.name) {
                if (!e.value && o.value) e.valueName = o.valueName;
                e.value = e.value || o.value;
                e.required = e.required && o.required;
                known = true;
            }
        if (!known) out.push_back(o);
    }
    return out;
}

namespace {

// Points into the vector, so it lasts only as long as that is unchanged; null when not found.
const OptionSpec *find(const std::vector<OptionSpec> &options, const QString &name)
{
    for (const auto &o : options)
        if (o.name == name) return &o;
    return nullptr;
}

}  // namespace

QString unknownOption(const std::vector<OptionSpec> &options, const QStringList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--")) || a.size() < 3) continue;
        const OptionSpec *o = find(options, a);
        if (!o) return a;
        // Steps over the value, so one that begins with "--" is not taken for an option.
        if (o->value) ++i;
    }
    return {};
}

QString missingOption(const std::vector<OptionSpec> &options, const QStringList &args)
{
    for (const auto &o : options)
        if (o.required && !args.contains(o.name))
            return o.value ? o.name + QLatin1Char(' ') + o.valueName : o.name;
    return {};
}

int runChecked(Command &c, const QStringList &args, const QString &how)
{
    if (!c.checksOwnOptions()) {
        const QString unknown = unknownOption(optionsOf(QString::fromUtf8(c.synopsis())), args);
        if (!unknown.isEmpty()) {
            printError(11, QStringLiteral("unknown option '%1'").arg(unknown));
            std::fprintf(stderr, "usage: %s %s\n", how.toUtf8().constData(), c.synopsis());
            return kUsage;
        }
    }
    return c.run(args);
}

int becomeProgram(const char *name, char **argv)
{
    std::error_code ec;
    // The program is looked for beside the running executable, not on the PATH.
    const std::filesystem::path next =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name;
    // The pointer stays good because next lives until execv replaces the process. execv returns
    // only on failure, so what follows is the error path.
    argv[0] = const_cast<char *>(next.c_str());
    ::execv(next.c_str(), argv);
    printError(1,
               QStringLiteral("cannot start %1: %2")
                   .arg(QString::fromStdString(next.string()), QString::fromLocal8Bit(std::strerror(errno))));
    return kFailed;
}

}  // namespace cli
