/*
 * Registers the desktop commands that open and close the companion window, both acting on one
 * shared window pointer.
 */
#include "companion/forms/commands.h"

#include <QPointer>
#include <memory>

#include "appraisals/open.h"
#include "companion/forms/companionwindow.h"
#include "shell/menus.h"
#include "xbase/table.h"

namespace companion {

void addCompanionCommands(shell::CommandRegistry &commands, const CompanionHooks &hooks)
{
    // The shared_ptr keeps the pointer alive in both lambdas after this function returns. The
    // QPointer inside turns null when the window deletes itself on closing, so the next
    // field_companion makes a new window and does not raise a dead one.
    auto window = std::make_shared<QPointer<CompanionWindow>>();
    commands.add(QStringLiteral("field_companion"), [hooks, window] {
        if (*window) {
            (*window)->raise();
            (*window)->activateWindow();
            return;
        }
        // Must come before *hooks.open is dereferenced below; an appraisal without its object
        // table counts as not open.
        if (!hooks.open || !hooks.open->table("object")) {
            if (hooks.ui)
                hooks.ui->message(
                    {QStringLiteral("Open an appraisal first: the companion adds objects to the "
                                    "open appraisal."),
                     QStringLiteral("Field Companion"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     0});
            return;
        }
        *window = new CompanionWindow(*hooks.open, *hooks.clock, hooks.multi, hooks.appraiser,
                                      {hooks.deskBusy, hooks.changed}, hooks.parentWidget());
        (*window)->show();
    });
    commands.add(QStringLiteral("field_companion_close"), [window] {
        if (*window) (*window)->close();
    });
}

}  // namespace companion
