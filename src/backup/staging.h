// Pieces the backup and restore code share: numbered failures with their own
// text, and a staging folder removed with everything in it when done.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "xbase/error.h"

namespace backup {

// "name (n).ext": another file of the same name kept beside the first.
inline QString numberedName(const QString &file, int n)
{
    const QFileInfo fi(file);
    return fi.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
           (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
}

inline xbase::Error failure(xbase::Err code, const QString &text)
{
    return xbase::Error{code, text.toStdString()};
}

struct Staging {
    std::unique_ptr<QTemporaryDir> dir;
    std::filesystem::path path;
    std::filesystem::path parent;
    explicit Staging(const std::filesystem::path &parentFolder) : parent(parentFolder)
    {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        dir = std::make_unique<QTemporaryDir>(QString::fromStdString((parent / "XXXXXX").string()));
        if (dir->isValid()) path = std::filesystem::path(dir->path().toStdString());
    }
    // The staging folder goes, and its parent too when nothing else is left in it.
    ~Staging()
    {
        dir.reset();
        std::error_code ec;
        std::filesystem::remove(parent, ec);  // only when empty
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;
    bool ok() const { return !path.empty(); }
};

}  // namespace backup
