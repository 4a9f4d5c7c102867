// The options of the time, expense and prospect commands and of their reports.
#pragma once

#include <QDate>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>

#include "cli/command.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "xbase/table.h"

namespace cli::timeexpense_options {

// --name VALUE options and --flag switches; anything else is a usage error.
struct Options {
    // Keyed by the option name with its dashes. A repeated option keeps the last value.
    std::map<QString, QString> values;
    QStringList flags;
    bool ok = true;
    // An absent option gives a null string; use has() to tell it from one given with an empty
    // value.
    QString get(const char *name) const
    {
        auto it = values.find(QString::fromLatin1(name));
        return it == values.end() ? QString() : it->second;
    }
    bool has(const char *name) const { return values.count(QString::fromLatin1(name)) > 0; }
};

inline Options parse(const QStringList &args, const QStringList &valued, const QStringList &switches)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        if (switches.contains(args[i])) {
            o.flags << args[i];
        } else if (valued.contains(args[i]) && i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: "--note --rate 5" sets the note
            // to "--rate", and the stray 5 then clears ok.
            o.values[args[i]] = args[i + 1];
            ++i;
        } else {
            o.ok = false;
        }
    }
    return o;
}

inline int argumentError(const QString &text)
{
    printError(11, text);
    return kUsage;
}

// Opens a table of the sharedfiles folder. rc is written only on failure, together with the null
// return.
inline std::unique_ptr<xbase::Table> openShared(const std::filesystem::path &root, const char *name, int &rc)
{
    auto t = xbase::Table::open(store::tablePath(root / "sharedfiles", name), xbase::OpenMode::Shared);
    if (!t) {
        rc = failedWith(t.error());
        return nullptr;
    }
    return std::move(*t);
}

// out is overwritten even when the text is no date, so a default held in it is lost; use it only
// after true.
inline bool date(const QString &text, QDate &out)
{
    out = QDate::fromString(text, Qt::ISODate);
    return out.isValid();
}

}  // namespace cli::timeexpense_options
