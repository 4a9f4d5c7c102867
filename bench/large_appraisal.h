// A large appraisal for the benchmarks: objects with long texts (and their
// index copies), groupings and values, made the same way every run.
#pragma once

#include <QString>
#include <filesystem>
#include <random>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace bench {

// Appends the asked number of generated records to the object table of an appraisal that must
// already exist, giving up with false as soon as the opening or an append fails. The texts come
// from one generator with a fixed seed, so they depend on the order of the draws: a draw added or
// moved changes the texts after it.
inline bool fillLargeAppraisal(const std::filesystem::path &root, const QString &name, int objects)
{
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    if (!appraisals::openAppraisal(root, name, false, ui, open)) return false;
    xbase::Table &t = *open.table("object");
    std::mt19937 rng(11);
    const char *words[] = {"silver",   "sterling", "bowl",  "Georgian", "oil",    "canvas",
                           "portrait", "mahogany", "chest", "drawers",  "signed", "dated",
                           "gilt",     "frame",    "vase",  "porcelain"};
    // Each word brings a blank after it; trimming takes off the last one.
    auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QString::fromLatin1(words[rng() % 16]) + QLatin1Char(' ');
        return s.trimmed();
    };
    for (int i = 1; i <= objects; ++i) {
        store::RecordWriter w(t);
        // Kept in variables because each is written twice, to the text field and to its index
        // copy.
        const QString type = sentence(3), material = sentence(3), description = sentence(60);
        // The value rises by one cent an object, from 1250.01 for the first, so no two are equal.
        // The chapter is drawn from the first four words only.
        w.number("serialno", i)
            .number("id", i)
            .text("id_own", QStringLiteral("A-%1").arg(rng() % 100000))
            .text("app_id", name)
            .text("idxentry", sentence(4))
            .text("type", type)
            .text("itype", type)
            .text("material", material)
            .text("imat", material)
            .text("descriptio", description)
            .text("idesc", description.left(200))
            .text("condition", sentence(6))
            .text("chapter", QString::fromLatin1(words[rng() % 4]))
            .text("category", QString::fromLatin1(words[rng() % 16]))
            .text("subcat", QString::fromLatin1(words[rng() % 16]))
            .money("value", store::Money::fromCents(125000 + i));
        if (!w.append()) return false;
    }
    return true;
}

}  // namespace bench
