// The options a command names in its synopsis, read from the synopsis itself:
// so the usage text, the unknown-option check and the completion stay one list.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace cli {

struct OptionSpec {
    QString name;           // "--pdf"
    bool value = false;     // takes the word after it ("--pdf FILE")
    QString valueName;      // that word as the synopsis names it ("FILE")
    bool required = false;  // outside every [bracket] of the synopsis
};

// "--category NAME [--no-images]": --category (required, a value), --no-images.
std::vector<OptionSpec> optionsOf(const QString &synopsis);

// The first argument that looks like an option ("--word") and that the
// options do not name, skipping the values of those that take one; empty when
// there is none.
QString unknownOption(const std::vector<OptionSpec> &options, const QStringList &args);

// The first required option the arguments leave out, as the synopsis writes
// it ("--category NAME"); empty when none.
QString missingOption(const std::vector<OptionSpec> &options, const QStringList &args);

class Command;

// Runs the command after the check that every option is one its synopsis
// names (unless it checks its own); an unknown one is a usage error (2).
// how: the words that call it ("curavel-cli report"), for the usage line.
int runChecked(Command &c, const QStringList &args, const QString &how);

}  // namespace cli
