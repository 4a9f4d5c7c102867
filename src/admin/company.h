// The company record's settings as the "Appraiser Information" form shows them,
// and the rules of its picture and folder choices.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace admin {

struct CompanyField {
    const char *field;
    QString caption;
    int maxLength = 0;  // entry limit; 0 = the field's width
    // Settings that meant something only on the original platform (office-suite
    // detection, DPI awareness, the original previewer) are kept but not shown.
    bool shown = true;
};

// The identity boxes, in the form's order.
const std::vector<CompanyField> &companyTextFields();
// The program-wide switches, each with its caption.
const std::vector<CompanyField> &companySwitches();
inline const QStringList kSearchEngines = {QStringLiteral("Google"), QStringLiteral("Yahoo"),
                                           QStringLiteral("Bing")};

// The report header picture must be 468 pixels wide (any height); the refusal
// names the picture's size.
inline constexpr int kBannerWidth = 468;
std::optional<QString> bannerSizeProblem(QSize size);
inline const QString kBannerTitle = QStringLiteral("Wrong logo image size");

// A folder choice left empty stores the Pictures folder, never an empty value.
QString folderOrPictures(const std::optional<QString> &choice, const QString &pictures);

}  // namespace admin
