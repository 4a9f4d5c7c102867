// Where file and folder dialogs start. Each kind of dialog (by its title)
// remembers the folder last chosen in it; a proposed folder that is not there
// (a path from another machine, a deleted folder) gives way to the home folder.
#pragma once

#include <QString>

class QSettings;

namespace platform {

// The folder to start in: the one last chosen in a dialog of this title when it
// still exists, else the proposed folder when it exists, else the home folder.
// With proposedFile, the proposal is a file: its name is kept on the result.
QString dialogStart(QSettings &settings, const QString &title, const QString &proposed,
                    bool proposedFile = false);
// Records the folder of what was chosen (a file or a folder).
void rememberDialogFolder(QSettings &settings, const QString &title, const QString &chosen);

}  // namespace platform
