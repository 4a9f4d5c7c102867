// The import and export windows: "Import Objects" with its preview, "Undo Last
// Object Import", "Export to Excel" and the prior-version import.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "importexport/objectimport.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}

namespace importexport {

using ImportExportHooks = shell::AppraisalHooks;

// "Import Objects Preview": the rows as read, the rows that will not be
// imported with their lines, the header box; "Import" or "Cancel-Do Not Import".
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    ImportPreview(const QByteArray &bytes, QWidget *parent = nullptr);
    QCheckBox *headerBox() const { return header_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *problemsLabel() const { return problems_; }
    const ImportFile &file() const { return file_; }

private:
    void read();
    QByteArray bytes_;
    ImportFile file_;
    QCheckBox *header_ = nullptr;
    QLineEdit *count_ = nullptr;
    QLabel *problems_ = nullptr;
    QTableWidget *grid_ = nullptr;
};

// "Import Objects": the file and its kind, then the preview.
class ImportObjectsForm : public QDialog {
    Q_OBJECT
public:
    ImportObjectsForm(platform::Ui &ui, QWidget *parent = nullptr);
    // Takes the file as the select button does (the file dialog's answer).
    void choose(const QString &file);
    QString file() const { return file_; }
    QPushButton *previewButton() const { return preview_; }
    QRadioButton *tabOption() const { return tab_; }

private:
    platform::Ui &ui_;
    QString file_;
    QLineEdit *shown_ = nullptr;
    QRadioButton *comma_ = nullptr, *tab_ = nullptr;
    QPushButton *preview_ = nullptr;
};

// importobjectsfromcsv, importobjectsfromcsvundo, exportobj, importv2appraisal.
void addImportExportCommands(shell::CommandRegistry &commands, const ImportExportHooks &hooks);

}  // namespace importexport
