// After every move to another object the workspace refreshes its pages in one
// fixed order. Pages register what they refresh under a step; the order is the
// refresh's, never the order of registration.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace xbase {
class Table;
}

namespace objects {

enum class RefreshStep {
    UnlockCarryForward,  // the subcategory and chapter carry-forward
    ObjectLists,
    ObjectSubPages,
    Images,
    FieldLabels,
    SetDetails,
    Comparables,  // recount, caption "Comparables-" + count
    ImageSizes,
    Attachments,
    Values,
    ValueCalculation,
    MultiUserDisable,  // only in multi-user mode
};

class ObjectRefresh {
public:
    explicit ObjectRefresh(bool multiUser) : multi_(multiUser) {}
    void on(RefreshStep step, std::function<void()> fn) { steps_[step] = std::move(fn); }
    // Runs every registered step in the fixed order.
    void run() const;

private:
    bool multi_;
    std::map<RefreshStep, std::function<void()>> steps_;
};

// The comparables of an object, counted by its serial number: the permanent link
// (the own number and the id can change).
int comparableCount(xbase::Table &comparable, qint64 serialno);
inline QString comparablesCaption(int count)
{
    return QStringLiteral("Comparables-") + QString::number(count);
}

}  // namespace objects
