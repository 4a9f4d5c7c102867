// The transfer-set windows: creating a set, retrieving one, and adding the
// objects of a client data set to the open appraisal; and their commands.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "platform/ui.h"
#include "shell/appraisalhooks.h"
#include "transfer/transferset.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}

namespace transfer {

struct TransferHooks : shell::AppraisalHooks {
    std::function<QString()> appraiser;  // the working appraiser (multi-user)
};

// createtransferset, retrievetransferset, retrievedaset.
void addTransferCommands(shell::CommandRegistry &commands, const TransferHooks &hooks);

// "Create Appraisal Transfer Set".
class CreateTransferSetForm : public QDialog {
    Q_OBJECT
public:
    using Runner =
        std::function<xbase::Result<Created>(const std::filesystem::path &target, const CreateOptions &)>;
    // imageFolder: the appraisal's image folder (may be empty); check: the image check.
    CreateTransferSetForm(const QString &imageFolder, platform::Ui &ui, Runner run,
                          std::function<xbase::Result<std::vector<OutsideImage>>()> check,
                          QWidget *parent = nullptr);
    void chooseTarget(const QString &folder);  // as if chosen in the folder dialog
    void createSet();
    QPushButton *createButton() const { return create_; }
    QCheckBox *picturesBox() const { return pictures_; }
    QCheckBox *makerPicturesBox() const { return makerPictures_; }
    QCheckBox *sharedBox() const { return shared_; }
    QLineEdit *targetText() const { return target_; }
    const std::filesystem::path &archive() const { return archive_; }

signals:
    void targetClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString imageFolder_;
    platform::Ui &ui_;
    Runner run_;
    std::function<xbase::Result<std::vector<OutsideImage>>()> check_;
    QLineEdit *target_ = nullptr;
    QCheckBox *pictures_ = nullptr, *makerPictures_ = nullptr, *shared_ = nullptr, *originals_ = nullptr;
    QPushButton *select_ = nullptr, *create_ = nullptr, *close_ = nullptr;
    QLabel *progress_ = nullptr;
    std::filesystem::path archive_;
};

// "Retrieve Appraisal Transfer Set" and, with clientSet, "Retrieve Client Data Set".
class RetrieveTransferSetForm : public QDialog {
    Q_OBJECT
public:
    // The retrieval; false when it failed or was declined (the form stays open).
    using Runner =
        std::function<bool(const std::filesystem::path &archive, bool mergeLists, bool replaceSettings)>;
    RetrieveTransferSetForm(bool clientSet, bool multi, platform::Ui &ui, Runner run,
                            QWidget *parent = nullptr);
    void chooseFile(const QString &file);  // as if chosen in the file dialog
    void retrieve();
    QPushButton *retrieveButton() const { return retrieve_; }
    QCheckBox *mergeBox() const { return merge_; }
    QCheckBox *settingsBox() const { return settings_; }

private:
    platform::Ui &ui_;
    Runner run_;
    QLineEdit *file_ = nullptr;
    QCheckBox *merge_ = nullptr, *settings_ = nullptr;
    QPushButton *locate_ = nullptr, *retrieve_ = nullptr, *close_ = nullptr;
};

}  // namespace transfer
