#include "workspace/workspace.h"

#include <QFileInfo>

#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

QString caption(const QString &appraiser, const QString &appraisal, bool filterSet)
{
    // Before the appraiser is named the welcome names nobody.
    const QString who = appraiser.trimmed().isEmpty() ? QString() : appraiser.trimmed() + QLatin1Char(' ');
    return QStringLiteral("Welcome ") + who + QStringLiteral("you are working in the  ") + appraisal +
           (filterSet ? QStringLiteral(" Appraisal-FILTER SET") : QStringLiteral(" Appraisal"));
}

// The position in the list is the page's place on the bar. The switch renames the fourth page
// alone, and the two pages marked false are Image Mgr and Cover Docs.
std::vector<Page> pages(bool items)
{
    return {{QStringLiteral("Client"), QStringLiteral("Client Info"), true},
            {QStringLiteral("Appraisal Setup"), QStringLiteral("Appraisal Setup"), true},
            {QStringLiteral("Groupings"), QStringLiteral("Grouping"), true},
            {items ? QStringLiteral("Items") : QStringLiteral("Objects"),
             items ? QStringLiteral("Items") : QStringLiteral("Objects"), true},
            {QStringLiteral("Image Mgr"), QStringLiteral("Image Mgr"), false},
            {QStringLiteral("More Images"), QStringLiteral("More Images"), true},
            {QStringLiteral("Cover Docs"), QStringLiteral("Cover Docs"), false},
            {QStringLiteral("Attach"), QStringLiteral("Attachments"), true},
            {QStringLiteral("Addendum"), QStringLiteral("Addendums"), true},
            {QStringLiteral("Quality Stats"), QStringLiteral("Quality/Stats"), true},
            {QStringLiteral("Report Settings"), QStringLiteral("Report Settings"), true},
            {QStringLiteral("Create Report"), QStringLiteral("Create Report"), true}};
}

// The comparison is exact after trimming, so a blank status counts as open. An unreadable table
// gives 0, and a failed step gives the count reached so far.
int openTodos(xbase::Table &todo)
{
    int open = 0;
    if (!todo.goTop()) return 0;
    while (!todo.eof()) {
        if (store::RecordReader(todo).text("status").value_or({}).trimmed() != QLatin1String("Complete"))
            ++open;
        if (!todo.skip(1)) break;
    }
    return open;
}

QString todoLine(int open)
{
    // Zero and below give an empty string.
    if (open <= 0) return {};
    return QString::number(open) +
           QStringLiteral("  not complete To Do's - Check the  Appraisal Setup - To Do tab for details.");
}

QUrl mapUrl(const QString &address, const QString &city, const QString &state, const QString &postal)
{
    // Blank parts are dropped before joining, so a missing state leaves no double plus sign.
    QStringList parts;
    for (const QString &p : {address, city, state, postal})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    // Encoding comes before the blanks are replaced, so a plus sign in the address cannot be
    // confused with a blank: "5 A+B St" becomes "5+A%2BB+St".
    QString q = parts.join(QLatin1Char(' '));
    // Everything but the blanks is encoded; the blanks become "+".
    q = QString::fromLatin1(QUrl::toPercentEncoding(q, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
    QUrl url(QStringLiteral("https://www.google.com/maps"));
    // The text is already encoded, hence the strict mode.
    url.setQuery(QStringLiteral("q=") + q, QUrl::StrictMode);
    return url;
}

QString formatPhone(const QString &typed)
{
    QString digits;
    for (QChar c : typed)
        if (c.isDigit()) digits += c;
    // Exactly ten digits are reshaped: "555.010.1234" gives "(555) 010-1234", while eleven digits
    // with a leading 1 come back as typed, merely trimmed.
    if (digits.size() != 10) return typed.trimmed();
    return QStringLiteral("(%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6));
}

}  // namespace workspace
