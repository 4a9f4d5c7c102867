// The appraisal workspace's rules that need no widgets: its caption, its page
// bar, the to-do line, the map address and the image-size check.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace xbase {
class Table;
}

namespace workspace {

// "Welcome {appraiser} you are working in the  {appraisal} Appraisal", ending
// "-FILTER SET" while an object filter is set.
QString caption(const QString &appraiser, const QString &appraisal, bool filterSet);

struct Page {
    QString button;  // the caption on the page bar
    QString title;   // the page's own name
    bool built;      // false: the page says plainly that it comes later
};
// The twelve pages in page-bar order; "Objects" or "Items" by p_itm_obj.
std::vector<Page> pages(bool items);

// Open to-do records: those whose status is not "Complete".
int openTodos(xbase::Table &todo);
// The line the Client page shows; empty when nothing is open.
QString todoLine(int open);

// Phone numbers take the mask "(XXX) XXX-XXXX": ten digits typed in any form
// come back in it; anything else (a number from abroad, an extension) stays as
// typed. Letters are refused by kPhoneCharacters.
QString formatPhone(const QString &typed);
inline const char *const kPhoneCharacters = "^[0-9 ()+./-]*$";

// The client's address in a web map: address 1, city, state and postal code in
// the query key q, spaces as "+"; every other character encoded.
QUrl mapUrl(const QString &address, const QString &city, const QString &state, const QString &postal);

}  // namespace workspace
