/*
 * Supplies the tables from which the company settings can be shown, and two small rules for
 * checking the user's choices. Both tables are built at their first call and handed out by
 * reference, so callers share one copy in a fixed order. The rules touch no stored data: they take
 * a value and return a message or the value to use.
 */
#include "admin/company.h"

namespace admin {

const std::vector<CompanyField> &companyTextFields()
{
    static const std::vector<CompanyField> f = {
        {"orgname", QStringLiteral("Company Name"), 60},
        {"firstname", QStringLiteral("First Name"), 15},
        {"lastname", QStringLiteral("Last Name"), 20},
        {"suffix", QStringLiteral("Title"), 10},
        {"affiliate", QStringLiteral("Designation / Affiliation"), 0},
        {"address", QStringLiteral("Address"), 80},
        {"city", QStringLiteral("City"), 30},
        {"state", QStringLiteral("State"), 2},
        {"postalcode", QStringLiteral("Postal Code"), 10},
        {"country", QStringLiteral("Country"), 15},
        {"workphone", QStringLiteral("Phone"), 0},
        {"homephone", QStringLiteral("Phone 2"), 0},
        {"fax", QStringLiteral("Fax"), 0},
        {"emailname", QStringLiteral("E-mail"), 55},
        {"website", QStringLiteral("Web Site"), 45},
    };
    return f;
}

const std::vector<CompanyField> &companySwitches()
{
    // Entries with two values keep the defaults, no entry limit and shown. The hidden ones must
    // spell out the 0, since shown comes after maxLength in the struct.
    static const std::vector<CompanyField> f = {
        {"uselog", QStringLiteral("Use Logins")},
        {"backuprem", QStringLiteral("Remind me to backup every two hours")},
        {"playsound", QStringLiteral("Play sound at startup")},
        {"img_prmpt", QStringLiteral("Prompt when images over size")},
        {"pic_copy",
         QStringLiteral(
             "Offer to copy pictures attached from elsewhere into the appraisal's picture folder")},
        {"pic_reduce", QStringLiteral("Store a reduced copy of oversized pictures, keep the original")},
        {"high_dpi", QStringLiteral("Enable high DPI monitor awareness"), 0, false},
        {"reportprev", QStringLiteral("Use original report previewer"), 0, false},
        {"reporte", QStringLiteral("Use report compatibility mode"), 0, false},
        {"is_word", QStringLiteral("Check if Word is installed on start up"), 0, false},
        {"is_excel", QStringLiteral("Check if Excel is installed on start up"), 0, false},
        {"is_out", QStringLiteral("Check if Outlook is installed on start up"), 0, false},
        {"canada", QStringLiteral("Use alternate date format (YYYY-MM-DD)")},
        {"cloud", QStringLiteral("Cloud Installation")},
        {"objlog", QStringLiteral("Enable Object Audit Log")},
        {"resize", QStringLiteral("Allow Resizing Screens")},
    };
    return f;
}

std::optional<QString> bannerSizeProblem(QSize size)
{
    if (size.width() == kBannerWidth) return std::nullopt;
    // A 400 by 60 picture gets "400 by 60" in the text, while 468 by 90 has already passed. The
    // required size is written out here, so a change of kBannerWidth needs this text changed too.
    return QStringLiteral(
               "This logo is %1 by %2 which is different than the required \nsize of 468 by 60, please "
               "resize and try again.")
        .arg(size.width())
        .arg(size.height());
}

QString folderOrPictures(const std::optional<QString> &choice, const QString &pictures)
{
    // The trim is just for the test: "  " gives pictures, but a real choice is returned exactly as
    // it was entered.
    return choice && !choice->trimmed().isEmpty() ? *choice : pictures;
}

}  // namespace admin
