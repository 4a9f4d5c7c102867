/*
 * Chooses a dialog's start folder and stores the last one used. dialogStart() reads the setting
 * that rememberDialogFolder() writes, so both must be given the same title.
 */
#include "platform/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {

QString keyOf(const QString &title)
{
    QString k = title;
    // QSettings takes slashes as group separators; "Import/Export" is therefore kept under
    // "dialogs/Import_Export".
    k.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("dialogs/") + k;
}

}  // namespace

QString dialogStart(QSettings &settings, const QString &title, const QString &proposed, bool proposedFile)
{
    // A proposed file keeps its name; only its folder may change.
    const QFileInfo info(proposed);
    const QString name = proposedFile ? info.fileName() : QString();
    // For a bare file name info.path() would be ".", the working directory, so the folder is left
    // empty instead.
    QString folder =
        proposedFile ? (proposed.contains(QLatin1Char('/')) ? info.path() : QString()) : proposed;
    const QString remembered = settings.value(keyOf(title)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        folder = remembered;
    else if (folder.isEmpty() || folder == QLatin1String(".") || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void rememberDialogFolder(QSettings &settings, const QString &title, const QString &chosen)
{
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // A path that does not exist yet is no directory, so a new file's parent folder is what gets
    // remembered.
    settings.setValue(keyOf(title), info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

}  // namespace platform
