// The reference library editors (glossary, its types, artists/makers,
// bibliography, documents), the glossary import and print dialogs, and the
// per-appraisal glossary and artist/maker editors.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/forms/recordform.h"
#include "shell/appraisalhooks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace images {
class PictureSlot;
}
namespace shell {
class CommandRegistry;
}

namespace library {

using platform::RecordForm;

// Spell checks one field of the current record of a form's table, then stamps
// last_spell; the text shown when it is done (empty: none).
void spellRecordField(RecordForm &form, platform::Ui &ui, const std::filesystem::path &root,
                      const char *field, const QString &done, const QString &doneTitle);

class GlossaryLibraryForm : public RecordForm {
    Q_OBJECT
public:
    GlossaryLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QCheckBox *lock() const { return lock_; }
    QPushButton *deleteAll() const { return deleteAll_; }
    void deleteAllTerms();
    void refreshTypes();

protected:
    void moved() override;
    void appended() override;
    void stateChanged(bool editing) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    appraisals::OpenAppraisal &open_;
    QCheckBox *lock_;
    QPushButton *import_;
    QPushButton *deleteAll_;
};

class GlossaryTypesForm : public RecordForm {
    Q_OBJECT
public:
    GlossaryTypesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    void removeType();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    appraisals::OpenAppraisal &open_;
};

class ImportGlossaryForm : public QDialog {
    Q_OBJECT
public:
    ImportGlossaryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    void setFile(const QString &file);
    void import();

private:
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QLabel *file_;
    QPushButton *importButton_;
};

class GlossaryPrintForm : public QDialog {
    Q_OBJECT
public:
    GlossaryPrintForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QComboBox *type() const { return type_; }
    QCheckBox *allTypes() const { return all_; }
    void preview();

private:
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QComboBox *type_;
    QCheckBox *all_;
};

// An appraisal's own list built from a library (its glossary, its artists and
// makers): entries added here are hand-made (`manual`), and a new one may go
// into the library too when its box is ticked.
class AppraisalListForm : public RecordForm {
    Q_OBJECT
public:
    AppraisalListForm(appraisals::OpenAppraisal &open, xbase::Table &table, const char *order,
                      std::vector<Field> fields, Texts texts, const QString &toLibraryText, platform::Ui &ui,
                      QWidget *parent);
    QCheckBox *addToLibrary() const { return toLibrary_; }

protected:
    void appended() override;
    void writing(store::RecordWriter &w) override;
    void stateChanged(bool editing) override;
    // The entry, as typed, into the library.
    virtual void copyToLibrary() = 0;
    QString typed(const char *field) const;
    appraisals::OpenAppraisal &open_;

private:
    QCheckBox *toLibrary_;
    bool adding_ = false;
};

class AppraisalGlossaryForm : public AppraisalListForm {
    Q_OBJECT
public:
    AppraisalGlossaryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);

protected:
    void copyToLibrary() override;
};

class MakerLibraryForm : public RecordForm {
    Q_OBJECT
public:
    MakerLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, const QString &appraiser,
                     QWidget *parent = nullptr);
    images::PictureSlot *picture() const { return picture_; }
    void attachPicture(const QString &path);  // a chosen or dropped file, after the checks
    void choosePicture();
    void removePicture();

protected:
    void shown() override;
    void appended() override;

private:
    appraisals::OpenAppraisal &open_;
    QString appraiser_;
    images::PictureSlot *picture_;
    QLabel *path_;
};

class AppraisalMakerForm : public AppraisalListForm {
    Q_OBJECT
public:
    AppraisalMakerForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);

protected:
    void copyToLibrary() override;
};

class BiblioLibraryForm : public RecordForm {
    Q_OBJECT
public:
    BiblioLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *list() const { return list_; }
    void orderBy(const char *tag);
    void goToKey(qint64 pk);
    void search();

protected:
    void shown() override;
    void appended() override;
    void stateChanged(bool editing) override;

private:
    void fillList();
    appraisals::OpenAppraisal &open_;
    QTableWidget *list_;
};

// "Search Bibliograpy Library" and "Search Document Library": a text, the
// matching rows, the key of the row chosen (0 when none).
class LibrarySearchDialog : public QDialog {
    Q_OBJECT
public:
    using Search = std::function<std::vector<std::pair<qint64, QStringList>>(const QString &)>;
    LibrarySearchDialog(const QString &title, const QStringList &headers, const QString &noneFound,
                        Search search, platform::Ui &ui, QWidget *parent = nullptr);
    QLineEdit *text() const { return text_; }
    QTableWidget *results() const { return results_; }
    void run();
    qint64 chosen() const;

private:
    Search search_;
    platform::Ui &ui_;
    QString noneFound_;
    QLineEdit *text_;
    QTableWidget *results_;
    QLabel *hint_;
};

class DocumentLibraryForm : public RecordForm {
    Q_OBJECT
public:
    DocumentLibraryForm(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                        QWidget *parent = nullptr);
    QTableWidget *list() const { return list_; }
    void setFilter(const QString &type);  // empty: none
    void goToId(qint64 id);
    void search();
    void preview();
    void insertCode(const QString &code);

protected:
    void shown() override;
    void appended() override;
    void stateChanged(bool editing) override;

private:
    void fillList();
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    QTableWidget *list_;
    QComboBox *codes_;
    QString filter_;
};

// The menu commands glossaryentryedit, glossaryprint, maker_library,
// biblio_library, document_library.
// The program's appraisal hooks (root, ui, parent, clock, the current
// appraisal) and this subsystem's own.
struct LibraryHooks : shell::AppraisalHooks {
    QString appraiser;
};
void addLibraryCommands(shell::CommandRegistry &commands, const LibraryHooks &hooks);

}  // namespace library
