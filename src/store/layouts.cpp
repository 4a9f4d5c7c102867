/*
 * Keeps a folder of JSON report layouts in step with the set compiled into the library. Both entry
 * points walk the same sorted list, which is read from the resources once. One adds only absent
 * files, while the other also replaces files whose bytes differ, after copying the old ones aside.
 * Either way the bytes reach the disk through one helper that writes a temporary file and renames
 * it.
 */
#include "store/layouts.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>

// The layouts are a resource of this library: registered before their first use.
static void initLayoutResources()
{
    // The macro declares a function at its point of use, so it must be expanded outside any
    // namespace; hence this global wrapper.
    Q_INIT_RESOURCE(layouts);
}

namespace store {

namespace fs = std::filesystem;

namespace {

QString qs(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

xbase::Status writeFile(const fs::path &to, const QByteArray &bytes)
{
    // Written beside and renamed into place: a layout is whole or not there.
    const fs::path part = fs::path(to).concat(".part");
    QFile out(qs(part));
    // A short write counts as failure, and the flush brings out errors in buffered data before the
    // rename can publish the file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        out.close();
        QFile::remove(qs(part));
        return xbase::Error{xbase::Err::WriteFailed,
                            "The report layout " + to.string() + " cannot be written"};
    }
    out.close();
    std::error_code ec;
    fs::rename(part, to, ec);
    if (ec) {
        QFile::remove(qs(part));
        return xbase::Error{xbase::Err::WriteFailed,
                            "The report layout " + to.string() + " cannot be written: " + ec.message()};
    }
    return {};
}

// An unreadable file yields the same empty array as an empty one, so refreshLayouts sees it as
// different from a non-empty layout.
QByteArray readFile(const fs::path &p)
{
    QFile f(qs(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

const std::vector<std::pair<std::string, QByteArray>> &shippedLayouts()
{
    static const std::vector<std::pair<std::string, QByteArray>> all = [] {
        initLayoutResources();
        std::vector<std::pair<std::string, QByteArray>> v;
        QDirIterator it(QStringLiteral(":/layouts"), {QStringLiteral("*.json")}, QDir::Files);
        while (it.hasNext()) {
            const QString from = it.next();
            QFile in(from);
            if (in.open(QIODevice::ReadOnly)) v.emplace_back(it.fileName().toStdString(), in.readAll());
        }
        // Directory iteration promises no order; sorting by name makes each run handle the files
        // alike.
        std::sort(v.begin(), v.end());
        return v;
    }();
    return all;
}

xbase::Status installLayouts(const fs::path &folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto &[name, bytes] : shippedLayouts()) {
        const fs::path to = folder / name;
        if (fs::exists(to, ec)) continue;  // an installation's own layout stays
        XB_TRY(writeFile(to, bytes));
    }
    return {};
}

// An empty list of names selects every layout. With three selected, one absent, one identical and
// one edited, the result is written 1 and replaced 1.
xbase::Result<LayoutRefresh> refreshLayouts(const fs::path &folder, const QDateTime &now,
                                            const std::vector<std::string> &only, const std::string &last)
{
    LayoutRefresh r;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return xbase::Error{xbase::Err::WriteFailed, folder.string() + ": " + ec.message()};
    auto wanted = [&](const std::string &name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    auto one = [&](const std::string &name, const QByteArray &bytes) -> xbase::Status {
        const fs::path to = folder / name;
        if (!fs::exists(to, ec)) {
            XB_TRY(writeFile(to, bytes));
            ++r.written;
            return {};
        }
        if (readFile(to) == bytes) return {};
        // The folder is made at the first difference and shared by the rest of the run, so an
        // empty path in the result means nothing was replaced.
        if (r.aside.empty()) {
            r.aside = folder / ("replaced-" + now.toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString());
            fs::create_directories(r.aside, ec);
            if (ec) return xbase::Error{xbase::Err::WriteFailed, r.aside.string() + ": " + ec.message()};
        }
        // Copying comes before writing: if the copy fails, the old layout is still in place.
        fs::copy_file(to, r.aside / name, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return xbase::Error{xbase::Err::WriteFailed,
                                "The layout " + to.string() + " could not be kept aside: " + ec.message()};
        XB_TRY(writeFile(to, bytes));
        ++r.replaced;
        return {};
    };
    // The entry named by last is held back until the others are done, so its new content appears
    // only after theirs. Pointing into the list is fine because it is static and never changes.
    const std::pair<std::string, QByteArray> *marker = nullptr;
    for (const auto &entry : shippedLayouts()) {
        if (!wanted(entry.first)) continue;
        if (entry.first == last) {
            marker = &entry;
            continue;
        }
        XB_TRY(one(entry.first, entry.second));
    }
    if (marker) XB_TRY(one(marker->first, marker->second));
    return r;
}

}  // namespace store
