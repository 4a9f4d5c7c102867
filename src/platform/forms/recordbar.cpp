/*
 * Builds a row of named buttons and switches them together between browsing and editing. Adding a
 * button files it twice: under its name for lookup, and with its role and first caption for
 * setEditing, which works out the state from the role alone. The navigation buttons only report a
 * step; the form turns that into a row with moveIndex.
 */
#include "platform/forms/recordbar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace platform {

// The button belongs to owner_ as its Qt parent, so the bar never deletes it. It keeps Qt's
// initial state until setEditing is next called.
QPushButton *RecordBar::add(QHBoxLayout *row, const QString &name, const QString &text, Role role,
                            const QString &tip)
{
    auto *b = new QPushButton(text, owner_);
    b->setToolTip(tip);
    row->addWidget(b);
    buttons_.emplace_back(name, b);
    entries_.push_back({b, role, text});
    return b;
}

void RecordBar::addNavigation(QHBoxLayout *row, const std::function<void(int)> &move,
                              const std::vector<QString> &tips)
{
    const std::pair<const char *, int> steps[] = {{"first", -2}, {"previous", -1}, {"next", 1}, {"last", 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto &[name, how] = steps[i];
        QString text = QString::fromLatin1(name);
        text[0] = text[0].toUpper();
        QPushButton *b =
            add(row, QString::fromLatin1(name), text, Role::OnRecord, i < tips.size() ? tips[i] : QString());
        const int step = how;
        // The lambda holds its own copies of move and step, as it runs long after this loop. With
        // owner_ as context the connection ends when that widget goes.
        QObject::connect(b, &QPushButton::clicked, owner_, [move, step] { move(step); });
    }
}

QPushButton *RecordBar::button(const QString &name) const
{
    for (const auto &[n, b] : buttons_)
        if (n == name) return b;
    return nullptr;
}

void RecordBar::setEditing(bool editing, bool any)
{
    for (const Entry &e : entries_) {
        switch (e.role) {
            case Role::OnRecord:
                e.button->setEnabled(!editing && any);
                break;
            case Role::WhileBrowsing:
                e.button->setEnabled(!editing);
                break;
            case Role::Save:
                e.button->setEnabled(editing);
                break;
            case Role::AddOrSave:
                e.button->setEnabled(true);
                // The caption given to add() comes back from the entry, since the button's own
                // text may read "Save" by now.
                e.button->setText(editing ? QStringLiteral("Save") : e.text);
                break;
            case Role::EditOrRevert:
                e.button->setEnabled(editing || any);
                e.button->setText(editing ? QStringLiteral("Revert") : e.text);
                break;
        }
    }
}

// With 5 rows, Next from 4 gives 0 and Previous from 0 gives 4. An index of -1, no row yet, goes
// to 0 with Next and to 4 with Previous. An unknown step leaves the index as it is.
int RecordBar::moveIndex(int index, int count, int how)
{
    if (count == 0) return -1;
    switch (how) {
        case -2:
            return 0;
        case 2:
            return count - 1;
        case 1:
            return index + 1 >= count ? 0 : index + 1;  // past the last: the first
        case -1:
            return index <= 0 ? count - 1 : index - 1;  // before the first: the last
    }
    return index;
}

}  // namespace platform
